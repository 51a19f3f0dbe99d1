// Transitions as the engine plays them: every one of them over the same checks, the frames of
// the simple ones exactly, their length, and the same frames for the same show.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"
#include "tvkshow/transitions.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::ColumnByte;
using tvk::ColumnImage;
using tvk::DisplayFrame;
using tvk::show::Align;
using tvk::show::Item;
using tvk::show::Show;
using tvk::show::ShowEngine;
using tvk::show::Transition;
using tvktest::FakeLine;
using tvktest::FrameWith;

// Plays short shows through a ShowEngine and compares the frames it returns with frames worked out
// by hand. The first tests build an Item in code with PictureItem and run it through Played; the
// later ones start from JSON text and go through PlayedShow. Both turn looping off, so that the
// show ends, and both start a new FakeLine at the same moment, so that two runs can be compared
// frame by frame. The documentation test leaves the engine out and asks TransitionFrame for its
// steps directly.
constexpr int Width = 40;

// Every column lit somewhere and unlike its neighbours, every row lit somewhere.
ColumnImage Picture() {
    ColumnImage image(Width);
    for (int i = 0; i < Width; ++i) {
        // The OR with one row's bit keeps a column from being 0, whatever the XOR gives: a dark
        // column could hide a step that did nothing. With 40 columns each of the 8 rows gets this
        // bit 5 times. The cast keeps the low byte, since i * 29 goes up to 1131.
        image[static_cast<std::size_t>(i)] =
            static_cast<ColumnByte>((0x5A ^ (i * 29)) | tvk::RowBit(i % 8));
    }
    return image;
}

Transition Named(const std::string& name) {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. An
    // unknown name therefore fails the test but carries on with Transition::None instead of
    // reading an empty result.
    const auto transition = tvk::show::TransitionNamed(name);
    EXPECT_TRUE(transition) << name;
    return transition.value_or(Transition::None);
}

// The frames of a show of one item, from its first frame to its last.
std::vector<DisplayFrame> Played(const Item& item) {
    ShowEngine engine(Show{{item}}, tvktest::UtcTime);
    engine.SetLooping(false);
    // The count is a ceiling, not a length: with looping off, Play stops as soon as the engine is
    // finished.
    return FakeLine().Play(engine, 10'000);
}

// Leaves the transition times at Item's defaults, on which the 8 frames in AllTransitions and the
// "of 8" in ExactCases depend. The seed is fixed so that an item built a second time gives the
// same frames.
Item PictureItem(Transition in, Transition out, Align align = Align::Left) {
    Item item;
    item.image = Picture();
    item.align = align;
    item.duration = 1s;  // 8 frames
    item.in = in;
    item.out = out;
    item.seed = 7;
    return item;
}

// What the suite needs to cut a played show into coming in, holding and going out. A frame lasts
// 1/8 s, so one second is 8 frames.
struct TransitionCase {
    const char* name;
    int inFrames;  // at 1 s
    int outFrames;
};

// All of them, as the documentation lists them. Print takes no time coming in, and going out
// is one dark frame.
const TransitionCase AllTransitions[] = {
    {"print", 0, 1},
    {"scroll-left", 8, 8},
    {"scroll-right", 8, 8},
    {"scroll-up", 8, 8},
    {"scroll-down", 8, 8},
    {"scroll-up-left", 8, 8},
    {"scroll-up-right", 8, 8},
    {"scroll-down-left", 8, 8},
    {"scroll-down-right", 8, 8},
    {"wipe", 8, 8},
    {"wipe-cursor", 8, 8},
    {"open", 8, 8},
    {"open-cursor", 8, 8},
    {"close", 8, 8},
    {"close-cursor", 8, 8},
    {"scan-horizontal", 8, 8},
    {"scan-horizontal-x", 8, 8},
    {"scan-vertical", 8, 8},
    {"scan-vertical-x", 8, 8},
    {"slice", 8, 8},
    {"mesh", 8, 8},
    {"dissolve", 8, 8},
    {"blinds", 8, 8},
    {"random", 8, 8},
    {"grow-up", 8, 8},
    {"grow-down", 8, 8},
    {"fade", 8, 8},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransitionCase. Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* out) {
    *out << c.name;
}

TEST(TransitionNames, AreTheDocumentedOnesInTheirOrder) {
    const auto all = tvk::show::Transitions();
    // Fatal on purpose: the loop below indexes both lists with the same i.
    ASSERT_EQ(all.size(), std::size(AllTransitions));
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(tvk::show::TransitionName(all[i]), AllTransitions[i].name);
        EXPECT_EQ(tvk::show::TransitionNamed(AllTransitions[i].name), all[i]);
    }
    // "none" can be looked up by name although it is not in the list above. Names are
    // case-sensitive, and an empty one finds nothing.
    EXPECT_EQ(tvk::show::TransitionNamed("none"), Transition::None);
    EXPECT_FALSE(tvk::show::TransitionNamed("Wipe"));
    EXPECT_FALSE(tvk::show::TransitionNamed(""));
}

class EveryTransition : public testing::TestWithParam<TransitionCase> {};

TEST_P(EveryTransition, ComesFromDarkToThePictureAndGoesBackToDark) {
    const TransitionCase c = GetParam();
    const Transition transition = Named(c.name);
    // The place of a 40-column picture on 180 columns: (180 - 40) / 2 = 70 when centred, 180 - 40
    // = 140 at the right.
    for (const auto& [align, column] :
         {std::pair{Align::Left, 0}, std::pair{Align::Center, 70}, std::pair{Align::Right, 140}}) {
        SCOPED_TRACE(column);
        const auto frames = Played(PictureItem(transition, transition, align));
        const DisplayFrame picture = FrameWith(Picture(), column);
        // Must hold before the frames are cut up below, or the iterators would run past the end. A
        // wipe gives 8 + 8 + 8 = 24 frames, print 0 + 8 + 1 = 9.
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.inFrames + 8 + c.outFrames));
        const auto in = std::vector(frames.begin(), frames.begin() + c.inFrames);
        const auto hold = std::vector(frames.begin() + c.inFrames, frames.end() - c.outFrames);
        const auto out = std::vector(frames.end() - c.outFrames, frames.end());

        // Print has no frames coming in, so front() and back() would have nothing to refer to.
        if (!in.empty()) {
            EXPECT_NE(in.front(), picture) << "already there at the first frame";
            EXPECT_EQ(in.back(), picture) << "not exactly the picture at the last frame";
        }
        EXPECT_EQ(hold, std::vector(8, picture));
        EXPECT_EQ(out.back(), DisplayFrame{}) << "not dark at the end";
        for (const auto* part : {&in, &out}) {
            // Two equal frames in a row would be a step that nobody sees.
            for (std::size_t i = 1; i < part->size(); ++i) {
                EXPECT_NE((*part)[i], (*part)[i - 1]) << "frames " << i - 1 << " and " << i;
            }
        }
        // Going out is coming in backwards.
        if (c.inFrames == c.outFrames) {
            // The first frame out is already one step short of the picture, while the last frame
            // in is the whole picture, hence the - 2: with 8 frames, out[0] equals in[6] and
            // out[6] equals in[0]. The last frame out is dark and has no partner, because the dark
            // before the first step in is not a frame.
            for (std::size_t i = 0; i + 1 < out.size(); ++i) {
                EXPECT_EQ(out[i], in[in.size() - 2 - i]) << "out frame " << i;
            }
        }
        // Only the item's place changes.
        for (const DisplayFrame& frame : frames) {
            for (int x = 0; x < tvk::FrameColumns; ++x) {
                if (x < column || x >= column + Width) {
                    ASSERT_EQ(frame[static_cast<std::size_t>(x)], 0) << "column " << x;
                }
            }
        }
        // A new engine and an equal item must repeat the run exactly, including transitions that
        // depend on the seed.
        EXPECT_EQ(Played(PictureItem(transition, transition, align)), frames);
    }
}

// A few letters' worth of lit columns, the picture above, in the middle of a board-wide picture.
ColumnImage WidePicture() {
    ColumnImage image(tvk::FrameColumns);
    std::ranges::copy(Picture(), image.begin() + 70);
    return image;
}

// The steps have to be shared out over the lit columns 70 to 109, not over the whole image. A wipe
// spread over all 180 columns would move 22.5 a step, reach only column 67 or so after three
// steps, and so show nothing new until the fourth.
TEST_P(EveryTransition, ShowsEveryStepOverTheLitColumnsOfAWidePicture) {
    const TransitionCase c = GetParam();
    Item item = PictureItem(Named(c.name), Named(c.name));
    item.image = WidePicture();
    const auto frames = Played(item);
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.inFrames + 8 + c.outFrames));
    DisplayFrame before{};  // dark before the first frame
    for (int i = 0; i < c.inFrames; ++i) {
        EXPECT_NE(frames[static_cast<std::size_t>(i)], before) << "step " << i + 1 << " not seen";
        before = frames[static_cast<std::size_t>(i)];
    }
    // The first held frame. For print this is frame 0, so the picture must be there at once.
    EXPECT_EQ(frames[static_cast<std::size_t>(c.inFrames)], FrameWith(WidePicture(), 0));
    for (const DisplayFrame& frame : frames) {
        for (int x = 0; x < tvk::FrameColumns; ++x) {
            if (x < 70 || x >= 70 + Width) {
                ASSERT_EQ(frame[static_cast<std::size_t>(x)], 0) << "column " << x;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, EveryTransition, testing::ValuesIn(AllTransitions),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so "scroll-left" becomes "scroll_left".
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

// The picture with only the columns or lights `shown` keeps, at the left of the board.
DisplayFrame Kept(std::function<ColumnByte(int, ColumnByte)> shown, bool inverted = false) {
    ColumnImage image = Picture();
    for (int i = 0; i < Width; ++i) {
        auto& column = image[static_cast<std::size_t>(i)];
        // Inverted before `shown` cuts it down, so that the columns not yet reached stay 0 rather
        // than turning to 0xFF.
        if (inverted) column = static_cast<ColumnByte>(~column);
        column = shown(i, column);
    }
    return FrameWith(image, 0);
}

struct ExactCase {
    const char* name;
    int frame;  // of 8, from 1
    bool invert;
    DisplayFrame expected;
};

// The bounds follow from frame / 8 of the 40 columns or 8 rows: a wipe at frame 3 has reached 40 *
// 3 / 8 = 15 columns, blinds show 3 columns of each group of 8, and grow-up at frame 2 shows two
// rows, 0x03. Mesh at frame 7 is one step from done, so even and odd columns are each still one
// row off, in opposite directions.
const ExactCase ExactCases[] = {
    {"wipe", 3, false, Kept([](int i, ColumnByte c) { return i < 15 ? c : 0; })},
    {"wipe", 3, true, Kept([](int i, ColumnByte c) { return i < 15 ? c : 0; }, true)},
    {"wipe-cursor", 3, false, Kept([](int i, ColumnByte c) {
         // The cursor is a fully lit column just ahead of the 15 already wiped in.
         return i < 15 ? c : i == 15 ? ColumnByte{0xFF} : 0;
     })},
    // At half time the middle half of the columns, or both outer quarters.
    {"open", 4, false, Kept([](int i, ColumnByte c) { return i >= 10 && i < 30 ? c : 0; })},
    {"close", 4, false, Kept([](int i, ColumnByte c) { return i < 10 || i >= 30 ? c : 0; })},
    {"blinds", 3, false, Kept([](int i, ColumnByte c) { return i % 8 < 3 ? c : 0; })},
    {"grow-up", 2, false, Kept([](int, ColumnByte c) { return ColumnByte(c & 0x03); })},
    {"grow-down", 2, false, Kept([](int, ColumnByte c) { return ColumnByte(c & 0xC0); })},
    // From below: the picture's top row in the bottom row of the board.
    {"scroll-down", 1, false, Kept([](int, ColumnByte c) { return ColumnByte(c >> 7); })},
    {"scroll-up", 1, false, Kept([](int, ColumnByte c) { return ColumnByte(c << 7); })},
    {"scroll-left", 4, false, Kept([](int i, ColumnByte) {
         return i < 20 ? Picture()[static_cast<std::size_t>(i + 20)] : 0;
     })},
    {"mesh", 7, false,
     Kept([](int i, ColumnByte c) { return ColumnByte(i % 2 == 0 ? c << 1 : c >> 1); })},
    {"scan-vertical", 1, false, Kept([](int, ColumnByte c) { return ColumnByte(c & 0x80); })},
    {"scan-vertical-x", 2, false, Kept([](int, ColumnByte c) { return ColumnByte(c & 0x01); })},
};

TEST(ExactFrames, OfTheSimpleTransitions) {
    for (const ExactCase& c : ExactCases) {
        SCOPED_TRACE(std::string(c.name) + " at frame " + std::to_string(c.frame));
        Item item = PictureItem(Named(c.name), Transition::None);
        item.invert = c.invert;
        const auto frames = Played(item);
        ASSERT_GE(frames.size(), static_cast<std::size_t>(c.frame));
        // Cases count frames from 1, the vector from 0.
        EXPECT_EQ(frames[static_cast<std::size_t>(c.frame - 1)], c.expected);
    }
}

TEST(Invert, SwapsLitAndDarkInTheItemsColumnsOnly) {
    Item item = PictureItem(Transition::Print, Transition::None, Align::Center);
    item.invert = true;
    ColumnImage inverted = Picture();
    for (ColumnByte& column : inverted) column = static_cast<ColumnByte>(~column);
    // Print adds no frames coming in and None adds none going out, which leaves the 8 held frames
    // alone.
    EXPECT_EQ(Played(item), std::vector(8, FrameWith(inverted, 70)));
}

// Shows read from JSON, as tvkplay and the agent read them.
std::vector<DisplayFrame> PlayedShow(const std::string& json) {
    const auto loaded = tvk::show::ParseShow(json, "show.json");
    EXPECT_TRUE(loaded) << loaded.Message();
    ShowEngine engine(*loaded, tvktest::UtcTime);
    engine.SetLooping(false);
    return FakeLine().Play(engine, 10'000);
}

TEST(TransitionSeconds, SetTheNumberOfFramesWithinOneFrame) {
    for (const char* name : {"wipe", "fade", "random"}) {
        for (const double seconds : {0.25, 0.3, 0.5, 1.0, 1.3, 2.5, 10.0}) {
            SCOPED_TRACE(std::string(name) + " for " + std::to_string(seconds) + " s");
            // "/4H/" is three columns, shown for one frame after coming in.
            const std::string item = R"("data": "/4H/", "seconds": 0.125, "in": ")" +
                                     std::string(name) + R"(", "in-seconds": )" +
                                     std::to_string(seconds);
            // Takes off the single held frame, 0.125 s at 8 frames a second, so that the
            // transition's frames remain.
            const double frames = PlayedShow(R"({"items": [{)" + item + "}]}").size() - 1.0;
            // A length that is not a whole number of frames may go either way here: 0.3 s is 2.4
            // frames, so 2 and 3 both pass. The next test pins down the rounding.
            EXPECT_NEAR(frames, seconds * 8, 1.0);
            const std::string leaving = R"("data": "/4H/", "seconds": 0.125, "out": ")" +
                                        std::string(name) + R"(", "out-seconds": )" +
                                        std::to_string(seconds);
            const double outFrames = PlayedShow(R"({"items": [{)" + leaving + "}]}").size() - 1.0;
            EXPECT_NEAR(outFrames, seconds * 8, 1.0);
        }
    }
}

TEST(TransitionSeconds, AreRoundedToTheNearestFrame) {
    // At 8 frames a second: 0.45 s is 3.6 frames, 0.7 s is 5.6, 0.33 s is 2.64.
    const std::pair<double, int> cases[] = {{0.45, 4}, {0.7, 6},  {0.33, 3},
                                            {0.3, 2},  {0.25, 2}, {1.45, 12}};
    for (const auto& [seconds, steps] : cases) {
        for (const char* side : {"in", "out"}) {
            SCOPED_TRACE(std::string(side) + " for " + std::to_string(seconds) + " s");
            const std::string item = R"("data": "/4H/", "seconds": 0.125, ")" + std::string(side) +
                                     R"(": "wipe", ")" + side + R"(-seconds": )" +
                                     std::to_string(seconds);
            // The steps and the one held frame. Cutting off instead of rounding would give 3 steps
            // for 0.45 s, not 4.
            EXPECT_EQ(PlayedShow(R"({"items": [{)" + item + "}]}").size(), steps + 1u);
        }
    }
}

TEST(TransitionSeeds, TheSameShowPlaysTheSameFramesEveryTime) {
    // Items alike but for their place in the show: each has a seed of its own.
    const std::string item = R"({"data": "/////////////////////w==", "in": "random", "out": )"
                             R"("dissolve", "seconds": 0.25})";
    const std::string show = R"({"items": [)" + item + ", " + item + "]}";
    const auto frames = PlayedShow(show);
    // Each item takes 8 frames in, 2 held (0.25 s) and 8 out, so the second one starts at frame
    // 18.
    ASSERT_EQ(frames.size(), 2u * (8 + 2 + 8));
    EXPECT_EQ(PlayedShow(show), frames);
    EXPECT_NE(std::vector(frames.begin(), frames.begin() + 18),
              std::vector(frames.begin() + 18, frames.end()));
}

// The strip docs/shows.md draws for `transition`: an arrow coming in over 6 steps, a frame a
// step, lit lights as "#".
std::string Strip(Transition transition) {
    constexpr const char* Arrow[] = {"....#...", "....##..", "#######.", "########",
                                     "#######.", "....##..", "....#...", "#.#.#.#."};
    ColumnImage arrow(8);
    for (int row = 0; row < 8; ++row) {
        for (int x = 0; x < 8; ++x) {
            // The drawing goes row by row but an image is stored by column, so each "#" sets one
            // row's bit in the byte of its column.
            if (Arrow[row][x] == '#') arrow[static_cast<std::size_t>(x)] |= tvk::RowBit(row);
        }
    }
    const auto scene = tvk::show::SceneOf(arrow, 0, 1);
    std::string strip;
    // A line of text holds the same row of all six steps, so rows are the outer loop and the
    // frames are worked out again for each row. A line comes to 6 * 8 lights and 5 gaps of 3
    // spaces, 63 characters.
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        for (int step = 1; step <= 6; ++step) {
            const DisplayFrame frame = tvk::show::TransitionFrame(transition, scene, {step, 6});
            for (int x = 0; x < 8; ++x)
                strip += tvk::IsLit(frame[static_cast<std::size_t>(x)], row) ? '#' : '.';
            strip += step < 6 ? "   " : "\n";
        }
    }
    return strip;
}

TEST(TransitionDocumentation, DrawsEachTransitionAsItPlays) {
    const std::string docs = tvktest::TempDir::Read(TVK_DOCS_DIR "/shows.md");
    for (const Transition transition : tvk::show::Transitions()) {
        const std::string name(tvk::show::TransitionName(transition));
        const std::string strip = Strip(transition);
        // The closing backtick and the line break are part of the search, so that "wipe" does not
        // stop at the heading of "wipe-cursor".
        const auto heading = docs.find("#### `" + name + "`\n");
        const auto block = docs.find("```text\n", heading);
        // 8 is the length of the opening fence with its line break, so block + 8 is where the
        // strip begins.
        const auto end = docs.find("```\n", block + 8);
        ASSERT_NE(heading, std::string::npos) << "no heading for " << name;
        ASSERT_NE(end, std::string::npos) << "no strip for " << name;
        // On failure the message holds the heading and the strip in the document's own form, ready
        // to be copied there when a transition was changed on purpose.
        EXPECT_EQ(docs.substr(block + 8, end - block - 8), strip)
            << "#### `" << name << "`\n\n```text\n"
            << strip << "```\n";
    }
}

TEST(TransitionsAndEffects, AScrollInLeavesByItsOutAndABlinkComesInFirst) {
    const auto frames = PlayedShow(R"({"items": [
        {"data": "/4H/", "effect": "scroll-in", "speed": 10, "seconds": 0.25, "out": "grow-down",
         "out-seconds": 0.25},
        {"data": "/4H/", "effect": "blink", "period": 0.125, "seconds": 0.375, "in": "wipe",
         "in-seconds": 0.375}
    ]})");
    const ColumnImage picture = {0xFF, 0x81, 0xFF};
    std::vector<DisplayFrame> expected;
    // 180 / 10 = 18 cuts. The first has the picture at column 180, just off the board, so it is
    // dark; the last has it at column 10, and column 0 is the first held frame.
    for (int position = 0; position < 180; position += 10) {
        expected.push_back(FrameWith(picture, 180 - position));
    }
    expected.push_back(FrameWith(picture, 0));  // held for 0.25 s
    expected.push_back(FrameWith(picture, 0));
    expected.push_back(FrameWith({0xF0, 0x80, 0xF0}, 0));  // half the rows left
    expected.push_back(DisplayFrame{});
    // 0.375 s is 3 frames for 3 columns, one more each time. The blink starts after that, lit
    // first, and changes every frame: lit, dark, lit.
    for (const int columns : {1, 2, 3}) {
        expected.push_back(FrameWith(ColumnImage(picture.begin(), picture.begin() + columns), 0));
    }
    expected.push_back(FrameWith(picture, 0));
    expected.push_back(DisplayFrame{});
    expected.push_back(FrameWith(picture, 0));
    EXPECT_EQ(frames, expected);
}

}  // namespace
