/*
 * Tests how the command line is read: `ReadCommandLine` returns an outcome that either says to
 * run, carrying the options in `Run`, or says to stop with an exit code plus text for standard
 * output or standard error. Help and version stop with code 0, and bad input stops with code 2. A
 * final test starts the built program with no display, to show that it ends before any window is
 * needed.
 */
#include "ui/CommandLine.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Takes the options alone and puts a program path in front, so each case hands `ReadCommandLine` a
// list shaped like the program's own arguments, with the path first.
TCommandLineOutcome Read(QStringList arguments)
{
    arguments.prepend(QStringLiteral("/usr/bin/tessaly"));
    return ReadCommandLine(arguments);
}

TEST(CommandLine, HelpListsEveryOptionAndVersionPrintsTheVersionBothEndingWithZero)
{
    const TCommandLineOutcome help = Read({QStringLiteral("--help")});
    EXPECT_FALSE(help.Run);
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Output.startsWith(QStringLiteral("Usage: tessaly [options]\n"))) << help.Output.toStdString();
    // Each option appears as help shows it, with its value placeholder, so the check covers both
    // the name and the value it expects.
    for (const char* option : {"--help", "--version", "--data-dir <folder>", "--search-port <device>", "--control",
                               "--screenshot <file.png>", "--diagnostic-detail"})
        EXPECT_TRUE(help.Output.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(help.Output.contains(QStringLiteral("platform"))) << "Qt's own options are not ours to list";
    const TCommandLineOutcome version = Read({QStringLiteral("--version")});
    EXPECT_FALSE(version.Run);
    EXPECT_EQ(version.ExitCode, 0);
    // The version output is matched exactly, ending in one line feed.
    EXPECT_EQ(version.Output, QStringLiteral("Tessaly ") + ProgramVersion() + u'\n');
}

TEST(CommandLine, AWrongOptionAMissingValueOrAStrayArgumentEndsWithTwoAndSaysWhy)
{
    // Each case pairs the arguments with the word the error must name: a misspelled option, an
    // option missing its value, and a stray word after `--control`, which takes no value.
    const struct {
        QStringList arguments;
        const char* told;
    } cases[] = {
        {{QStringLiteral("--serch-port"), QStringLiteral("/dev/pts/5")}, "serch-port"},
        {{QStringLiteral("--data-dir")}, "data-dir"},
        {{QStringLiteral("--control"), QStringLiteral("now")}, "now"},
    };
    for (const auto& c : cases) {
        const TCommandLineOutcome outcome = Read(c.arguments);
        EXPECT_FALSE(outcome.Run) << c.told;
        EXPECT_EQ(outcome.ExitCode, 2) << c.told;
        EXPECT_TRUE(outcome.Error.contains(QLatin1String(c.told))) << outcome.Error.toStdString();
        // A refusal writes nothing to standard output; only `Error` carries text.
        EXPECT_TRUE(outcome.Output.isEmpty());
    }
}

TEST(CommandLine, TheWindowGetsEveryOptionAndQtKeepsItsOwn)
{
    // Both the separate-value form and the `=` form of `--search-port` are given, and `-platform
    // offscreen` is Qt's own option, which must not make the reading fail.
    const TCommandLineOutcome outcome =
        Read({QStringLiteral("--search-port"), QStringLiteral("/dev/pts/5"), QStringLiteral("--search-port=/dev/pts/6"),
              QStringLiteral("--data-dir"), QStringLiteral("/tmp/lab"), QStringLiteral("--control"),
              QStringLiteral("--diagnostic-detail"), QStringLiteral("-platform"), QStringLiteral("offscreen")});
    ASSERT_TRUE(outcome.Run);
    // Repeated `--search-port` options collect in the order they were given.
    EXPECT_EQ(outcome.Run->SearchPorts, QStringList({"/dev/pts/5", "/dev/pts/6"}));
    EXPECT_EQ(outcome.Run->DataDir, QStringLiteral("/tmp/lab"));
    EXPECT_TRUE(outcome.Run->Control);
    EXPECT_TRUE(outcome.Run->DiagnosticDetail);
    EXPECT_TRUE(outcome.Run->Screenshot.isEmpty());
}

// The program itself, without a display: it must end before it would need one.
TEST(CommandLine, TheProgramEndsWithoutAWindowOnHelpAndOnAWrongOption)
{
    const QString program = QStringLiteral(TESSALY_PROGRAM);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // With no display variables and the xcb platform forced, the program cannot open a window, so
    // code 0 for help and code 2 for a wrong option show it stopped before trying.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const auto run = [&](const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(10000));
        // Returns exit code, standard output and standard error as a tuple, decoded in the local
        // 8-bit encoding.
        return std::make_tuple(process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
                               QString::fromLocal8Bit(process.readAllStandardError()));
    };
    const auto [helpCode, helpOut, helpErr] = run({QStringLiteral("--help")});
    EXPECT_EQ(helpCode, 0) << helpErr.toStdString();
    EXPECT_TRUE(helpOut.contains(QStringLiteral("--search-port <device>")));
    const auto [wrongCode, wrongOut, wrongErr] = run({QStringLiteral("--serch-port"), QStringLiteral("/dev/pts/5")});
    EXPECT_EQ(wrongCode, 2);
    EXPECT_TRUE(wrongOut.isEmpty());
    EXPECT_TRUE(wrongErr.contains(QStringLiteral("serch-port"))) << wrongErr.toStdString();
}

} // namespace
