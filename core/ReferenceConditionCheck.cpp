#include "core/ReferenceConditionCheck.h"

#include "core/NumberText.h"

#include <cmath>

namespace {

// The names of millilitres per minute and of grams per minute an operator writes; the "s" and
// "n" forms stay labels, the reference conditions are those of the temperature and pressure.
constexpr const char* ConvertedUnitNames[] = {
    "g/min", "ml/min", "ml/m", "ccm", "cc/min", "cm3/min", "cm³/min",
    "sccm",  "nccm",   "sml/min", "nml/min", "mln/min", "mls/min",
};

constexpr double AbsoluteZeroC = -273.15;

} // namespace

bool IsConvertedUnitName(const QString& name)
{
    const QString written = name.simplified().remove(u' ');
    for (const char* known : ConvertedUnitNames)
        if (written.compare(QString::fromUtf8(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString FlowUnitRefusal(const QString& name, double TemperatureC, double Pressure_BarA, bool Grams)
{
    if (!IsConvertedUnitName(name))
        return QStringLiteral("Unit \"%1\" refused: flows are shown in g/min or in ml/min (also written ccm, cc/min or "
                              "cm3/min) at the reference conditions.")
            .arg(name);
    if (Grams)
        return {};
    if (!std::isfinite(TemperatureC) || TemperatureC <= AbsoluteZeroC)
        return QStringLiteral("Reference temperature %1 ºC refused: it must be above absolute zero (-273.15 ºC).")
            .arg(FloatToStr(TemperatureC));
    if (!std::isfinite(Pressure_BarA) || Pressure_BarA <= 0)
        return QStringLiteral("Reference pressure %1 bar refused: it must be above 0 bar.").arg(FloatToStr(Pressure_BarA));
    return {};
}
