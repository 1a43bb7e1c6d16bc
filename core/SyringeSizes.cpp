#include "core/SyringeSizes.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<double, 12> SyringeSizes_uL = {12.5, 25, 50, 100, 125, 250, 500, 1000, 1250, 2500, 5000, 12500};
}

bool IsValidSyringeSize(double Size_uL)
{
    return std::find(SyringeSizes_uL.begin(), SyringeSizes_uL.end(), Size_uL) != SyringeSizes_uL.end();
}
