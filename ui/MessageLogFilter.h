#pragma once
// The bar above the message log: a filter field that shows only the lines holding its text,
// and a toggle that hides the pump program's lines (nine each second a pump runs a segment
// program). Both change only what the log shows.
#include <QWidget>

class QCheckBox;
class QLineEdit;

class MessageLogFilter : public QWidget {
    Q_OBJECT
public:
    explicit MessageLogFilter(QWidget* parent = nullptr);

    QString Text() const;
    bool HidePumpProgram() const;
    QLineEdit* Field() const { return fField; }
    QCheckBox* PumpToggle() const { return fPumpToggle; }

signals:
    void Changed();

private:
    QLineEdit* fField = nullptr;
    QCheckBox* fPumpToggle = nullptr;
};
