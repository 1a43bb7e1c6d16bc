// Serves one simulated mass flow controller on a new pseudo-terminal until SIGINT or SIGTERM.
// The first line of output is the device path to open (e.g. /dev/pts/5); every received line
// and every reply follows on its own line.
#include "core/BuiltInInstruments.h"
#include "core/DataFolders.h"
#include "core/InstrumentEntries.h"
#include "tools/ControllerSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <memory>
#include <pthread.h>

namespace {

// Prints each exchange of the simulated controller as it happens.
class LoggingProtocol : public LineProtocol {
public:
    // Holds the wrapped protocol, which does all the answering; this class only prints.
    explicit LoggingProtocol(std::shared_ptr<LineProtocol> inner) : fInner(std::move(inner)) {}

    std::optional<SimulatorReply> Answer(const QByteArray& line) override
    {
        // The answer is taken before printing. The host sleeps the reply delay after Answer
        // returns, so the log line appears before the reply is actually sent.
        const std::optional<SimulatorReply> reply = fInner->Answer(line);
        std::printf("<- %s\n", Printable(line).constData());
        if (reply)
            std::printf("-> %s\n", Printable(reply->bytes).constData());
        else
            std::printf("   (no reply)\n");
        // Flushed per exchange so a reader of a piped stdout sees each line as it happens.
        std::fflush(stdout);
        return reply;
    }

private:
    // Keeps a frame on one output line by writing each byte outside printable ASCII as its decimal
    // value in angle brackets.
    static QByteArray Printable(const QByteArray& bytes)
    {
        QByteArray text;
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            // For example, "A\r" prints as "A<13>" and the byte 0xFF as "<255>".
            text += b >= 0x20 && b < 0x7F ? QByteArray(1, c) : QByteArray("<") + QByteArray::number(b) + '>';
        }
        return text;
    }

    std::shared_ptr<LineProtocol> fInner;
};

// The controller entry with this serial number among entries; false when there is none.
bool FullScaleOf(const std::vector<InstrumentEntry>& entries, const QString& serial, double& fullScale)
{
    // The first matching entry wins. fullScale is only written on a match.
    for (const InstrumentEntry& entry : entries) {
        // Pump entries are skipped even when their serial matches.
        if (!entry.IsPump() && SerialNumberIn(entry.Serial, serial)) {
            fullScale = entry.FullScale_sccm;
            return true;
        }
    }
    return false;
}

// A real controller's full scale is on its label and in the lab's instrument file; a simulated
// one can take it from such a file, so that it agrees with the entry the program reads.
bool FullScaleFromFile(const QString& path, const QString& serial, double& fullScale, QString& problem)
{
    QFile file(path);
    // An open failure is returned as text, not printed; the caller decides whether it matters.
    if (!file.open(QIODevice::ReadOnly)) {
        problem = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    const InstrumentFileContent content = ParseInstrumentFile(QString::fromUtf8(file.readAll()));
    // Only the first parse error is reported, even when the file has several.
    if (!content.Errors.empty()) {
        const InstrumentFileError& error = content.Errors.front();
        // The two-argument arg fills %3 and %4 with the field and the reason.
        problem = QStringLiteral("%1, line %2, field \"%3\": %4").arg(path).arg(error.Line).arg(error.Field, error.Reason);
        return false;
    }
    // A file that parses but lacks this serial is still a failure, with its own message.
    if (FullScaleOf(content.Entries, serial, fullScale))
        return true;
    problem = path + QStringLiteral(": no controller entry with serial number ") + serial;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // The application object must exist before parser.process, which handles --help itself and
    // stops on an option it does not know.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated Alicat mass flow controller on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption serial(QStringLiteral("serial"), QStringLiteral("Serial number it reports."), QStringLiteral("number"), QStringLiteral("142001"));
    // It has no default value, so isSet tells an explicit value apart from none and the lookups
    // below run only when it is absent.
    const QCommandLineOption fullScale(QStringLiteral("full-scale"), QStringLiteral("Full scale in SCCM (default: as the program's instrument file on this machine has it for the serial number, or its built-in table while there is no file, else 50)."), QStringLiteral("flow"));
    const QCommandLineOption instrumentFile(QStringLiteral("instrument-file"), QStringLiteral("Take the full scale from the controller entry with this serial number in an instrument file."), QStringLiteral("file"));
    const QCommandLineOption timeScale(QStringLiteral("time-scale"), QStringLiteral("Real time per instrument second (default 1; 0.01 runs a hundred times faster)."), QStringLiteral("factor"), QStringLiteral("1"));
    const QCommandLineOption noReply(QStringLiteral("no-reply"), QStringLiteral("Answer nothing."));
    const QCommandLineOption wrongReply(QStringLiteral("wrong-reply"), QStringLiteral("Answer every command with this text."), QStringLiteral("text"));
    const QCommandLineOption shortReply(QStringLiteral("short-reply"), QStringLiteral("Cut the status line after the temperature."));
    const QCommandLineOption nonNumeric(QStringLiteral("non-numeric"), QStringLiteral("Make the mass flow field unreadable."));
    const QCommandLineOption statusCodes(QStringLiteral("status-codes"), QStringLiteral("Status codes after the gas label, comma-separated (e.g. HLD,MOV)."), QStringLiteral("codes"));
    const QCommandLineOption longReply(QStringLiteral("long-reply"), QStringLiteral("Pad the status line beyond 80 bytes."));
    const QCommandLineOption ignoreSetpoints(QStringLiteral("ignore-setpoints"), QStringLiteral("Take no setpoint from the line, as a controller whose setpoint source is analog."));
    const QCommandLineOption supplyLimit(QStringLiteral("supply-limit"), QStringLiteral("Let the flow pass no more than this % of full scale, whatever the setpoint (an emptying cylinder, a blocked line)."), QStringLiteral("pct"));
    const QCommandLineOption supplyFailAfter(QStringLiteral("supply-fail-after"), QStringLiteral("Let the flow fall to zero after this many instrument seconds (a cylinder run empty)."), QStringLiteral("seconds"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Reply delay in milliseconds."), QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption unitId(QStringLiteral("unit-id"), QStringLiteral("Unit id letter it answers to (default A); lines for other ids are ignored."), QStringLiteral("letter"), QStringLiteral("A"));
    const QCommandLineOption layout(QStringLiteral("layout"), QStringLiteral("Status line layout: totaliser (default), no-totaliser or valve-drive."), QStringLiteral("layout"), QStringLiteral("totaliser"));
    QStringList firmwareNames;
    for (const SimulatedFirmware& row : SimulatedFirmwareRows())
        firmwareNames << QString::fromLatin1(row.Name);
    // The help text and the --firmware error message below are built from the same joined list of
    // names.
    const QCommandLineOption firmware(QStringLiteral("firmware"), QStringLiteral("Firmware generation it models: %1 (default counts).").arg(firmwareNames.join(u'|')), QStringLiteral("name"), QStringLiteral("counts"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Baud rate it listens at: 19200 (default) or 115200."), QStringLiteral("rate"), QStringLiteral("19200"));
    const QCommandLineOption wireBaud(QStringLiteral("wire-baud"), QStringLiteral("Deliver each byte of an answer when it would have finished on a line of this rate (10 bits a byte); without it the pseudo-terminal delivers an answer at once."), QStringLiteral("rate"));
    parser.addOptions({serial, fullScale, instrumentFile, timeScale, unitId, layout, firmware, baud, wireBaud, noReply, wrongReply, shortReply, nonNumeric, statusCodes, longReply, ignoreSetpoints, supplyLimit, supplyFailAfter, delay});
    parser.process(app);
    // No positional arguments are declared, so any bare word is refused with exit code 2.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "Unknown argument: %s\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }

    ControllerSimulatorOptions options;
    options.Serial = parser.value(serial);
    // Starts true because only the --full-scale branch parses a number; the other branches have no
    // parse result to check here.
    bool fullScaleRead = true;
    bool timeScaleRead = false;
    bool delayRead = false;
    // Precedence: --full-scale first, then --instrument-file, then the program's file on this
    // machine, then the built-in table.
    if (parser.isSet(fullScale)) {
        options.FullScale = parser.value(fullScale).toDouble(&fullScaleRead);
    } else if (parser.isSet(instrumentFile)) {
        QString problem;
        // Unlike the machine's own file below, a file named on the command line that cannot be
        // used stops the program.
        if (!FullScaleFromFile(parser.value(instrumentFile), options.Serial, options.FullScale, problem)) {
            std::fprintf(stderr, "%s\n", qPrintable(problem));
            return 2;
        }
    } else if (QFile::exists(DataFolders::InstrumentFilePath())) {
        // The program's own file on this machine; one without this serial number leaves 50.
        QString notListed;
        // The result is ignored, so a file that cannot be opened or parsed also leaves
        // options.FullScale as it was.
        FullScaleFromFile(DataFolders::InstrumentFilePath(), options.Serial, options.FullScale, notListed);
    } else {
        // No file yet: the program, too, reads the instruments from its built-in table.
        FullScaleOf(BuiltInInstruments(), options.Serial, options.FullScale);
    }
    // The option defaults to "1", so this parses even when it is not given.
    options.TimeScale = parser.value(timeScale).toDouble(&timeScaleRead);
    ControllerFaults faults;
    // The default "0" makes this read succeed when --delay is absent.
    faults.ReplyDelayMs = parser.value(delay).toInt(&delayRead);
    // A parse failure in any of the three, or a negative time scale or delay, exits with code 2. A
    // time scale of 0 passes.
    if (!fullScaleRead || !timeScaleRead || options.TimeScale < 0 || !delayRead || faults.ReplyDelayMs < 0) {
        std::fprintf(stderr, "--full-scale, --time-scale and --delay take non-negative numbers\n");
        return 2;
    }
    const QString unit = parser.value(unitId).toUpper();
    // The value is upper-cased first, so "b" is taken as "B". "AB", "" or "1" are refused.
    if (unit.size() != 1 || unit[0] < u'A' || unit[0] > u'Z') {
        std::fprintf(stderr, "--unit-id takes one letter A to Z: %s\n", qPrintable(parser.value(unitId)));
        return 2;
    }
    // A to Z are single-byte code points, so narrowing to char keeps the letter.
    options.UnitID = char(unit[0].unicode());
    const QString layoutName = parser.value(layout);
    if (layoutName == QStringLiteral("totaliser"))
        options.Layout = ControllerStatusLayout::Totalizer;
    else if (layoutName == QStringLiteral("no-totaliser"))
        options.Layout = ControllerStatusLayout::NoTotalizer;
    else if (layoutName == QStringLiteral("valve-drive"))
        options.Layout = ControllerStatusLayout::ValveDrive;
    else {
        std::fprintf(stderr, "--layout takes totaliser, no-totaliser or valve-drive: %s\n", qPrintable(layoutName));
        return 2;
    }
    options.Firmware = parser.value(firmware);
    if (!FindSimulatedFirmware(options.Firmware)) {
        std::fprintf(stderr, "--firmware takes %s: %s\n", qPrintable(firmwareNames.join(u'|')), qPrintable(options.Firmware));
        return 2;
    }
    // toInt is unchecked because text that is not a number gives 0, which fails the 19200/115200
    // test and draws the same message.
    options.Baud = parser.value(baud).toInt();
    if (options.Baud != 19200 && options.Baud != 115200) {
        std::fprintf(stderr, "--baud takes 19200 or 115200: %s\n", qPrintable(parser.value(baud)));
        return 2;
    }
    int wireRate = 0;
    // wireRate stays 0 when the option is absent. SimulatorHost takes that to mean answers are
    // written at once.
    if (parser.isSet(wireBaud) && !ReadWireBaud(parser.value(wireBaud), wireRate)) {
        std::fprintf(stderr, "--wire-baud takes a whole number from 300 to 4000000: %s\n", qPrintable(parser.value(wireBaud)));
        return 2;
    }
    faults.NoReply = parser.isSet(noReply);
    faults.FixedReply = parser.value(wrongReply).toLatin1();
    faults.ShortReply = parser.isSet(shortReply);
    faults.NonNumericFields = parser.isSet(nonNumeric);
    // split keeps empty pieces, so "HLD,,MOV" gives three codes, the middle one empty.
    if (parser.isSet(statusCodes))
        faults.StatusCodes = parser.value(statusCodes).split(u',');
    faults.LongReply = parser.isSet(longReply);
    faults.IgnoreSetpoints = parser.isSet(ignoreSetpoints);
    if (parser.isSet(supplyLimit)) {
        bool read = false;
        faults.SupplyLimitPct = parser.value(supplyLimit).toDouble(&read);
        // The negated range test also refuses NaN, which fails every comparison.
        if (!read || !(faults.SupplyLimitPct >= 0 && faults.SupplyLimitPct <= 100)) {
            std::fprintf(stderr, "--supply-limit takes a percentage from 0 to 100: %s\n", qPrintable(parser.value(supplyLimit)));
            return 2;
        }
    }
    if (parser.isSet(supplyFailAfter)) {
        bool read = false;
        const double seconds = parser.value(supplyFailAfter).toDouble(&read);
        // The same negated test lets NaN through to the error message rather than into the faults.
        if (!read || !(seconds >= 0)) {
            std::fprintf(stderr, "--supply-fail-after takes a non-negative number of seconds: %s\n", qPrintable(parser.value(supplyFailAfter)));
            return 2;
        }
        faults.SupplyFailAfterS = seconds;
    }

    // Blocked before the host's thread starts, so only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set on the main thread. Threads created afterwards, such as the host's, start
    // with it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Faults are set before the host exists, so the first line the host serves already sees them.
    auto controller = std::make_shared<ControllerSimulator>(options);
    controller->SetFaults(faults);
    // options.Baud is passed so bytes sent while the client's line is at another rate are dropped.
    // The logger wraps the controller, so every exchange is printed.
    SimulatorHost host(std::make_shared<LoggingProtocol>(controller), options.Baud, wireRate);
    if (!host.IsOpen()) {
        std::fprintf(stderr, "%s\n", qPrintable(host.ErrorText()));
        return 1;
    }
    // Printed only once the terminal is open, and flushed at once, so the path is on stdout before
    // any traffic line.
    std::printf("%s\n", qPrintable(host.PortPath()));
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM. Returning then destroys the host, whose destructor stops and
    // joins the serving thread before the controller and app go.
    sigwait(&stopSignals, &received);
    return 0;
}
