#pragma once

// The command line every Qt program reads alike, before any application object exists, so that
// --help and --version answer without a display: -h/--help and -v/--version print to standard
// output and end with 0; a wrong option or value prints the message and the usage to standard
// error and ends with 2. The usage names the program, not the path it was started by.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

#include "tvk/program.h"

namespace tvkgui {

using tvk::ExitUsage;

// argv as strings, in the system's encoding.
QStringList ArgumentList(int argc, char** argv);

class ProgramCommandLine {
  public:
    ProgramCommandLine(const QString& program, const QString& description);

    // Add the program's own options and arguments here before Read.
    QCommandLineParser parser;

    // Reads `arguments` (the program's path first). Empty when the program goes on; otherwise
    // the exit status to end with at once, the help, the version or the mistake printed.
    std::optional<int> Read(const QStringList& arguments);

    // Reads `arguments` without printing anything; after Wrong, parser.errorText() says why.
    enum class Outcome { GoOn, Help, Version, Wrong };
    Outcome Parse(const QStringList& arguments);

    // "PROGRAM VERSION" and a line end, as --version prints it.
    QString VersionText() const;

    // Prints "PROGRAM: problem" and the usage on standard error; returns ExitUsage.
    int Refuse(const QString& problem) const;

    // The help text, headed by the program's name.
    QString Usage() const;

    const QString& program() const { return program_; }

  private:
    QString program_;
    QCommandLineOption help_;
    QCommandLineOption version_;
};

// --port NAME, the serial port of the display, for the windows that remember the last one.
QCommandLineOption PortOption();

// The suite's version, as --version prints it after the program's name.
QString SuiteVersion();

}  // namespace tvkgui
