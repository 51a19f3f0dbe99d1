// The editor's tools and undo steps, on the model the window edits through.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pixel_grid_model.h"

namespace {

using tvk::ColumnByte;
using tvk::ColumnImage;
using tvk::Tool;
using tvkeditor::PixelGridModel;

// There is one byte per column, so comparing these vectors checks the picture's width as well as
// its cells.
ColumnImage Bytes(const PixelGridModel& model) {
    const auto bytes = model.grid().SaveImage();
    return {bytes.begin(), bytes.end()};
}

// One tool run on one selection. Both pictures are given whole, so a tool that reaches past its
// selection fails the case: ShiftLeft on {1, 2, 3, 4} with first 2 and count 2 must give {1, 2, 4,
// 0}, leaving columns 0 and 1 alone.
struct ToolCase {
    const char* name;
    Tool tool;
    ColumnImage before;
    // Counted from zero; the selection runs from first to first + count - 1.
    int first;
    int count;
    ColumnImage after;
};

class Tools : public testing::TestWithParam<ToolCase> {};

// Row 0 is the top bit, 0x80, and row 7 is 0x01, which decides the vertical cases. ShiftUp turns
// 0x81 into 0x02 because the top cell drops out, while RollUp turns it into 0x03 because that cell
// comes back in at the bottom.
TEST_P(Tools, ChangeOnlyTheirColumnsAndUndoExactly) {
    const ToolCase& param = GetParam();
    PixelGridModel model;
    model.LoadImage(param.before);

    model.ApplyTool(param.tool, param.first, param.count);
    EXPECT_EQ(Bytes(model), param.after);
    EXPECT_TRUE(model.modified());

    // Loading counts as saved and the tool adds a single step, so one undo must bring back both
    // the bytes and the unmodified state.
    model.undoStack().undo();
    EXPECT_EQ(Bytes(model), param.before);
    EXPECT_FALSE(model.modified());

    model.undoStack().redo();
    EXPECT_EQ(Bytes(model), param.after);
}

// Pictures of four columns; the selection is the whole picture, its first or its last columns.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pictures, Tools,
    testing::Values(
        ToolCase{"ShiftLeft", Tool::ShiftLeft, {0x81, 0x42, 0x24, 0x18}, 0, 4, {0x42, 0x24, 0x18, 0}},
        ToolCase{"ShiftLeftAtTheEnd", Tool::ShiftLeft, {1, 2, 3, 4}, 2, 2, {1, 2, 4, 0}},
        ToolCase{"ShiftRight", Tool::ShiftRight, {1, 2, 3, 4}, 0, 4, {0, 1, 2, 3}},
        ToolCase{"ShiftRightAtTheStart", Tool::ShiftRight, {1, 2, 3, 4}, 0, 2, {0, 1, 3, 4}},
        ToolCase{"RollLeft", Tool::RollLeft, {1, 2, 3, 4}, 0, 4, {2, 3, 4, 1}},
        ToolCase{"RollLeftAtTheEnd", Tool::RollLeft, {1, 2, 3, 4}, 1, 3, {1, 3, 4, 2}},
        ToolCase{"RollRight", Tool::RollRight, {1, 2, 3, 4}, 0, 4, {4, 1, 2, 3}},
        ToolCase{"RollRightAtTheStart", Tool::RollRight, {1, 2, 3, 4}, 0, 3, {3, 1, 2, 4}},
        ToolCase{"ShiftUp", Tool::ShiftUp, {0x81, 0xFF, 0x01, 0x80}, 0, 4, {0x02, 0xFE, 0x02, 0}},
        ToolCase{"ShiftDown", Tool::ShiftDown, {0x81, 0xFF, 0x01, 0x80}, 0, 4, {0x40, 0x7F, 0, 0x40}},
        ToolCase{"RollUp", Tool::RollUp, {0x81, 0x40, 0x01, 0x80}, 0, 4, {0x03, 0x80, 0x02, 0x01}},
        ToolCase{"RollDownAtTheEnd", Tool::RollDown, {0x81, 0x40, 1, 0x80}, 3, 1, {0x81, 0x40, 1, 0x40}},
        ToolCase{"Invert", Tool::Invert, {0x00, 0xFF, 0x0F, 0x81}, 0, 4, {0xFF, 0x00, 0xF0, 0x7E}},
        ToolCase{"InvertTheMiddle", Tool::Invert, {0, 0, 0, 0}, 1, 2, {0, 0xFF, 0xFF, 0}},
        ToolCase{"MirrorHorizontally", Tool::MirrorHorizontally, {1, 2, 3, 4}, 0, 4, {4, 3, 2, 1}},
        ToolCase{"MirrorTheEnd", Tool::MirrorHorizontally, {1, 2, 3, 4}, 1, 3, {1, 4, 3, 2}},
        ToolCase{"MirrorVertically", Tool::MirrorVertically, {0x80, 1, 0xC0, 0x5A}, 0, 4, {1, 0x80, 3, 0x5A}},
        ToolCase{"ClearTheStart", Tool::Clear, {1, 2, 3, 4}, 0, 2, {0, 0, 3, 4}},
        ToolCase{"ClearAll", Tool::Clear, {0xFF, 2, 3, 4}, 0, 4, {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST(Tools, OutsideThePictureChangeNothing) {
    // With columns 0 to 2, the four selections start before the picture, run one column past its
    // end, are empty, and start just behind the last column. The first two overlap real columns,
    // so this also shows that a selection is refused whole and not clipped to fit. Invert suits
    // the check because it changes whatever column it touches.
    PixelGridModel model;
    model.LoadImage({1, 2, 3});
    for (auto [first, count] : {std::pair{-1, 2}, {2, 2}, {0, 0}, {3, 1}}) {
        model.ApplyTool(Tool::Invert, first, count);
    }
    EXPECT_EQ(Bytes(model), (ColumnImage{1, 2, 3}));
    // The four calls share one model, so a step pushed by one of them would still be counted here.
    EXPECT_EQ(model.undoStack().count(), 0);
}

// The change is a function so that a case can make several calls, as Stroke does, and still be
// held to a single undo step.
struct ChangeCase {
    const char* name;
    std::function<void(PixelGridModel&)> change;
    ColumnImage after;  // from the picture {0x80, 0x01, 0x18}
};

class EveryChange : public testing::TestWithParam<ChangeCase> {};

// Takes a change through do, undo and redo, checking bytes, width and the modified state. A new
// case must really alter the picture {0x80, 0x01, 0x18}, otherwise the checks for a modified model
// and for one step fail.
TEST_P(EveryChange, IsOneUndoStepBackToTheExactBytesAndTheSavedMark) {
    const ColumnImage saved{0x80, 0x01, 0x18};
    PixelGridModel model;
    model.LoadImage(saved);
    EXPECT_FALSE(model.modified());

    GetParam().change(model);
    // Stops here if the change itself went wrong, since the undo and redo results would then say
    // nothing.
    ASSERT_EQ(Bytes(model), GetParam().after);
    EXPECT_TRUE(model.modified());
    EXPECT_EQ(model.undoStack().count(), 1);

    model.undoStack().undo();
    EXPECT_EQ(Bytes(model), saved);
    // Matters for the cases that change the width: Narrower goes from three columns to one and
    // must come back to three.
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_FALSE(model.modified());

    model.undoStack().redo();
    EXPECT_EQ(Bytes(model), GetParam().after);
    EXPECT_EQ(model.columnCount(), static_cast<int>(GetParam().after.size()));
    EXPECT_TRUE(model.modified());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, EveryChange,
    testing::Values(
        ChangeCase{"Toggle", [](PixelGridModel& m) { m.ToggleCell(1, 0); }, {0x80, 0x81, 0x18}},
        ChangeCase{"Stroke",
                   [](PixelGridModel& m) {
                       // Row 7 is bit 0x01, so column 0 goes from 0x80 to 0x81. Column 1 already
                       // has that bit and stays 0x01, and row 0 of column 2 turns 0x18 into 0x98.
                       // A stroke sets cells to one state and does not flip them, so passing over
                       // a lit cell leaves it lit.
                       m.ToggleCell(0, 7);  // lights it, so the stroke lights what it passes
                       m.ContinueStroke(1, 7);
                       m.ContinueStroke(2, 0);
                       m.ContinueStroke(0, 0);  // lit already
                       m.EndStroke();
                   },
                   {0x81, 0x01, 0x98}},
        ChangeCase{"Tool",
                   [](PixelGridModel& m) { m.ApplyTool(Tool::ShiftLeft, 0, 3); },
                   {0x01, 0x18, 0x00}},
        ChangeCase{"Narrower", [](PixelGridModel& m) { m.SetColumnCount(1); }, {0x80}},
        ChangeCase{
            "Wider", [](PixelGridModel& m) { m.SetColumnCount(5); }, {0x80, 0x01, 0x18, 0, 0}},
        ChangeCase{"InsertColumns",
                   [](PixelGridModel& m) {
                       // Removes nothing and puts the two columns in front of column 1.
                       m.Splice(1, 0, ColumnImage{7, 8}, QString());
                   },
                   {0x80, 7, 8, 0x01, 0x18}},
        ChangeCase{
            "DeleteColumns", [](PixelGridModel& m) { m.Splice(0, 2, {}, QString()); }, {0x18}},
        ChangeCase{"ReplaceColumns",
                   [](PixelGridModel& m) {
                       // Removes column 2, the 0x18, and puts three columns in its place, so the
                       // width becomes 3 - 1 + 3 = 5.
                       m.Splice(2, 1, ColumnImage{1, 2, 3}, QString());
                   },
                   {0x80, 0x01, 1, 2, 3}}),
    [](const auto& info) { return info.param.name; });

TEST(Undo, BackToTheSavedStepClearsTheMarkAndPastItSetsIt) {
    PixelGridModel model;
    model.LoadImage({0, 0});
    model.ToggleCell(0, 0);
    // The saved state now lies between two steps. The next toggle has to be a step of its own,
    // because merging it into the saved one would leave no way to undo back to this state.
    model.MarkSaved();
    model.ToggleCell(1, 1);
    EXPECT_TRUE(model.modified());

    model.undoStack().undo();
    EXPECT_FALSE(model.modified());
    model.undoStack().undo();
    // The picture is again as it was loaded, yet it counts as modified: the state is measured from
    // the last save, not from the loaded bytes.
    EXPECT_TRUE(model.modified());
    EXPECT_EQ(Bytes(model), (ColumnImage{0, 0}));
    model.undoStack().redo();
    EXPECT_FALSE(model.modified());
}

TEST(Undo, OpeningAPictureForgetsTheStepsAndCountsAsSaved) {
    PixelGridModel model;
    model.ToggleCell(0, 0);
    // The toggle before this left a step that belongs to the old picture, so loading has to drop
    // it along with the old columns.
    model.LoadImage({5});
    EXPECT_FALSE(model.modified());
    EXPECT_FALSE(model.undoStack().canUndo());
}

TEST(Undo, RefusedChangesAreNoSteps) {
    PixelGridModel model;
    model.LoadImage({1, 2});
    // Columns 1 and 2 are asked for, but the picture ends at column 1.
    EXPECT_FALSE(model.Splice(1, 2, {}, QString()));
    EXPECT_FALSE(model.Splice(0, 2, {}, QString()));  // nothing would be left
    // The sum is taken in 64 bits, so going one over the limit cannot overflow.
    EXPECT_FALSE(model.SetColumnCount(tvk::PixelGrid::MaxColumns + std::int64_t{1}));
    model.ContinueStroke(0, 0);  // no stroke started
    EXPECT_EQ(Bytes(model), (ColumnImage{1, 2}));
    EXPECT_EQ(model.undoStack().count(), 0);
}

// The strokes overlap in column 1: the first lights its top cell and the second darkens it.
// Undoing the second must therefore bring back what the first left, {0x80, 0x80, 0x80}, and not
// the loaded picture.
TEST(Undo, TwoStrokesAreTwoSteps) {
    PixelGridModel model;
    model.LoadImage({0, 0, 0x80});
    model.ToggleCell(0, 0);
    model.ContinueStroke(1, 0);
    // Closes the first undo step; what follows must not be merged into it.
    model.EndStroke();
    model.ToggleCell(2, 0);      // darkens, so this stroke darkens
    model.ContinueStroke(1, 0);  // what the first stroke lit
    model.EndStroke();
    EXPECT_EQ(Bytes(model), (ColumnImage{0x80, 0x00, 0x00}));

    model.undoStack().undo();
    EXPECT_EQ(Bytes(model), (ColumnImage{0x80, 0x80, 0x80}));
    model.undoStack().undo();
    EXPECT_EQ(Bytes(model), (ColumnImage{0, 0, 0x80}));
}

}  // namespace
