// Times the command-line converter on 10 MB texts (goal: under 1 s each), and the steps of the
// conversion in this process, and prints the figures.

#include <algorithm>
#include <cstdio>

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
    for (int line = 0; bytes < utf8Bytes; ++line) {
        QString row;
        for (int word = 0; row.size() < 60; ++word) {
            row += words[(line * 7 + word * 3) % std::size(words)];
            row += u' ';
        }
        if (oddEvery > 0 && line % oddEvery == 0) row += QString::fromUtf8("😀");
        row += u'\n';
        bytes += row.toUtf8().size();
        text += row;
    }
    return text;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The best of a few runs of tvktext, in seconds; negative when a run failed.
double TimeCommandLine(const QString& folder, const QString& input) {
    double best = 1e9;
    for (int run = 0; run < Runs; ++run) {
        QProcess process;
        process.setWorkingDirectory(folder);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(TVKTEXT_PROGRAM),
                      {input, QStringLiteral("-o"), QStringLiteral("out.tvk")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) return -1;
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

double Seconds(QElapsedTimer& timer) {
    const double seconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return seconds;
}

// The steps the command line takes, timed one by one in this process.
void TimeSteps(const QString& folder, const QString& input) {
    tvk::GlyphTable table{};
    tvk::LoadGlyphTable(table, (folder + QStringLiteral("/chartable.tvk")).toStdString());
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

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid() || !QFile::copy(QStringLiteral(TVK_FONTS_DIR "/chartable.tvk"),
                                          folder.filePath(QStringLiteral("chartable.tvk")))) {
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

    std::printf("tvktext INPUT -o OUTPUT on 10 MB texts (best of %d runs; goal under 1 s)\n", Runs);
    for (const auto& input : inputs) {
        if (!WriteFile(folder.filePath(QString::fromLatin1(input.name)), input.bytes)) return 1;
        const double seconds = TimeCommandLine(folder.path(), QString::fromLatin1(input.name));
        if (seconds < 0) {
            std::fprintf(stderr, "tvktext failed on %s\n", input.name);
            return 1;
        }
        std::printf("  %-32s %5.1f MB: %.3f s\n", input.what, input.bytes.size() / 1048576.0,
                    seconds);
        TimeSteps(folder.path(), QString::fromLatin1(input.name));
    }
    return 0;
}
