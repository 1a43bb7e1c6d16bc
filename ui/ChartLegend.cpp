/*
 * Shows a row of checkable tool buttons, one per legend entry. SetEntries deletes and rebuilds
 * them all, and each button reports its toggles through EntryToggled by its position. Buttons go
 * in before the stretch the constructor adds, which keeps them packed to the left. Entry numbers
 * are positions in fButtons, so they refer to the new entries after each SetEntries.
 */
#include "ui/ChartLegend.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int SwatchSize = 12;

// A filled square in the entry's colour; a released entry shows it hollow.
QIcon Swatch(const QColor& color)
{
    QIcon icon;
    // Two pixmaps are made, one per check state. QIcon shows the On one while the button is
    // checked, which makes the swatch filled when shown and hollow when hidden.
    for (const bool on : {true, false}) {
        QPixmap pixmap(SwatchSize, SwatchSize);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setPen(QPen(color, 2));
        painter.setBrush(on ? QBrush(color) : QBrush(Qt::NoBrush));
        // The square is inset by 1 px so the 2 px pen stays inside the 12 px pixmap.
        painter.drawRect(QRectF(1, 1, SwatchSize - 2, SwatchSize - 2));
        painter.end();
        icon.addPixmap(pixmap, QIcon::Normal, on ? QIcon::On : QIcon::Off);
    }
    return icon;
}

} // namespace

ChartLegend::ChartLegend(QWidget* parent)
    : QWidget(parent)
{
    fLayout = new QHBoxLayout(this);
    fLayout->setContentsMargins(4, 1, 4, 1);
    fLayout->setSpacing(8);
    // This stretch stays last in the layout and pushes the buttons to the left.
    fLayout->addStretch(1);
    hide();
}

void ChartLegend::SetEntries(const std::vector<TEntry>& entries)
{
    // Deleting a widget also takes it out of the layout, so no separate removal is needed.
    for (QToolButton* button : fButtons)
        delete button;
    fButtons.clear();
    for (const TEntry& entry : entries) {
        auto* button = new QToolButton(this);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setCheckable(true);
        // The state is set before the toggled connection exists, so the initial state emits no
        // EntryToggled.
        button->setChecked(entry.Shown);
        button->setIcon(Swatch(entry.Color));
        button->setText(entry.Text);
        button->setToolTip(entry.ToolTip.isEmpty() ? QStringLiteral("Click to hide or show") : entry.ToolTip);
        // The index is captured by value, so each lambda reports its own button's position.
        const int index = int(fButtons.size());
        connect(button, &QToolButton::toggled, this, [this, index](bool shown) { emit EntryToggled(index, shown); });
        // Inserting at the index keeps the stretch after every button.
        fLayout->insertWidget(index, button);
        fButtons.push_back(button);
    }
    setVisible(!fButtons.empty());
}

void ChartLegend::SetShown(int entry, bool shown)
{
    // setChecked emits toggled, and so EntryToggled, when the state changes. An index out of range
    // is ignored.
    if (QToolButton* button = Button(entry))
        button->setChecked(shown);
}

bool ChartLegend::Shown(int entry) const
{
    const QToolButton* button = Button(entry);
    return button && button->isChecked();
}

QToolButton* ChartLegend::Button(int entry) const
{
    // The result is null for any index outside 0 to Count() - 1.
    return entry >= 0 && entry < Count() ? fButtons[std::size_t(entry)] : nullptr;
}
