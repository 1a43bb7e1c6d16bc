#pragma once
// The program's command line, read with Qt's parser before any window exists: "--help" and
// "--version" print and end the program (status 0); an unknown option, a missing value or
// an argument the program does not take is told on standard error and ends it with status 2,
// so that a mistyped option is never silently ignored.
#include <QString>
#include <QStringList>
#include <optional>

// The name and version as the window's caption and "About" show them.
QString ProgramVersion();

struct TCommandLine {
    QString DataDir;          // --data-dir: every file the program reads and writes goes there
    QStringList SearchPorts;  // --search-port, once per port: ports the search walks besides the system's
    bool Control = false;     // --control: the control socket opens at start
    QString Screenshot;       // --screenshot: a picture of the window, then the program closes
    bool DiagnosticDetail = false; // --diagnostic-detail: every step of every exchange to the diagnostic log
};

struct TCommandLineOutcome {
    std::optional<TCommandLine> Run; // the window runs with these options; none: the program ends
    int ExitCode = 0;
    QString Output; // for standard output
    QString Error;  // for standard error
};

// arguments: as main receives them, the program's path first.
TCommandLineOutcome ReadCommandLine(const QStringList& arguments);

// "About Tessaly": the version, where the data and the instrument file are, and Qt's version.
QString AboutText();
