/*
 * Reads a program's command line and answers help, version and wrong options itself. Parse sorts
 * the arguments into an outcome, and Read turns that into printed text and an exit code, or into
 * no value when the program should go on. Usage supplies the help text for both a help request and
 * a refusal.
 */
#include "tvkgui/command_line.h"

#include <QCoreApplication>
#include <cstdio>

#include "tvk/version.h"

namespace tvkgui {

namespace {

void Print(std::FILE* stream, const QString& text) {
    // The text goes out in the locale's encoding, the counterpart of fromLocal8Bit in
    // ArgumentList.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

}  // namespace

QStringList ArgumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QCommandLineOption PortOption() {
    return QCommandLineOption(
        QStringLiteral("port"),
        QStringLiteral("The serial port of the display (default: the last one used, or COM1)."),
        QStringLiteral("NAME"));
}

QString SuiteVersion() {
    return QString::fromLatin1(tvk::Version);
}

ProgramCommandLine::ProgramCommandLine(const QString& program, const QString& description)
    : program_(program),
      help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Show the program's version.")) {
    parser.setApplicationDescription(description);
    parser.addOption(help_);
    parser.addOption(version_);
}

ProgramCommandLine::Outcome ProgramCommandLine::Parse(const QStringList& arguments) {
    // parse() only reports a problem, where QCommandLineParser::process() would end the program
    // itself. A wrong option wins over help, and help over version: "-v -h" shows the help.
    if (!parser.parse(arguments)) return Outcome::Wrong;
    if (parser.isSet(help_)) return Outcome::Help;
    if (parser.isSet(version_)) return Outcome::Version;
    return Outcome::GoOn;
}

// A value is the exit code to end with at once: 0 after help or version, ExitUsage after a wrong
// option. With no value, the caller carries on and can read its options from the parser.
std::optional<int> ProgramCommandLine::Read(const QStringList& arguments) {
    switch (Parse(arguments)) {
        case Outcome::Wrong:
            return Refuse(parser.errorText());
        case Outcome::Help:
            Print(stdout, Usage());
            return 0;
        case Outcome::Version:
            Print(stdout, VersionText());
            return 0;
        case Outcome::GoOn:
            break;
    }
    return std::nullopt;
}

QString ProgramCommandLine::VersionText() const {
    return QStringLiteral("%1 %2\n").arg(program_, SuiteVersion());
}

// Goes to stderr, so that output piped from stdout stays free of it.
int ProgramCommandLine::Refuse(const QString& problem) const {
    Print(stderr, QStringLiteral("%1: %2\n\n%3").arg(program_, problem, Usage()));
    return ExitUsage;
}

QString ProgramCommandLine::Usage() const {
    QString text = parser.helpText();
    // Without an application object Qt writes a placeholder; with one, the path started by.
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0)
                                                         : QStringLiteral("<executable_name>");
    const qsizetype at = text.indexOf(started);
    // Only the first occurrence is replaced, the one in the usage line. An empty name would be
    // found at 0 and put the program's name in front of the whole text, hence the second test.
    if (at >= 0 && !started.isEmpty()) text.replace(at, started.size(), program_);
    return text;
}

}  // namespace tvkgui
