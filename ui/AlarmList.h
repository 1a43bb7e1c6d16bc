#pragma once
// The list of the run's alarms, current and past, newest first: when each was raised, the
// device and what is wrong, whether it is an alarm or a warning, when it cleared and when it
// was acknowledged; "Acknowledge" for the selected ones and "Acknowledge all".
#include "devices/AlarmMonitor.h"

#include <QDialog>

class QTableWidget;

class AlarmList : public QDialog {
    Q_OBJECT
public:
    AlarmList(AlarmMonitor& monitor, QWidget* parent = nullptr);

    // Fills the table anew from the monitor.
    void Refresh();
    QTableWidget& Table() const { return *fTable; }

private:
    void AcknowledgeSelected();

    AlarmMonitor& fMonitor;
    QTableWidget* fTable = nullptr;
};
