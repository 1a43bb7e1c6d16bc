#pragma once
// The syringes the pump takes.

// True for one of the pump's syringe volumes, in microlitres.
bool IsValidSyringeSize(double Size_uL);
