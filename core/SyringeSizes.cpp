/*
 * Checks a volume against the listed syringe sizes by exact equality.
 */
#include "core/SyringeSizes.h"

#include <algorithm>

bool IsValidSyringeSize(double Size_uL)
{
    return std::find(SyringeSizes_uL.begin(), SyringeSizes_uL.end(), Size_uL) != SyringeSizes_uL.end();
}
