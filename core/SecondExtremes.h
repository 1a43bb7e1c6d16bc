#pragma once
// A long run's readings thinned for keeping: of each second only the smallest and the largest
// reading, in the order they came, and one reading where the two are equal. A line through
// what is kept spans, within every second, the same heights as the line through every
// reading, so a chart that shows a second or more per pixel column draws it alike.
//
// Times are minutes, as the chart stores them; second n holds the times from n to n + 1
// seconds after time 0.
#include <QPointF>
#include <cstdint>

// The second a time (minutes) falls in.
std::int64_t SecondOf(double minutes);

// Writes to out, of each run of consecutive points of [first, last) that fall in one second,
// the smallest and the largest (the first of equal ones), in their order, and returns the end
// of what it wrote. out may be first or lie before it: the points are then thinned in place.
QPointF* KeepSecondExtremes(const QPointF* first, const QPointF* last, QPointF* out);
