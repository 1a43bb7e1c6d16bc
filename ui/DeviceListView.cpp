/*
 * Shows a flat tree widget, with sorting turned off, holding one row per device port, kept in
 * order of device name as rows are added. A row is found by its port text, and the first match
 * wins. RefreshRow and RefreshState rewrite a row from a TDeviceInfo, with StateText building the
 * state from the link state, the worker's report and the control mode. Focus and selection show as
 * diamond icons in the port column. UpdateMarks recomputes these icons and stores each mark under
 * MarkRole, where RowMark reads it.
 */
#include "ui/DeviceListView.h"

#include "core/GasItem.h"
#include "core/GasTable.h"
#include "devices/MFCThread.h"
#include "devices/PumpThread.h"
#include "devices/Shutdown.h"

#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {

// The mark string is kept under its own role, so UpdateMarks can skip rows whose mark is unchanged
// and RowMark can report it.
constexpr int MarkRole = Qt::UserRole + 1;
const QString SolidDiamond = QStringLiteral("\u25C6");
const QString HollowDiamond = QStringLiteral("\u25C7");

// The mark drawn in front of a caption; an empty mark keeps the room so captions line up.
QIcon MarkIcon(const QString& mark, const QFont& font)
{
    // The glyph's pixel size matches the 12 px pixmap, so the mark fills the icon.
    const int size = 12;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    if (!mark.isEmpty()) {
        QPainter painter(&pixmap);
        QFont glyphFont = font;
        glyphFont.setPixelSize(size);
        painter.setFont(glyphFont);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, mark);
    }
    return QIcon(pixmap);
}

bool IsRealController(tDeviceType type)
{
    // This relies on the enum order: every type up to and including dtMFCD counts as a real
    // controller.
    return type <= dtMFCD;
}

} // namespace

DeviceListView::DeviceListView(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(5);
    setHeaderLabels({QStringLiteral("COM port"), QStringLiteral("State"), QStringLiteral("Instrument"),
                     QStringLiteral("Device"), QStringLiteral("Name or role")});
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With sorting and header clicks both off, the order set by AddDeviceRow stays as it is.
    setSortingEnabled(false);
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

void DeviceListView::AddDeviceRow(const TDeviceInfo& device)
{
    auto* item = new QTreeWidgetItem(QStringList{device.COMPort, QStringLiteral("Unknown"),
                                                 DeviceInstrumentName(device.DevType), DeviceTypeName(device.DevType),
                                                 device.NameRole});
    // A row starts with an empty mark and a transparent icon of the same size, so its caption
    // lines up with marked rows.
    item->setData(ColPort, MarkRole, QString());
    item->setIcon(ColPort, MarkIcon(QString(), font()));
    int position = topLevelItemCount();
    // The loop walks back past rows whose device name sorts after the new one. With rows "A" and
    // "C", adding "B" stops at position 1. Because RowLess is strict, equal names keep the order
    // they were added in.
    while (position > 0 && RowLess(*item, *topLevelItem(position - 1)))
        --position;
    insertTopLevelItem(position, item);
}

void DeviceListView::MarkAllRowsUnknown()
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setText(ColState, QStringLiteral("Unknown"));
}

QString DeviceListView::StateText(const TDeviceInfo& device)
{
    // A device with no worker thread is "Unknown" before its link state is even looked at.
    if (!device.ThreadMFC && !device.ThreadPump)
        return QStringLiteral("Unknown");
    if (device.Communication.State != LinkState::Ok)
        return LinkStateText(device.Communication.State);
    // When both workers exist, the MFC worker's report is the one used.
    const TWorkerReport& report = device.ThreadMFC ? device.ThreadMFC->GUIIn.Report : device.ThreadPump->GUIIn.Report;
    const QString codes = report.Codes.isEmpty() ? QString() : QStringLiteral(" (") + report.Codes + u')';
    // A non-empty condition from the report outranks the control mode.
    if (!report.Condition.isEmpty())
        return report.Condition + codes;
    switch (device.ControlMode) {
    case dcmSegment:
        return QStringLiteral("Segment") + codes;
    case dcmDirect:
        return QStringLiteral("Direct") + codes;
    case dcmIdle:
        break;
    }
    // Idle but still delivering is not ready for anything.
    if (const double held = HeldSetpoint_pct(device); held > 0)
        return QStringLiteral("Holding ") + QString::number(held, 'g', 3) + QStringLiteral(" %") + codes;
    // This is reached only in idle mode with no held setpoint above zero.
    return QStringLiteral("Ready") + codes;
}

void DeviceListView::RefreshRow(const TDeviceInfo& device)
{
    QTreeWidgetItem* item = RowOfPort(device.COMPort);
    if (!item)
        return;
    item->setText(ColState, StateText(device));
    // Only real controllers get the gas suffix in the device column, as "<type name>:<gas short
    // name>", or "Undefined" when the fluid Id is not found.
    if (IsRealController(device.DevType)) {
        TGasItem gas;
        const QString shortName = TryGetGas_ID(device.FluidID, gas) ? gas.NameShort : QStringLiteral("Undefined");
        item->setText(ColDevice, DeviceTypeName(device.DevType) + u':' + shortName);
    }
    item->setText(ColNameRole, device.NameRole);
}

void DeviceListView::RefreshState(const TDeviceInfo& device)
{
    // The text is compared first, so an unchanged state does no setText. This costs a second
    // StateText call when the state does change.
    if (QTreeWidgetItem* item = RowOfPort(device.COMPort); item && item->text(ColState) != StateText(device))
        item->setText(ColState, StateText(device));
}

QString DeviceListView::FocusedPort() const
{
    const QTreeWidgetItem* item = currentItem();
    // The current item is reported even when it is not selected.
    return item ? item->text(ColPort) : QString();
}

QStringList DeviceListView::SelectedPorts() const
{
    QStringList ports;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            ports << topLevelItem(i)->text(ColPort);
    return ports;
}

QList<DeviceListView::TRow> DeviceListView::Rows() const
{
    QList<TRow> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        rows.append({topLevelItem(i)->text(ColPort), topLevelItem(i)->isSelected()});
    return rows;
}

void DeviceListView::UpdateMarks()
{
    const QTreeWidgetItem* focused = currentItem();
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        // The focused row gets the solid diamond even when it is selected. Other selected rows get
        // the hollow one, and all remaining rows get an empty mark.
        const QString mark = item == focused ? SolidDiamond : item->isSelected() ? HollowDiamond : QString();
        // Unchanged rows are skipped, so their icons are not drawn again.
        if (item->data(ColPort, MarkRole).toString() == mark)
            continue;
        item->setData(ColPort, MarkRole, mark);
        item->setIcon(ColPort, MarkIcon(mark, font()));
    }
}

QString DeviceListView::RowMark(const QString& port) const
{
    const QTreeWidgetItem* item = RowOfPort(port);
    return item ? item->data(ColPort, MarkRole).toString() : QString();
}

QTreeWidgetItem* DeviceListView::RowOfPort(const QString& port) const
{
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->text(ColPort) == port)
            return topLevelItem(i);
    return nullptr;
}

bool DeviceListView::RowLess(const QTreeWidgetItem& a, const QTreeWidgetItem& b)
{
    // The collator is built once, on first use, and compares without regard to case.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a.text(ColDevice), b.text(ColDevice)) < 0;
}

void DeviceListView::keyReleaseEvent(QKeyEvent* event)
{
    // The signal is emitted after the base handling, so listeners see the view after the key has
    // been processed.
    QTreeWidget::keyReleaseEvent(event);
    emit KeyReleased();
}

void DeviceListView::focusInEvent(QFocusEvent* event)
{
    // QAbstractItemView's focus handling is bypassed, so gaining focus does not by itself make a
    // row current. The viewport is repainted to show the change of focus.
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}
