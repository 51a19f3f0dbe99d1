// frame_strip as the documentation's script runs it: the lights it draws are the engine's frames.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <vector>

#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"
#include "tvktest/child_process.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;

// The side in pixels of the square that one light takes in the picture. Frames are stacked 9 cells
// apart, which leaves one cell of gap between them.
constexpr int Cell = 8;

TEST(FrameStrip, DrawsTheShowsFramesLightForLight) {
    tvktest::TempDir dir;
    // Three columns wiped in over 4 frames, standing 1, closing out over 2.
    const auto show = dir.Write("show.json", R"({"items": [{"data": "/4H/", "align": "center",
        "in": "wipe", "in-seconds": 0.5, "seconds": 0.125, "out": "close", "out-seconds": 0.25}]})");
    const auto png = dir / "strip.png";
    // Frames are counted from 0, so "--from 1" leaves out the first one, and "80:20" takes 20
    // columns starting at column 80. The expectations below repeat both choices.
    tvktest::ChildProcess strip(
        {FRAME_STRIP_PATH, show.string(), png.string(), "--from", "1", "--columns", "80:20"});
    ASSERT_EQ(strip.RunToEnd(30s), 0) << strip.Errors();

    const auto loaded = tvk::show::LoadShowFile(show);
    ASSERT_TRUE(loaded) << loaded.Message();
    tvk::show::ShowEngine engine(*loaded);
    // The loop below ends only when the engine reports that it has finished, so the show must not
    // start over.
    engine.SetLooping(false);
    std::vector<tvk::DisplayFrame> frames;
    for (tvk::show::TimePoint now{}; !engine.Finished(); now += tvk::show::LineFrameTime) {
        const auto frame = engine.NextFrame(now);
        // Asked again after NextFrame, because that call may be the one that finishes the show;
        // its frame is then not part of the strip.
        if (!engine.Finished()) frames.push_back(frame);
    }
    // At 0.125 s a frame, 0.5 s in, 0.125 s standing and 0.25 s out make 4, 1 and 2 frames.
    ASSERT_EQ(frames.size(), 4u + 1 + 2);
    frames.erase(frames.begin());

    const QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 20 * Cell);
    // The last frame has no gap below it: 6 frames give 6 * 72 - 8 = 424 pixels.
    ASSERT_EQ(image.height(), static_cast<int>(frames.size()) * 9 * Cell - Cell);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (int x = 0; x < 20; ++x) {
            for (int row = 0; row < tvk::DisplayRows; ++row) {
                const int top = static_cast<int>(f) * 9 * Cell;
                // Samples the middle of the cell, away from its edges: frame 1, row 2 is read at y
                // = 72 + 16 + 4 = 92.
                const QColor light =
                    image.pixelColor(x * Cell + Cell / 2, top + row * Cell + Cell / 2);
                EXPECT_EQ(light.red() > 160,
                          tvk::IsLit(frames[f][static_cast<std::size_t>(80 + x)], row))
                    << "frame " << f << ", column " << 80 + x << ", row " << row;
            }
        }
    }
}

}  // namespace
