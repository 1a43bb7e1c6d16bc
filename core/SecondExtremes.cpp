/*
 * Thins chart points to each second's extremes: SecondOf gives the whole second a time in minutes
 * falls in, and KeepSecondExtremes groups consecutive points by it, writing the lowest and highest
 * in their original order.
 */
#include "core/SecondExtremes.h"

#include <cmath>

std::int64_t SecondOf(double minutes)
{
    // Floors, so 1.51 min (90.6 s) is second 90 and -0.01 min is second -1.
    return std::int64_t(std::floor(minutes * 60));
}

QPointF* KeepSecondExtremes(const QPointF* first, const QPointF* last, QPointF* out)
{
    while (first != last) {
        const std::int64_t second = SecondOf(first->x());
        const QPointF* lowest = first;
        const QPointF* highest = first;
        for (++first; first != last && SecondOf(first->x()) == second; ++first) {
            if (first->y() < lowest->y())
                lowest = first;
            if (first->y() > highest->y())
                highest = first;
        }
        // Copied before writing: in place, out may reach the run being read.
        const QPointF a = lowest < highest ? *lowest : *highest;
        const QPointF b = lowest < highest ? *highest : *lowest;
        *out++ = a;
        if (lowest != highest)
            *out++ = b;
    }
    return out;
}
