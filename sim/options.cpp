/*
 * Turns the simulator's command line into SimOptions and derives the file names for the boards of
 * a wall. Both entry points parse with the same command line class and pass its parser to
 * TakeValues, so they accept the same values and differ in how they report a mistake. TakeValues
 * first reads single options, then checks combinations that depend on them. It stops at the first
 * mistake, which can leave the options partly filled, so callers should use them only after
 * success.
 */
#include "options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <filesystem>

#include "tvkgui/command_line.h"

namespace tvksim {

namespace {

// The descriptions and the lookups share these names, so renaming an option here changes both
// together.
const QString Link = QStringLiteral("link");
const QString Device = QStringLiteral("device");
const QString Term = QStringLiteral("term");
const QString Headless = QStringLiteral("headless");
const QString Gap = QStringLiteral("gap");
const QString Baud = QStringLiteral("baud");
const QString Record = QStringLiteral("record");
const QString Log = QStringLiteral("log");
const QString Png = QStringLiteral("png");
const QString Stats = QStringLiteral("stats");
const QString Wall = QStringLiteral("wall");

// Every option is described once, here; the usage text comes from the same descriptions.
void DescribeOptions(QCommandLineParser& parser) {
    // An entry with a value name takes an argument; those without one are switches, tested with
    // isSet alone. The defaults in parentheses are only text: the real ones are the initializers
    // in SimOptions, so change both together.
    parser.addOptions({
        {Link,
         QStringLiteral("Also make PATH a symbolic link to the pseudo-terminal (removed at exit)."),
         QStringLiteral("PATH")},
        {Device,
         QStringLiteral("Listen on an existing serial device instead of a pseudo-terminal."),
         QStringLiteral("PATH")},
        {Term, QStringLiteral("Draw the board in the terminal (braille, up to 90 x 2 characters, "
                              "fitted to its width).")},
        {Headless, QStringLiteral("Draw nothing.")},
        {Gap,
         QStringLiteral("A silence longer than MS milliseconds drops an unfinished frame (60)."),
         QStringLiteral("MS")},
        {Baud, QStringLiteral("Read no faster than a line at N baud carries (14400)."),
         QStringLiteral("N")},
        {Record, QStringLiteral("Write the raw byte stream to FILE."), QStringLiteral("FILE")},
        {Log,
         QStringLiteral(
             "Write one line per frame to FILE: milliseconds since start, 360 hex digits."),
         QStringLiteral("FILE")},
        {Png, QStringLiteral("Write the last frame to FILE as a PNG picture at exit."),
         QStringLiteral("FILE")},
        {Stats, QStringLiteral("Print frames per second on standard error once a second.")},
        {Wall,
         QStringLiteral("Simulate a wall of boards, COLUMNSxROWS of them (3x1 side by side, 1x2 "
                        "stacked),\neach on its own pseudo-terminal, printed one a line from the "
                        "top left along each row;\n--link, --record and --log name one file a "
                        "board with -PLACE before the extension,\n--png the whole wall."),
         QStringLiteral("COLUMNSxROWS")},
    });
}

// An absent option succeeds and leaves the target alone, which keeps its default. An empty value,
// as in "--record=", is refused because an empty path elsewhere means that the option was not
// given.
bool TakeText(const QCommandLineParser& parser, const QString& name, std::string& target,
              std::string& error) {
    if (!parser.isSet(name)) return true;
    const QString value = parser.value(name);
    if (value.isEmpty()) {
        error = "--" + name.toStdString() + " needs a value";
        return false;
    }
    target = value.toStdString();
    return true;
}

bool TakePositive(const QCommandLineParser& parser, const QString& name, int& target,
                  std::string& error) {
    if (!parser.isSet(name)) return true;
    bool isNumber = false;
    // The flag separates a real 0 from text that isn't a number or doesn't fit an int. "60ms" and
    // "1.5" fail the conversion; "0" and "-5" convert but fail the range test.
    const int value = parser.value(name).toInt(&isNumber);
    if (!isNumber || value <= 0) {
        error = "--" + name.toStdString() + " needs a positive whole number, not " +
                parser.value(name).toStdString();
        return false;
    }
    target = value;
    return true;
}

bool TakeWall(const QCommandLineParser& parser, WallShape& wall, std::string& error) {
    if (!parser.isSet(Wall)) return true;
    // At most two digits a side keeps the product within 99 x 99 = 9801, far from overflowing an
    // int. The expression is static, so it is built once.
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,2})x([0-9]{1,2})$"));
    const QRegularExpressionMatch match = shape.match(parser.value(Wall));
    // Without a match both sides become 0, so malformed text and a zero side end in the same
    // error. With the limit of 32, "8x4" passes, "11x3" makes 33 and is refused, and "0x5" fits
    // the pattern but has no columns.
    const int columns = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int rows = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (columns < 1 || rows < 1 || columns * rows > MostWallBoards) {
        error = "--wall needs COLUMNSxROWS of at most " + std::to_string(MostWallBoards) +
                " boards, such as 3x1, not " + parser.value(Wall).toStdString();
        return false;
    }
    wall = {columns, rows};
    return true;
}

}  // namespace

// An empty path stays empty, so an option that was not given remains off for every board. Only the
// last extension counts: place 3 of "out/run.tar.gz" becomes "out/run.tar-3.gz", and a name
// without an extension just gains "-3" at its end.
std::string PathOfPlace(const std::string& path, int place, const WallShape& wall) {
    if (wall.Boards() == 1 || path.empty()) return path;
    const std::filesystem::path whole(path);
    std::filesystem::path named = whole.parent_path() / whole.stem();
    // Appending with += extends the file name itself; the / operator would start a new path
    // component.
    named += "-" + std::to_string(place);
    named += whole.extension();
    return named.string();
}

namespace {

// Adds the simulator's options to the parser held by the base class. This happens in the
// constructor because the options must be known before Parse or Read sees the arguments.
class SimCommandLine : public tvkgui::ProgramCommandLine {
  public:
    SimCommandLine()
        : ProgramCommandLine(
              QStringLiteral("tvksim"),
              QStringLiteral("Stands in for the Tarvik display: reads frames of 180 bytes from a "
                             "serial line and shows\nthem. Prints the pseudo-terminal to send to "
                             "on the first line of standard output.")) {
        DescribeOptions(parser);
    }
};

// The options' values once the line has parsed; false with `error` set when they make no sense.
bool TakeValues(const QCommandLineParser& parser, SimOptions& options, std::string& error) {
    if (!parser.positionalArguments().isEmpty()) {
        error = "unexpected argument " + parser.positionalArguments().first().toStdString();
        return false;
    }
    if (parser.isSet(Term) && parser.isSet(Headless)) {
        error = "--term and --headless exclude each other";
        return false;
    }
    // Term and Headless can't both be set here, so the order of these tests doesn't matter; with
    // neither, the window is the default.
    options.view = parser.isSet(Term)       ? View::Terminal
                   : parser.isSet(Headless) ? View::None
                                            : View::Window;
    options.stats = parser.isSet(Stats);
    // The chain stops at the first failure, so error holds that option's message: with both --gap
    // and --wall wrong, only --gap is reported.
    if (!TakeText(parser, Link, options.linkPath, error) ||
        !TakeText(parser, Device, options.devicePath, error) ||
        !TakeText(parser, Record, options.recordPath, error) ||
        !TakeText(parser, Log, options.logPath, error) ||
        !TakeText(parser, Png, options.pngPath, error) ||
        !TakePositive(parser, Gap, options.gapMilliseconds, error) ||
        !TakePositive(parser, Baud, options.baudRate, error) ||
        !TakeWall(parser, options.wall, error)) {
        return false;
    }
    // The wall must have been read by now. Without --wall it is still 1 x 1, and an explicit "1x1"
    // counts as a single board too, so both may go with --device or --term.
    if (options.wall.Boards() > 1 && !options.devicePath.empty()) {
        error = "--device names one line; a wall's boards are pseudo-terminals of their own";
        return false;
    }
    if (options.wall.Boards() > 1 && options.view == View::Terminal) {
        error = "--term draws one board; a wall is drawn in a window or not at all";
        return false;
    }
    if (!options.linkPath.empty() && !options.devicePath.empty()) {
        error = "--link names the pseudo-terminal; it cannot go with --device";
        return false;
    }
    return true;
}

}  // namespace

// Pass freshly constructed options: those missing from the line are not reset, so old values would
// survive. Any outcome but Wrong goes on to TakeValues.
bool ParseSimOptions(const QStringList& arguments, SimOptions& options, std::string& error) {
    SimCommandLine line;
    if (line.Parse(arguments) == SimCommandLine::Outcome::Wrong) {
        error = line.parser.errorText().toStdString();
        return false;
    }
    return TakeValues(line.parser, options, error);
}

std::optional<int> ReadSimOptions(const QStringList& arguments, SimOptions& options) {
    SimCommandLine line;
    // When Read already yields an exit status, it is returned before any value is taken, so
    // options stays untouched.
    if (const auto ended = line.Read(arguments)) return ended;
    std::string error;
    // A mistake found in the values goes through Refuse, whose result becomes the exit status; an
    // empty result is left to mean that the simulator should run.
    if (!TakeValues(line.parser, options, error)) return line.Refuse(QString::fromStdString(error));
    return std::nullopt;
}

}  // namespace tvksim
