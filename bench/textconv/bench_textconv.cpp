// Times the command-line converter on 10 MB texts and measures its peak memory (goal: under
// 0.15 s and 20 MB each), times the steps of the conversion in this process, and sets the
// converter's whole-process time on a 10 MB and a 100 MB text against the minimal streaming
// converter's (goal: at most 1.6 and 1.2 times), and prints the figures.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "text_conversion.h"
#include "tvk/files.h"
#include "tvkgui/encoding.h"
#include "tvkgui/save_file.h"

namespace {

// Mebibytes, so 10,485,760 bytes. MakeText takes this as a UTF-8 length, while the Windows-1251
// input uses it as a count of characters.
constexpr qsizetype TextBytes = 10 * 1024 * 1024;
constexpr int Runs = 3;

// Lines of about 60 characters, Russian and Latin mixed; every `oddEvery`-th line carries an
// emoji, which Windows-1251 lacks (0 for none).
QString MakeText(qsizetype utf8Bytes, int oddEvery) {
    const QString words[] = {QStringLiteral("Бегущая"),  QStringLiteral("строка"),
                             QStringLiteral("Tarvik"),   QStringLiteral("текст"),
                             QStringLiteral("display"),  QStringLiteral("ёлка"),
                             QStringLiteral("12:34.56"), QStringLiteral("«кавычки»")};
    QString text;
    qsizetype bytes = 0;
    // Stops after the line that reaches the target, so the text ends with a whole line and may run
    // over by less than one line. A target of zero gives an empty text.
    for (int line = 0; bytes < utf8Bytes; ++line) {
        QString row;
        for (int word = 0; row.size() < 60; ++word) {
            row += words[(line * 7 + word * 3) % std::size(words)];
            row += u' ';
        }
        if (oddEvery > 0 && line % oddEvery == 0) row += QString::fromUtf8("😀");
        row += u'\n';
        // QString counts UTF-16 units, whereas a Cyrillic letter takes two bytes in UTF-8, so the
        // size has to come from the encoded row.
        bytes += row.toUtf8().size();
        text += row;
    }
    return text;
}

// The file is closed as this returns, which puts the buffered bytes in place before a converter is
// started on them.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Measured {
    double seconds = 1e9;  // wall time of the whole process
    long peakKiB = 0;      // its largest resident set
};

constexpr const char* MeasureMode = "--measure";

// In a process of its own, freshly started and small: a child started by a process inherits that
// process's peak memory, so this one starts tvktext and prints its time and peak.
int MeasureChild(char* argv[]) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return 1;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. A child ended by a signal has no exit status, so
    // it counts as a failure.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) return 1;
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);
    // The nanosecond part may be negative and still adds up: from 1.9 s to 2.1 s gives 1 - 0.8 =
    // 0.2 s.
    const double seconds = (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    std::printf("%d %.6f %ld\n", WEXITSTATUS(status), seconds, usage.ru_maxrss);
    return 0;
}

// One run of `program` in `folder`, measured; none when it failed.
std::optional<Measured> RunOnce(const QString& folder, const QStringList& arguments,
                                const QString& program = QStringLiteral(TVKTEXT_PROGRAM)) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QCoreApplication::applicationFilePath(),
                  QStringList{QString::fromLatin1(MeasureMode), program} + arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 3 || figures[0] != "0") return std::nullopt;
    return Measured{figures[1].toDouble(), figures[2].toLong()};
}

// The best time and the largest peak of a few runs.
std::optional<Measured> MeasureCommandLine(
    const QString& folder, const QStringList& arguments,
    const QString& program = QStringLiteral(TVKTEXT_PROGRAM)) {
    Measured best{1e9, 0};
    for (int run = 0; run < Runs; ++run) {
        const std::optional<Measured> one = RunOnce(folder, arguments, program);
        if (!one) return std::nullopt;
        best.seconds = std::min(best.seconds, one->seconds);
        best.peakKiB = std::max(best.peakKiB, one->peakKiB);
    }
    return best;
}

// Works as a lap timer: each call returns the time since the previous one and starts the next lap,
// so it must be called right after the step it measures.
double Seconds(QElapsedTimer& timer) {
    const double seconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return seconds;
}

// The steps the command line takes, timed one by one in this process.
void TimeSteps(const QString& folder, const QString& input) {
    // Loaded before the timer starts, so the table's cost is in none of the printed steps.
    tvk::GlyphTable table{};
    if (!tvk::LoadGlyphTable(table, (folder + QStringLiteral("/chartable.tvk")).toStdString())) {
        std::fprintf(stderr, "    steps: the glyph table cannot be loaded\n");
        return;
    }
    QElapsedTimer timer;
    timer.start();
    QFile file(folder + u'/' + input);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const double read = Seconds(timer);
    const QString text = tvkgui::DecodeTextFile(bytes);
    const double decode = Seconds(timer);
    const tvktext::TextPicture picture = tvktext::ConvertText(text, table);
    const double convert = Seconds(timer);
    tvkgui::SavePictureFile(folder + QStringLiteral("/steps.tvk"), picture.picture);
    const double save = Seconds(timer);
    std::printf(
        "    steps: read %.3f s, decode %.3f s, convert %.3f s, save %.3f s "
        "(%lld characters, %zu MB picture)\n",
        read, decode, convert, save, static_cast<long long>(text.size()),
        picture.picture.size() / (1024 * 1024));
}

// tvktext against the minimal streaming converter on the same UTF-8 text, both writing to
// /dev/null (the conversion alone) and to a file (tvktext's save syncs it to disk, the minimal
// one's does not). False when a run failed.
bool CompareWithMinimal(const QString& folder, const char* what, qsizetype bytes, double goal) {
    const QString name = QStringLiteral("ratio.txt");
    if (!WriteFile(folder + u'/' + name, MakeText(bytes, 0).toUtf8())) return false;
    const QString table = QStringLiteral("chartable.tvk");
    // Turn about, so that a busy moment of the machine falls on both alike.
    constexpr int Turns = 7;
    std::printf("  %s UTF-8 text, best of %d runs each, taken in turn:\n", what, Turns);
    for (const QString& output : {QStringLiteral("/dev/null"), QStringLiteral("out.tvk")}) {
        Measured converter{1e9, 0};
        Measured minimal{1e9, 0};
        for (int turn = 0; turn < Turns; ++turn) {
            const std::optional<Measured> one =
                RunOnce(folder, {name, QStringLiteral("-o"), output});
            const std::optional<Measured> other =
                RunOnce(folder, {table, name, output}, QStringLiteral(TVK_MINIMAL_CONVERTER));
            if (!one || !other) return false;
            converter = {std::min(converter.seconds, one->seconds),
                         std::max(converter.peakKiB, one->peakKiB)};
            minimal = {std::min(minimal.seconds, other->seconds),
                       std::max(minimal.peakKiB, other->peakKiB)};
        }
        const double ratio = converter.seconds / minimal.seconds;
        std::printf(
            "    to %-10s tvktext %.3f s, %.1f MB peak; minimal %.3f s, %.1f MB peak; "
            "%.2f times%s\n",
            output.toUtf8().constData(), converter.seconds, converter.peakKiB / 1024.0,
            minimal.seconds, minimal.peakKiB / 1024.0, ratio,
            output == u"/dev/null" && ratio > goal ? "  (over the goal)" : "");
    }
    QFile::remove(folder + u'/' + name);
    QFile::remove(folder + QStringLiteral("/out.tvk"));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 2 && std::string(argv[1]) == MeasureMode) return MeasureChild(argv + 2);
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() ||
        !QFile::copy(QStringLiteral(TVK_FONTS_DIR "/chartable.tvk"),
                     folder.filePath(QStringLiteral("chartable.tvk"))) ||
        !QFile::copy(QStringLiteral(TVK_TINY_BDF), folder.filePath(QStringLiteral("tiny.bdf")))) {
        std::fprintf(stderr, "cannot prepare a temporary folder\n");
        return 1;
    }

    const QString plain = MakeText(TextBytes, 0);
    const QString withEmoji = MakeText(TextBytes, 50);
    QStringEncoder cp1251("windows-1251");
    const struct {
        const char* what;
        const char* name;
        QByteArray bytes;
    } inputs[] = {
        {"UTF-8", "utf8.txt", plain.toUtf8()},
        {"Windows-1251", "cp1251.txt", cp1251.encode(MakeText(2 * TextBytes, 0).left(TextBytes))},
        {"UTF-8, an emoji every 50 lines", "emoji.txt", withEmoji.toUtf8()},
    };

    std::printf(
        "tvktext on 10 MB texts: wall time (best of %d runs) and peak resident memory (largest); "
        "goal under 0.15 s and 20 MB\n",
        Runs);
    for (const auto& input : inputs) {
        if (!WriteFile(folder.filePath(QString::fromLatin1(input.name)), input.bytes)) return 1;
        const QString name = QString::fromLatin1(input.name);
        const struct {
            const char* how;
            QStringList arguments;
        } ways[] = {
            {"INPUT -o out.tvk", {name, QStringLiteral("-o"), QStringLiteral("out.tvk")}},
            {"INPUT -o /dev/null", {name, QStringLiteral("-o"), QStringLiteral("/dev/null")}},
            {"--font tiny.bdf",
             {QStringLiteral("--font"), QStringLiteral("tiny.bdf"), name, QStringLiteral("-o"),
              QStringLiteral("out.tvk")}},
        };
        std::printf("  %s, %.1f MB\n", input.what, input.bytes.size() / 1048576.0);
        for (const auto& way : ways) {
            const std::optional<Measured> measured =
                MeasureCommandLine(folder.path(), way.arguments);
            if (!measured) {
                std::fprintf(stderr, "tvktext %s failed on %s\n", way.how, input.name);
                return 1;
            }
            std::printf("    %-20s %.3f s, %.1f MB peak%s\n", way.how, measured->seconds,
                        measured->peakKiB / 1024.0,
                        measured->seconds < 0.15 && measured->peakKiB < 20 * 1024
                            ? ""
                            : "  (over the goal)");
        }
        TimeSteps(folder.path(), QString::fromLatin1(input.name));
    }

    std::printf(
        "tvktext against the minimal streaming converter (read, decode, look up the glyph "
        "columns, write): whole-process wall time and peak memory; goal at most 1.6 times on "
        "10 MB and 1.2 times on 100 MB, writing to /dev/null\n");
    if (!CompareWithMinimal(folder.path(), "10 MB", TextBytes, 1.6) ||
        !CompareWithMinimal(folder.path(), "100 MB", 10 * TextBytes, 1.2)) {
        std::fprintf(stderr, "a run against the minimal converter failed\n");
        return 1;
    }
    return 0;
}
