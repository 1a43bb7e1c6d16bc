#include "instruments/ControllerStatusCodes.h"

namespace {

using enum StatusSeverity;

// In the order of TAlicatError. Codes and meanings: Alicat Serial Primer (Feb 2023, Rev. 2),
// "Status/Error Codes"; MC-series operating manual, "Status codes". The codes observed on
// real units are listed in the ??D* captures of GraysonBellamy/alicatlib
// (tests/fixtures/responses/dataframe_format_*.txt). Only HLD and EXH take the valve out of
// the control loop; LCK (front display locked, e.g. by a command beginning with "L" on
// firmware before 8v00) changes nothing in the loop.
const ControllerStatusCode kCodes[AlicatErrorCount] = {
    {TAlicatError::ADC, "ADC", "Internal communication error (not common \u2013 please contact Alicat for assistance).", true, Warning},
    {TAlicatError::EXH, "EXH", "Manual exhaust valve override is enabled (max opening on the downstream valve).", false, Warning},
    {TAlicatError::HLD, "HLD", "Valve drive hold enabled (bypass active loop control).", false, Warning},
    {TAlicatError::LCK, "LCK", "Display buttons are disabled.", true, Information},
    {TAlicatError::MOV, "MOV", "Mass flow rate overage (flow is outside the measurable range, including the uncalibrated range).", true, Information},
    {TAlicatError::OPL, "OPL", "The overpressure limit is enabled.", true, Warning},
    {TAlicatError::OVR, "OVR", "Totalizer has rolled over at least once or frozen at max value.", true, Information},
    {TAlicatError::POV, "POV", "Pressure reading overage (pressure is outside the measurable range, including the uncalibrated range).", true, Information},
    {TAlicatError::TMF, "TMF", "Totalizer missed some flow data (due to a MOV or VOV error).", true, Information},
    {TAlicatError::TOV, "TOV", "Temperature reading overage (temperature is outside measurable range).", true, Information},
    {TAlicatError::VOV, "VOV", "Volumetric flow rate overage (Volumetric flow is outside the measurable range, including the uncalibrated range).", true, Information},
};

} // namespace

const ControllerStatusCode& StatusCodeRow(TAlicatError code)
{
    return kCodes[int(code)];
}

QString AlicatErrorName(TAlicatError code)
{
    return QString::fromLatin1(StatusCodeRow(code).Name);
}

QString AlicatErrorDescription(TAlicatError code)
{
    return QString::fromUtf8(StatusCodeRow(code).Meaning);
}

bool TryAlicatErrorFromName(const QString& name, TAlicatError& code)
{
    for (const ControllerStatusCode& row : kCodes) {
        if (name == QLatin1String(row.Name)) {
            code = row.Code;
            return true;
        }
    }
    return false;
}

QStringList StatusCodeNames(const TAlicatErrors& codes)
{
    QStringList names;
    for (const ControllerStatusCode& row : kCodes)
        if (codes.Contains(row.Code))
            names << QString::fromLatin1(row.Name);
    return names;
}

QStringList CodesNotFollowingSetpoint(const TAlicatErrors& codes)
{
    QStringList names;
    for (const ControllerStatusCode& row : kCodes)
        if (codes.Contains(row.Code) && !row.FollowsSetpoint)
            names << QString::fromLatin1(row.Name);
    return names;
}
