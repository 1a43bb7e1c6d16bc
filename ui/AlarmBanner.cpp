/*
 * Shows a strip, hidden until needed, that sums up the unsettled alarms. Show takes them oldest
 * first, counts all and the active ones, quotes the newest one's text, and colours the strip by
 * whether any alarm is severe. The two buttons only pass their clicks on as ListAsked and
 * AcknowledgeAllAsked, so whatever connects to them does the work. Text reports the label only
 * while the banner would be visible within its parent.
 */
#include "ui/AlarmBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

AlarmBanner::AlarmBanner(QWidget* parent)
    : QWidget(parent)
{
    // Without WA_StyledBackground a plain QWidget subclass does not paint the background its style
    // sheet sets, so the colour Show picks would not appear.
    setAttribute(Qt::WA_StyledBackground);
    fText = new QLabel(this);
    fText->setObjectName(QStringLiteral("LabelAlarmBanner"));
    fText->setWordWrap(true);
    QFont bold = fText->font();
    bold.setBold(true);
    // The label is one fifth larger than the default, so 10 pt becomes 12 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    fText->setFont(bold);
    auto* list = new QPushButton(QStringLiteral("Alarms…"), this);
    auto* acknowledge = new QPushButton(QStringLiteral("Acknowledge all"), this);
    connect(list, &QPushButton::clicked, this, &AlarmBanner::ListAsked);
    connect(acknowledge, &QPushButton::clicked, this, &AlarmBanner::AcknowledgeAllAsked);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(fText, 1);
    layout->addWidget(list);
    layout->addWidget(acknowledge);
    // The banner stays hidden until Show receives at least one alarm.
    hide();
}

void AlarmBanner::Show(const std::vector<TAlarm>& unsettled)
{
    setVisible(!unsettled.empty());
    if (unsettled.empty())
        return;
    // fSevere is written only when the list is not empty, so after an empty Show, Severe() still
    // reports the last non-empty list.
    fSevere = std::any_of(unsettled.begin(), unsettled.end(), [](const TAlarm& alarm) { return alarm.Severe; });
    const qsizetype active = std::count_if(unsettled.begin(), unsettled.end(), [](const TAlarm& alarm) { return alarm.Active(); });
    const TAlarm& newest = unsettled.back();
    // Three alarms with one active and the newest reading "Pump stalled" give "3 alarms (1
    // active): Pump stalled"; a single alarm takes the singular "alarm".
    QString text = QStringLiteral("%1 %2 (%3 active): %4").arg(unsettled.size())
                       .arg(unsettled.size() == 1 ? QStringLiteral("alarm") : QStringLiteral("alarms"))
                       .arg(active)
                       .arg(newest.Text);
    if (!newest.Active())
        text += QStringLiteral(" (cleared)");
    fText->setText(text);
    setStyleSheet(fSevere ? QStringLiteral("AlarmBanner { background: #D00000; } QLabel { color: white; }")
                          : QStringLiteral("AlarmBanner { background: #FFB000; } QLabel { color: black; }"));
}

QString AlarmBanner::Text() const
{
    // Asking against the parent rather than isVisible() gives the text even while the window
    // itself is not shown, and an empty string while Show has hidden the banner.
    return isVisibleTo(parentWidget()) ? fText->text() : QString();
}
