#pragma once
// The banner across the window while any alarm is active or not yet acknowledged: red when
// one of them is an alarm, amber for warnings only; it gives their count and the newest, and
// offers the list and the acknowledgement of all.
#include "devices/AlarmMonitor.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;

class AlarmBanner : public QWidget {
    Q_OBJECT
public:
    explicit AlarmBanner(QWidget* parent = nullptr);

    // The unsettled alarms, oldest first; hidden for none.
    void Show(const std::vector<TAlarm>& unsettled);
    QString Text() const;
    bool Severe() const { return fSevere; }

signals:
    void ListAsked();
    void AcknowledgeAllAsked();

private:
    QLabel* fText = nullptr;
    bool fSevere = false;
};
