#include "instruments/AlicatMFC.h"

#include "core/DateTime.h"
#include "core/DiagnosticLog.h"
#include "core/NumberText.h"
#include "core/ProcessSetting.h"
#include "core/SetpointRange.h"
#include "core/GasItem.h"
#include "core/GasTable.h"
#include "instruments/AlicatReplies.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const DiagnosticLogger& Log()
{
    static const DiagnosticLogger log(LogCategory::MFC);
    return log;
}

const QString CRLF = QStringLiteral("\r\n");
constexpr std::int32_t kLowestGasID = 0;
constexpr std::int32_t kHighestGasID = 210;
constexpr int kGasChangeAttempts = 3;
constexpr double kFullScaleCounts = 64000;

struct InitializeStep {
    const char* command;
    const char* expected; // nullptr: the reply is not checked
    const char* label;
    const char* capability; // what the controller lacks when it rejects the command
    // The first firmware that takes the command with the meaning wanted; 0: every one.
    int major;
    int minor;
    const char* loss; // what the operator goes without when it is skipped
};

// The firmware each command needs, from the Alicat Serial Primer (Feb 2023, Rev. 2), whose
// contents list each command with the version that brought it: Engineering Units (DCU),
// Setpoint Source (LSS) and Restore Factory Settings 10v05, Full-Scale Values (FPF) 6v00.
// Recordings of real units agree (GraysonBellamy/alicatlib tests/fixtures/device_matrix.yaml:
// DCU returns ADC counts on 5v12, 6v21 and 7v09, and is refused on 8v17; FPF is refused on
// 5v12; LSS on firmware before 10v05 falls back to the data frame and, on 1v-7v firmware,
// locks the front display: LCK). The controller's unit id is part of each command: a
// controller with another id is not initialised by this sequence.
const InitializeStep kBlendorDamporSteps[] = {
    {"A\r", nullptr, nullptr, nullptr, 0, 0, nullptr},
    {"AFACTORY RESTORE ALL\r", "A Factory values have been restored.", "Factory reset failed:", "factory reset", 10, 5,
     "the controller keeps the settings it has"},
    {"ALSS U\r", "A U", "Remote control failed:", "serial control", 10, 5,
     "its setpoint source stays as set on the controller"},
    {"ASPUE 0\r", "A U", "Remote control failed:", "serial control", 10, 5,
     "its power-up setpoint stays as set on the controller"},
    {"ADCU 37 62\r", "A 62 count", "Remote setpoint mode:count failed:", "remote setpoint in counts", 10, 5,
     "its setpoint is read back in its flow unit"},
    {"ADCU 2 7\r", "A 7 barA", "Pressure barA failed:", "pressure unit", 10, 5,
     "its pressure stays in the unit it shows"},
    {"A0\r", nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// The full-scale query of the mass flow (statistic 5), answered in the controller's own unit,
// e.g. "A +500.00 12 SCCM" (alicatlib tests/fixtures/responses/full_scale_mc.txt, 10v20).
constexpr int kFullScaleMajor = 6;
constexpr int kFullScaleMinor = 0;
// Asking for a statistic's unit with DCU, as for setting it: 10v05 and later.
constexpr int kUnitQueryMajor = 10;
constexpr int kUnitQueryMinor = 5;
// A count setpoint read back within half a count matches; one in engineering units within
// 0.1 % of full scale, finer than the 7/2 and 6/1 fields of the recorded units round to at
// their full scales but well inside any setpoint change the program makes.
constexpr double kCountTolerance = 0.5;
constexpr double kEngineeringTolerance = 64;

QString FirmwareText(const ControllerFirmware& firmware)
{
    return firmware.Known() ? QStringLiteral("firmware ") + firmware.Text : QStringLiteral("firmware unknown");
}

ProcessSetting<SendASCIITimings> gTimings;

} // namespace

bool TAlicatData::Errors(QString& Desc) const
{
    Desc.clear();
    for (int i = 0; i < AlicatErrorCount; ++i) {
        if (ErrorFlags.Contains(TAlicatError(i)))
            Desc += AlicatErrorDescription(TAlicatError(i)) + CRLF;
    }
    Desc = TrimBlanksAndControls(Desc);
    return !Desc.isEmpty();
}

TAlicatMFC::TAlicatMFC() : aPort(std::make_unique<TSerialPort>())
{
    Log();
}

QString TAlicatMFC::PortName() const
{
    return QString::fromLocal8Bit(aPort->Port());
}

bool TAlicatMFC::Ask(const QString& command, bool severalLines, QString& status, QString& reply)
{
    status.clear();
    reply.clear();
    return SendASCII(*aPort, severalLines, command, status, reply);
}

void TAlicatMFC::LearnFirmware(QString& firstStatus)
{
    const QString id(aDeviceID.isNull() ? QChar(u'A') : aDeviceID);
    QString status;
    QString reply;
    // Some firmware does not answer VE (an 8v17 in alicatlib's device matrix); ??M* names the
    // software revision on every recorded generation.
    if (Ask(id + QStringLiteral("VE"), false, status, reply))
        fInitializeAnswered = true;
    else if (firstStatus.isEmpty())
        firstStatus = status;
    Profile.Firmware = ParseFirmwareVersion(reply);
    if (Ask(id + QStringLiteral("??M*"), true, status, reply))
        fInitializeAnswered = true;
    const ManufacturerInfo info = ParseManufacturerInfo(reply);
    Profile.Serial = info.Serial;
    Profile.Model = info.Model;
    if (!Profile.Firmware.Known())
        Profile.Firmware = info.Software;
    if (fInitializeAnswered && !Profile.Firmware.Known())
        InitializeReport << QStringLiteral("The controller does not tell its firmware version (VE answered \"%1\"): "
                                           "the set-up commands that depend on it are not sent")
                                .arg(reply.section(u'\r', 0, 0).trimmed());
}

void TAlicatMFC::LearnFrame()
{
    const QString id(aDeviceID.isNull() ? QChar(u'A') : aDeviceID);
    QString status;
    QString reply;
    Ask(id + QStringLiteral("??D*"), true, status, reply);
    Profile.Frame = ParseFrameDescription(reply);
    const FrameDescription& frame = Profile.Frame;
    if (frame.Kind == FrameDescription::Dialect::Unread) {
        if (fInitializeAnswered)
            InitializeReport << QStringLiteral("The data frame description is unreadable (%1): \"%2\"")
                                    .arg(frame.Problem, reply.section(u'\r', 0, 0).trimmed());
        return;
    }
    if (const int pressureAt = frame.PositionOf(StatisticAbsolutePressure); pressureAt >= 0)
        Profile.PressureUnit = frame.Fields[std::size_t(pressureAt)].UnitLabel;
    const int massAt = frame.PositionOf(StatisticMassFlow);
    const int setpointAt = frame.PositionOf(StatisticMassFlowSetpoint);
    if (massAt != Profile.MassFlowPosition || setpointAt != Profile.SetpointPosition) {
        InitializeReport << QStringLiteral("The data frame holds the mass flow at position %1 and its setpoint at %2, "
                                           "where this program reads them at 4 and 5")
                                .arg(massAt).arg(setpointAt);
        return;
    }
    const FrameField& mass = frame.Fields[std::size_t(massAt)];
    Profile.MassFlowUnit = FlowUnitFromLabel(mass.UnitLabel);
    Profile.SetpointUnit = FlowUnitFromLabel(frame.Fields[std::size_t(setpointAt)].UnitLabel);
    // The legacy description gives the field's range: its top is the full scale.
    if (frame.Kind == FrameDescription::Dialect::Legacy && mass.Maximum > 0 && Profile.MassFlowUnit.Known()) {
        Profile.FullScale = mass.Maximum;
        Profile.FullScaleUnit = Profile.MassFlowUnit;
    }
    if (Profile.Firmware.AtLeast(kUnitQueryMajor, kUnitQueryMinor)) {
        // The unit the controller reports now, whatever its description's table holds.
        for (const auto& [statistic, unit] : {std::pair{StatisticMassFlow, &Profile.MassFlowUnit},
                                              std::pair{StatisticMassFlowSetpoint, &Profile.SetpointUnit}}) {
            Ask(id + QStringLiteral("DCU %1").arg(statistic), false, status, reply);
            const UnitReply parsed = ParseUnitReply(reply);
            if (parsed.Read)
                *unit = FlowUnitFromLabel(parsed.Label);
        }
    }
    if (!Profile.MassFlowUnit.Known())
        InitializeReport << QStringLiteral("The controller reports its mass flow in a unit this program does not know "
                                           "(\"%1\"): flow unit unknown")
                                .arg(Profile.MassFlowUnit.Label);
}

bool TAlicatMFC::Initialize(TAlicatInitialize Scheme)
{
    InitializeReport.clear();
    if (Scheme != TAlicatInitialize::TAIBlendorDampor)
        return false;
    Profile = {};
    ++ProfileUpdates;
    FullScaleAsked = false;
    fFullScaleUnanswered = false;
    FullScaleReply.clear();
    QString errors;
    QString firstStatus;
    fInitializeAnswered = false;
    LearnFirmware(firstStatus);
    for (const InitializeStep& step : kBlendorDamporSteps) {
        const QString command = QString::fromLatin1(step.command).trimmed();
        if (step.major > 0 && !Profile.Firmware.AtLeast(step.major, step.minor)) {
            // A controller that answered nothing yet is not there: it is set up once it answers.
            if (!fInitializeAnswered)
                continue;
            InitializeReport << QStringLiteral("Not sent: %1 (%2; it needs %3v%4 or later): %5")
                                    .arg(command, FirmwareText(Profile.Firmware))
                                    .arg(step.major)
                                    .arg(step.minor, 2, 10, QLatin1Char('0'))
                                    .arg(QLatin1String(step.loss));
            continue;
        }
        QString status;
        QString reply;
        if (Ask(QString::fromLatin1(step.command), false, status, reply))
            fInitializeAnswered = true;
        else if (firstStatus.isEmpty())
            firstStatus = status;
        if (!step.expected || reply == QLatin1String(step.expected))
            continue;
        errors += QLatin1String(step.label) + CRLF + status + CRLF + reply + CRLF;
        const QString outcome = reply.isEmpty() ? QStringLiteral("got no reply (%1)").arg(status.section(u'\r', 0, 0))
                                                : QStringLiteral("answered \"%1\"").arg(reply);
        InitializeReport << QStringLiteral("%1 %2 %3").arg(QLatin1String(step.label), command, outcome);
        if (IsAlicatErrorReply(reply))
            InitializeReport << QStringLiteral("The controller rejects %1: it has no %2").arg(command, QLatin1String(step.capability));
    }
    if (fInitializeAnswered)
        LearnFrame();
    if (!fInitializeAnswered)
        LastFailure = {firstStatus, false, {}};
    if (!errors.isEmpty())
        Log().Send(errors);
    // A controller whose firmware is unknown was not set up.
    return errors.isEmpty() && Profile.Firmware.Known();
}

QString TAlicatMFC::FlowCondition() const
{
    return Profile.FlowCondition();
}

double TAlicatMFC::SelectedMolarMass() const
{
    TGasItem gas;
    return GasID >= 0 && TryGetGas_ID(GasID, gas) ? gas.GetMolarMass() : 0;
}

void TAlicatMFC::UpdateFullScaleGrams()
{
    ++ProfileUpdates;
    double grams = 0;
    MaxFlow_gpm = Profile.FullScaleKnown() && Profile.GramsPerMinute(Profile.FullScale, Profile.FullScaleUnit, SelectedMolarMass(), grams)
                      ? grams
                      : 0;
}

bool TAlicatMFC::ChangeGas(TAlicatData& theData)
{
    if (theData.GasID < kLowestGasID || theData.GasID > kHighestGasID)
        return false;
    if (theData.GasID == GasID) {
        // One lost reply must not leave the flows out for the rest of the run; a controller
        // that answers nothing at all is not asked twice per cycle.
        if (fFullScaleUnanswered && LastFailure.Status.isEmpty())
            ReadFullScale();
        return true;
    }
    Log().Send(QStringLiteral("Gas change is necessary"));

    bool result = false;
    for (int attempt = 0; attempt < kGasChangeAttempts && GasID != theData.GasID; ++attempt) {
        Log().Send(QStringLiteral("Apply gas ") + QString::number(theData.GasID));
        TSerialResponse response;
        aPort->Send2(QString(aDeviceID) + QStringLiteral("G ") + QString::number(theData.GasID) + u'\r', true, response);
        if (!response.Status.isEmpty()) {
            result = false;
            Log().Send(QStringLiteral("Gas change failed: ") + response.Status);
        } else {
            result = true;
            GasID = theData.GasID;
        }
    }
    ReadFullScale();
    return result;
}

void TAlicatMFC::ReadFullScale()
{
    if (!Profile.Firmware.AtLeast(kFullScaleMajor, kFullScaleMinor)) {
        FullScaleAsked = true;
        if (!Profile.FullScaleKnown())
            FullScaleReply = QStringLiteral("not asked: %1; the full-scale query needs %2v%3 or later")
                                 .arg(FirmwareText(Profile.Firmware))
                                 .arg(kFullScaleMajor)
                                 .arg(kFullScaleMinor, 2, 10, QLatin1Char('0'));
        UpdateFullScaleGrams();
        return;
    }
    TSerialResponse fullScale;
    aPort->Send2(QString(aDeviceID) + QStringLiteral("FPF %1\r").arg(StatisticMassFlow), true, fullScale);
    FullScaleAsked = true;
    fFullScaleUnanswered = !fullScale.Status.isEmpty();
    FullScaleReply = fullScale.Status.isEmpty() ? fullScale.Response : fullScale.Status;
    if (fullScale.Status.isEmpty()) {
        const UnitReply parsed = ParseFullScaleReply(fullScale.Response);
        if (parsed.Read) {
            Log().Send(QStringLiteral("Max flow: ") + FloatToStr(parsed.Value) + u' ' + parsed.Label);
            Profile.FullScale = parsed.Value;
            Profile.FullScaleUnit = FlowUnitFromLabel(parsed.Label);
        } else {
            Log().Send(QStringLiteral("Max flow unreadable, kept: ") + fullScale.Response);
        }
    }
    UpdateFullScaleGrams();
}

bool TAlicatMFC::ReadStatus(TAlicatData& theData)
{
    Log().Detail(QStringLiteral("ReadS: ") + PortName());
    TSerialResponse response;
    aPort->Send2(QString(aDeviceID) + u'\r', true, response);
    if (!response.Status.isEmpty()) {
        Log().Send(QStringLiteral("Fail: ") + response.Status);
        LastFailure = {response.Status, false, {}};
        return false;
    }

    const AlicatStatusLine line = ParseAlicatStatusLine(response.Response);
    if (line.kind == AlicatStatusLine::Kind::Malformed) {
        // A garbled reading is no reading: the caller keeps the one it had.
        Log().Send(QStringLiteral("Fail: unreadable number ") + line.BadField + QStringLiteral(" in ")
                   + response.Response);
        LastFailure = {QString(), true, response.Response};
        return false;
    }
    if (line.kind == AlicatStatusLine::Kind::Reading) {
        theData.DataTime = NowDays();
        theData.Pressure = line.Numbers[0];
        theData.Temp = line.Numbers[1];
        theData.FlowRate_vol = line.Numbers[2];
        ConvertThroughProfile(line, theData);
        theData.Totalizer = line.Numbers[5];
        theData.GasSN = line.GasLabel;
    }
    if (line.HasStatusFields)
        theData.ErrorFlags = line.ErrorFlags;
    theData.Raw = Role + u':' + response.Response;
    Log().Detail(QStringLiteral("ReadS"));
    LastFailure = {};
    return true;
}

bool TAlicatMFC::ApplySetpoint_pct(TAlicatData& theData)
{
    Log().Detail(QStringLiteral("Apply setpoint ") + FloatToStr(theData.Setpoint_pct) + QStringLiteral("% on:")
               + PortName());
    const QString rangeNote = SetpointRangeNote(theData.Setpoint_pct);
    if (!rangeNote.isEmpty())
        Log().Send(rangeNote);
    const double counts = SetpointCounts(theData.Setpoint_pct);
    TSerialResponse response;
    aPort->Send2(QString(aDeviceID) + QString::number(std::int64_t(counts)) + u'\r', true, response);
    if (!response.Status.isEmpty()) {
        Log().Send(QStringLiteral("Apply setpoint failed: ") + response.Status);
        return false;
    }
    // The controller answers a setpoint with its data frame, which holds the setpoint it took.
    const AlicatStatusLine line = ParseAlicatStatusLine(response.Response);
    TAlicatData echo;
    if (line.kind == AlicatStatusLine::Kind::Reading)
        ConvertThroughProfile(line, echo);
    if (line.kind != AlicatStatusLine::Kind::Reading)
        SetpointRefusal = QStringLiteral("it answered \"%1\"").arg(response.Response);
    else if (echo.SetpointKnown && !SetpointMatches(echo.SetpointFromDevice, counts))
        SetpointRefusal = QStringLiteral("its setpoint reads %1 % after %2 %").arg(FloatToStr(echo.SetpointFromDevice / 640),
                                                                                  FloatToStr(counts / 640));
    else
        SetpointRefusal.clear();
    return SetpointRefusal.isEmpty();
}

double TAlicatMFC::SetpointCounts(double setpoint_pct)
{
    // Nearest count, ties to even (the default rounding mode).
    return std::nearbyint(SetpointInRange_pct(setpoint_pct) * kFullScaleCounts / 100);
}

bool TAlicatMFC::SetpointMatches(double device_counts, double wanted_counts) const
{
    const double tolerance = Profile.SetpointUnit.Kind == FlowUnitKind::FullScaleFraction ? kCountTolerance
                                                                                         : kEngineeringTolerance;
    return std::fabs(device_counts - wanted_counts) <= tolerance;
}

void TAlicatMFC::ConvertThroughProfile(const AlicatStatusLine& line, TAlicatData& theData) const
{
    const double molarMass = SelectedMolarMass();
    double fraction = 0;
    // A flow is shown in percent and in grams: both need the full scale.
    theData.FlowKnown = Profile.FlowCondition().isEmpty() && MaxFlow_gpm > 0
                        && Profile.FractionOfFullScale(line.Numbers[3], Profile.MassFlowUnit, molarMass, fraction);
    theData.FlowRate_mass = theData.FlowKnown ? fraction * kFullScaleCounts : 0;
    theData.SetpointKnown = Profile.FractionOfFullScale(line.Numbers[4], Profile.SetpointUnit, molarMass, fraction);
    theData.SetpointFromDevice = theData.SetpointKnown ? fraction * kFullScaleCounts : 0;
}

SendASCIITimings CurrentSendASCIITimings()
{
    return gTimings.Get();
}

SendASCIITimings SetSendASCIITimings(const SendASCIITimings& timings)
{
    return gTimings.Set(timings);
}

namespace {

// One exchange as SendASCII reports it, on whatever port object the caller gives.
bool Exchange(TSerialPort& port, bool SeveralLines, bool WaitForResponse, const QString& Command, QString& Status,
              QString& Reply)
{
    QElapsedTimer started;
    started.start();
    TSerialResponse response;
    response.Init();
    if (SeveralLines)
        port.SendForLines(TextToWindows1252(Command + u'\r'), response);
    else
        port.Send2(Command + u'\r', WaitForResponse, response);
    Reply = response.Response;
    Status = response.Status;
    if (!Status.isEmpty())
        Log().Send(QStringLiteral("SendASCII return status <>\"\": ") + Status);
    Status += QStringLiteral("\rDuration: ") + DurationText(started.elapsed());
    return response.Status.isEmpty();
}

bool ExchangeOnOwnPort(const QString& PortName, std::int32_t Baud, bool SeveralLines, bool WaitForResponse,
                       const QString& Command, QString& Status, QString& Reply, std::uint32_t ReplyTimeoutMS)
{
    TSerialPort port;
    port.SetPort(PortName.toLocal8Bit());
    port.SetBaudRate(Baud);
    port.SetDebug(true);
    port.SetReadoutTimeoutMS(ReplyTimeoutMS > 0 ? ReplyTimeoutMS : CurrentSendASCIITimings().ReadoutTimeoutMS);
    return Exchange(port, SeveralLines, WaitForResponse, Command, Status, Reply);
}

} // namespace

bool SendASCII(const QString& PortName, const QString& Command, bool WaitForResponse, QString& Status,
               QString& Reply)
{
    return ExchangeOnOwnPort(PortName, 19200, false, WaitForResponse, Command, Status, Reply, 0);
}

bool SendASCII(const QString& PortName, std::int32_t Baud, bool SeveralLines, const QString& Command, QString& Status,
               QString& Reply, std::uint32_t ReplyTimeoutMS)
{
    return ExchangeOnOwnPort(PortName, Baud, SeveralLines, true, Command, Status, Reply, ReplyTimeoutMS);
}

bool SendASCII(TSerialPort& Port, bool SeveralLines, const QString& Command, QString& Status, QString& Reply)
{
    return Exchange(Port, SeveralLines, true, Command, Status, Reply);
}
