// frame_strip: draws frames of a show, one under another, as the web console draws its board
// (round lights, lit orange on dark), into a PNG picture; for documentation.
//
//   frame_strip SHOW.json OUTPUT.png [--from N] [--count N] [--columns FIRST:COUNT]
//
// The show plays once from its first item, a line frame time a frame; frames N (from 0) to
// N + COUNT - 1 are drawn (all of them by default), cut to the board's columns given.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvk/program.h"
#include "tvk/whole_number.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"

namespace {

// web/board.js's colours.
const QColor Lit(0xff, 0x6a, 0x2a);
const QColor Dark(0x3a, 0x22, 0x18);
const QColor Background(0x12, 0x0b, 0x08);
constexpr int Cell = 8;  // pixels a light

int Usage() {
    std::fprintf(stderr,
                 "usage: frame_strip SHOW.json OUTPUT.png [--from N] [--count N] "
                 "[--columns FIRST:COUNT]\n");
    return tvk::ExitUsage;
}

// Each frame takes DisplayRows + 1 cells of height, the extra one being the gap below it, and the
// last gap is cut off. With 8 rows, three frames would need 3 * 9 * 8 - 8 = 208 pixels. The caller
// must keep firstColumn + columns within FrameColumns.
QImage Strip(const std::vector<tvk::DisplayFrame>& frames, int firstColumn, int columns) {
    const int height = static_cast<int>(frames.size()) * (tvk::DisplayRows + 1) * Cell - Cell;
    QImage image(columns * Cell, std::max(height, Cell), QImage::Format_RGB32);
    image.fill(Background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // 3.2 pixels, so a light is 6.4 wide in its cell of 8 and neighbours stay 1.6 apart.
    const double radius = Cell * 0.4;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        const int top = static_cast<int>(f) * (tvk::DisplayRows + 1) * Cell;
        for (int x = 0; x < columns; ++x) {
            const tvk::ColumnByte column = frames[f][static_cast<std::size_t>(firstColumn + x)];
            for (int row = 0; row < tvk::DisplayRows; ++row) {
                painter.setBrush(tvk::IsLit(column, row) ? Lit : Dark);
                painter.drawEllipse(QPointF((x + 0.5) * Cell, top + (row + 0.5) * Cell), radius,
                                    radius);
            }
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    long long from = 0;
    // A ceiling for when --count is absent; a shorter show ends the loop below by finishing.
    long long count = 100'000;
    long long firstColumn = 0;
    long long columns = tvk::FrameColumns;
    constexpr long long Most = std::numeric_limits<int>::max();
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return Usage();
        const std::string_view option = argv[i];
        const std::string_view value = argv[i + 1];
        // Stays empty for an unknown option as well as for a bad value, so the one check at the
        // end of the loop body refuses both.
        std::optional<long long> first;
        std::optional<long long> second;
        if (option == "--from") {
            first = tvk::ParseWhole(value, 0, Most);
            from = first.value_or(0);
        } else if (option == "--count") {
            first = tvk::ParseWhole(value, 1, Most);
            count = first.value_or(0);
        } else if (option == "--columns" && value.find(':') != std::string_view::npos) {
            // "20:60" gives first column 20 and 60 columns, that is columns 20 to 79.
            const auto colon = value.find(':');
            first = tvk::ParseWhole(value.substr(0, colon), 0, tvk::FrameColumns - 1);
            second = tvk::ParseWhole(value.substr(colon + 1), 1, tvk::FrameColumns);
            if (!second) return Usage();
            firstColumn = first.value_or(0);
            columns = *second;
        }
        if (!first) return Usage();
    }
    // Each half can be in range while the sum is not: of 180 columns, 170:10 just fits and 170:20
    // is refused.
    if (firstColumn + columns > tvk::FrameColumns) return Usage();

    tvk::show::ShowLoad loaded = tvk::show::LoadShowFile(argv[1]);
    if (!loaded) {
        std::fprintf(stderr, "frame_strip: %s\n", loaded.Message().c_str());
        return tvk::ExitUsage;
    }
    tvk::show::ShowEngine engine(std::move(*loaded));
    // Without this a looping show would not finish, and the loop below would run to its full
    // count.
    engine.SetLooping(false);
    std::vector<tvk::DisplayFrame> frames;
    // Show time is counted up from zero, not read from a clock, so the frames do not depend on how
    // fast they are drawn.
    tvk::show::TimePoint now{};
    // Frames before `from` are played and dropped, because the engine reaches a frame only by
    // stepping through the earlier ones. With from 5 and count 2 it plays frames 0 to 6 and keeps
    // 5 and 6.
    for (long long i = 0; i < from + count; ++i, now += tvk::show::LineFrameTime) {
        const tvk::DisplayFrame frame = engine.NextFrame(now);
        // Asked after NextFrame, so the frame returned as the show finishes is left out.
        if (engine.Finished()) break;
        if (i >= from) frames.push_back(frame);
    }
    // As the count is at least 1, no frames means the show ended before frame `from`.
    if (frames.empty()) {
        std::fprintf(stderr, "frame_strip: the show has no frame %lld\n", from);
        return tvk::ExitFailed;
    }
    if (!Strip(frames, static_cast<int>(firstColumn), static_cast<int>(columns))
             .save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "frame_strip: cannot write %s\n", argv[2]);
        return tvk::ExitFailed;
    }
    return tvk::ExitDone;
}
