#pragma once
// The syringes the pump takes.
#include <array>

// Their volumes in microlitres, smallest first.
inline constexpr std::array<double, 12> SyringeSizes_uL = {12.5, 25, 50, 100, 125, 250, 500, 1000, 1250, 2500, 5000, 12500};

bool IsValidSyringeSize(double Size_uL);
