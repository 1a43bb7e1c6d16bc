/*
 * Turns a setpoint percent into what a device delivers: its full scale in the unit shown to the
 * operator, a pump's dose plan, a note when the pump cannot dose what was asked, and doses in
 * g/min. PumpPlan fills a TPumpSpeedDetails from the pump record and hands it to
 * PumpCommandForDispense; the note and the mass flow read the achieved dose that call leaves in
 * the plan.
 */
#include "ui/pages/DeliveredFlow.h"

#include "core/NumberText.h"

double FullScaleInUserUnit(const TDeviceInfo& Device)
{
    return Device.DevType == dtPump ? Device.MaxFlow_ulpm : Device.FlowUnitUser.GasFlowMax();
}

namespace {

double DesiredDispense_ugpm(const TDeviceInfo& Pump, double Setpoint_pct)
{
    // Percent of the maximum flow in µl/min, times 1000; for example, 50 % of 312.5 µl/min gives
    // 156250.
    return Setpoint_pct / 100 * Pump.MaxFlow_ulpm * 1000;
}

} // namespace

TPumpSpeedDetails PumpPlan(const TDeviceInfo& Pump, double Setpoint_pct)
{
    TPumpSpeedDetails plan;
    plan.SyringeVolume_ul = Pump.SyringeSizeuL;
    plan.TopSpeed = Pump.MaxSpeed;
    plan.DesiredDispense_ugpm = DesiredDispense_ugpm(Pump, Setpoint_pct);
    PumpCommandForDispense(plan);
    return plan;
}

QString PumpReachNote(const TDeviceInfo& Pump, double Setpoint_pct, const TPumpSpeedDetails& Plan)
{
    if (!Plan.OutOfReach)
        return {};
    // An achieved dose below the desired one means the pump cannot go fast enough; otherwise it
    // cannot go slow enough.
    const bool tooFast = Plan.AchievedDispense_ugpm < Plan.DesiredDispense_ugpm;
    const QString flow = QStringLiteral("0.###");
    const double achieved_ulpm = Plan.AchievedDispense_ugpm / 1000 / Plan.FluidDensity;
    return QStringLiteral("Pump ") + Pump.COMPort + QStringLiteral(": ") + FormatFloat(flow, Setpoint_pct)
        + QStringLiteral(" % asks ") + FormatFloat(flow, Plan.DesiredDispense_ugpm / 1000)
        + (tooFast ? QStringLiteral(" µl/min, more than its ") : QStringLiteral(" µl/min, less than its "))
        + FloatToStr(Pump.SyringeSizeuL) + QStringLiteral(" µL syringe can dose; it doses ")
        + FormatFloat(flow, achieved_ulpm) + QStringLiteral(" µl/min (")
        + FormatFloat(QStringLiteral("0.##"), achieved_ulpm / Pump.MaxFlow_ulpm * 100)
        + (tooFast ? QStringLiteral(" %), its fastest.") : QStringLiteral(" %), its slowest."));
}

double PumpMaxDose_gmin(const TDeviceInfo& Pump)
{
    // For example, a maximum flow of 312.5 µl/min gives 312500 / 1000 / 1000 = 0.3125 g/min, with
    // no speed plan.
    return DesiredDispense_ugpm(Pump, 100) / 1000 / 1000;
}

double PumpMassFlow_gmin(const TDeviceInfo& Pump, double Setpoint_pct)
{
    return PumpPlan(Pump, Setpoint_pct).AchievedDispense_ugpm / 1000 / 1000;
}
