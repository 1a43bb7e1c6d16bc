/*
 * Builds the filter bar as one row: a text field that stretches and a checkbox. Any change to
 * either one emits Changed, which has no arguments, so the owner reads Text and HidePumpProgram
 * afresh to apply both settings.
 */
#include "ui/MessageLogFilter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>

MessageLogFilter::MessageLogFilter(QWidget* parent)
    : QWidget(parent)
{
    fField = new QLineEdit(this);
    fField->setObjectName(QStringLiteral("EditLogFilter"));
    fField->setPlaceholderText(QStringLiteral("Filter the message log"));
    fField->setClearButtonEnabled(true);
    fField->setToolTip(QStringLiteral("Shows only the lines that hold this text; the message log file keeps every line"));
    fPumpToggle = new QCheckBox(QStringLiteral("Hide pump program lines"), this);
    fPumpToggle->setObjectName(QStringLiteral("CheckBoxHidePumpProgram"));
    fPumpToggle->setToolTip(QStringLiteral("Hides the lines a pump in segment mode writes every second"));
    auto* layout = new QHBoxLayout(this);
    // Only a 2-pixel bottom margin separates the bar from the log below it.
    layout->setContentsMargins(0, 0, 0, 2);
    // Stretch factor 1 gives the field all the width the checkbox leaves.
    layout->addWidget(fField, 1);
    layout->addWidget(fPumpToggle);
    // textChanged and toggled both carry values, but Changed drops them.
    connect(fField, &QLineEdit::textChanged, this, &MessageLogFilter::Changed);
    connect(fPumpToggle, &QCheckBox::toggled, this, &MessageLogFilter::Changed);
}

QString MessageLogFilter::Text() const
{
    return fField->text();
}

bool MessageLogFilter::HidePumpProgram() const
{
    return fPumpToggle->isChecked();
}
