#pragma once
// The chart's legend: a row of entries above the plot, each a colour swatch and a text. An
// entry is a toggle: pressed (shown) or released (its series hidden).
#include <QColor>
#include <QString>
#include <QWidget>
#include <vector>

class QHBoxLayout;
class QToolButton;

class ChartLegend : public QWidget {
    Q_OBJECT
public:
    struct TEntry {
        QColor Color;
        QString Text;
        QString ToolTip;
        bool Shown = true;
    };

    explicit ChartLegend(QWidget* parent = nullptr);

    // Replaces the entries; the legend hides itself while it has none.
    void SetEntries(const std::vector<TEntry>& entries);
    void SetShown(int entry, bool shown);
    bool Shown(int entry) const;
    int Count() const { return int(fButtons.size()); }
    // The entry's button, for a click.
    QToolButton* Button(int entry) const;

signals:
    void EntryToggled(int entry, bool shown);

private:
    QHBoxLayout* fLayout = nullptr;
    std::vector<QToolButton*> fButtons; // owned by this widget
};
