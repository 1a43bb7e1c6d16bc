#pragma once
// What the operator's flow unit may be. The program converts a controller's flow into grams
// per minute, or into millilitres per minute at a reference temperature and pressure: a unit
// name that stands for anything else would label those numbers falsely, and a reference at
// zero pressure or at absolute zero has no volume to convert to.
#include <QString>

// Whether name (blanks and letter case aside) is one of the names of the units the flows are
// converted into: g/min, or ml/min with its usual spellings (ccm, cc/min, cm3/min, ...).
bool IsConvertedUnitName(const QString& name);

// Why the unit is refused, for the operator (e.g. "Reference pressure 0 bar refused: it must
// be above 0 bar."); empty when it is taken. The reference conditions are judged only for a
// volumetric unit (Grams false): a gram unit has none.
QString FlowUnitRefusal(const QString& name, double TemperatureC, double Pressure_BarA, bool Grams);
