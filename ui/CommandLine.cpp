/*
 * Parses the command line with QCommandLineParser into an outcome. The outcome is help or version
 * text to print, an error ending with status 2, or the options to run with. The toolkit's own
 * options are registered but hidden from help, so they parse without error and are left for the
 * application object to use. ProgramVersion feeds both the version output and AboutText, which
 * also shows the data folder and instrument file paths from DataFolders.
 */
#include "ui/CommandLine.h"

#include "core/DataFolders.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

// The options Qt's application object takes for itself ("-platform offscreen", "-style
// fusion", ...): accepted here and left to it.
void AddToolkitOptions(QCommandLineParser& parser)
{
    // These options take a value. Declaring them so stops their value being read as a positional
    // argument and then rejected as unexpected.
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
                             "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // These are plain switches without a value.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

QString ProgramVersion()
{
    return QStringLiteral("2025-06-13");
}

TCommandLineOutcome ReadCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Drives gas mass flow controllers and a syringe-pump humidifier on serial ports."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                     QStringLiteral("Keeps every file the program writes and reads (logs, segment "
                                                    "programs, the instrument file, set-ups) under <folder>."),
                                     QStringLiteral("folder"));
    const QCommandLineOption searchPort(QStringLiteral("search-port"),
                                        QStringLiteral("Adds <device> (e.g. a simulator's /dev/pts/3) to the ports "
                                                       "\"Search Devices\" walks; may be given more than once."),
                                        QStringLiteral("device"));
    const QCommandLineOption control(QStringLiteral("control"), QStringLiteral("Opens the control socket at start."));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Shows the demo devices for a few seconds, saves a picture of "
                                                       "the window to <file.png> and closes."),
                                        QStringLiteral("file.png"));
    const QCommandLineOption diagnosticDetail(QStringLiteral("diagnostic-detail"),
                                              QStringLiteral("Writes every step of every instrument exchange to "
                                                             "diagnostic.log, not one line per exchange."));
    parser.addOptions({help, version, dataDir, searchPort, control, screenshot, diagnosticDetail});
    AddToolkitOptions(parser);
    // Qt's own options take one dash ("-platform"); ours are written with two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    TCommandLineOutcome outcome;
    const QString usageHint = QStringLiteral("Try \"tessaly --help\" for the options.\n");
    // Parsing fails on an unknown option or a value-taking option given without its value. Either
    // gives status 2 with the hint.
    if (!parser.parse(arguments)) {
        outcome.ExitCode = 2;
        outcome.Error = QStringLiteral("tessaly: ") + parser.errorText() + u'\n' + usageHint;
        return outcome;
    }
    // Help is checked before version, so when both are given the help is printed.
    if (parser.isSet(help)) {
        // Read before the application object exists, Qt cannot name the program: its usage
        // line is written here.
        const QString text = parser.helpText();
        // Qt's first line, its usage line, is swapped for this one, and everything from the first
        // newline on is kept.
        outcome.Output = QStringLiteral("Usage: tessaly [options]") + text.mid(text.indexOf(u'\n'));
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.Output = QStringLiteral("Tessaly ") + ProgramVersion() + u'\n';
        return outcome;
    }
    // The parser has already set aside the program's path, so any positional argument left over is
    // refused, and the first one is named.
    if (!parser.positionalArguments().isEmpty()) {
        outcome.ExitCode = 2;
        outcome.Error = QStringLiteral("tessaly: unexpected argument \"") + parser.positionalArguments().first()
            + QStringLiteral("\"\n") + usageHint;
        return outcome;
    }
    TCommandLine line;
    line.DataDir = parser.value(dataDir);
    // values() collects every --search-port given, in the order given, and is empty when none is
    // given.
    line.SearchPorts = parser.values(searchPort);
    line.Control = parser.isSet(control);
    line.Screenshot = parser.value(screenshot);
    line.DiagnosticDetail = parser.isSet(diagnosticDetail);
    outcome.Run = line;
    return outcome;
}

QString AboutText()
{
    // The result is the version line, a blank line, then the data folder, the instrument file and
    // the Qt version at run time, each on its own line.
    return QStringLiteral("Tessaly ") + ProgramVersion() + QStringLiteral("\n\nData folder: ")
        + QDir::toNativeSeparators(DataFolders::DataFolder()) + QStringLiteral("\nInstrument file: ")
        + QDir::toNativeSeparators(DataFolders::InstrumentFilePath()) + QStringLiteral("\nQt ") + QString::fromLatin1(qVersion());
}
