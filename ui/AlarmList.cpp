/*
 * Shows every alarm the monitor holds in a dialog table, newest at the top. The table is rebuilt
 * in full from the monitor's Alarms() whenever it emits AlarmChanged, so acknowledgements show up
 * through that signal and not through edits to rows. Every cell carries its alarm's Id under
 * Qt::UserRole, and "Acknowledge" reads the Ids back from the selected rows. "Acknowledge all"
 * calls the monitor directly.
 */
#include "ui/AlarmList.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order must match the header labels and the texts array in Refresh, and ColumnCount sizes
// both of them.
enum Column { ColRaised, ColAlarm, ColSeverity, ColCleared, ColAcknowledged, ColumnCount };

QString Moment(const QDateTime& moment)
{
    // An invalid moment, such as an alarm not yet cleared or acknowledged, leaves the cell empty.
    return moment.isValid() ? moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

AlarmList::AlarmList(AlarmMonitor& monitor, QWidget* parent)
    : QDialog(parent)
    , fMonitor(monitor)
{
    setWindowTitle(QStringLiteral("Alarms"));
    resize(900, 400);
    fTable = new QTableWidget(0, ColumnCount, this);
    fTable->setHorizontalHeaderLabels(
        {QStringLiteral("Raised"), QStringLiteral("Alarm"), QStringLiteral("Severity"), QStringLiteral("Cleared"), QStringLiteral("Acknowledged")});
    fTable->horizontalHeader()->setSectionResizeMode(ColAlarm, QHeaderView::Stretch);
    fTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    fTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* acknowledge = buttons->addButton(QStringLiteral("Acknowledge"), QDialogButtonBox::ActionRole);
    QPushButton* all = buttons->addButton(QStringLiteral("Acknowledge all"), QDialogButtonBox::ActionRole);
    connect(acknowledge, &QPushButton::clicked, this, &AlarmList::AcknowledgeSelected);
    // This button is wired straight to the monitor, so the table changes only through the
    // AlarmChanged refresh.
    connect(all, &QPushButton::clicked, &fMonitor, &AlarmMonitor::AcknowledgeAll);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This connection keeps the table current for as long as the dialog is open.
    connect(&fMonitor, &AlarmMonitor::AlarmChanged, this, &AlarmList::Refresh);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fTable);
    layout->addWidget(buttons);
    Refresh();
}

void AlarmList::Refresh()
{
    const std::vector<TAlarm>& alarms = fMonitor.Alarms();
    // Every cell is then replaced through setItem, which deletes the item that was there before.
    fTable->setRowCount(int(alarms.size()));
    for (std::size_t i = 0; i < alarms.size(); ++i) {
        // The rows are filled in reverse: with three alarms, row 0 gets alarms[2], the newest.
        const TAlarm& alarm = alarms[alarms.size() - 1 - i];
        const QString texts[ColumnCount] = {Moment(alarm.Raised), alarm.Text,
                                            alarm.Severe ? QStringLiteral("alarm") : QStringLiteral("warning"),
                                            Moment(alarm.Cleared), Moment(alarm.Acknowledged)};
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setData(Qt::UserRole, alarm.Id);
            // Only unsettled alarms are tinted, dark red for severe ones and a brownish amber for
            // warnings. Settled alarms keep the default colour.
            if (!alarm.Settled())
                item->setForeground(alarm.Severe ? QColor(0xC0, 0, 0) : QColor(0x90, 0x60, 0));
            fTable->setItem(int(i), column, item);
        }
    }
}

void AlarmList::AcknowledgeSelected()
{
    QList<int> ids;
    for (const QModelIndex& row : fTable->selectionModel()->selectedRows())
        ids << fTable->item(row.row(), ColRaised)->data(Qt::UserRole).toInt();
    for (const int id : ids)
        fMonitor.Acknowledge(id);
}
