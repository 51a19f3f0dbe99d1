/*
 * Implements the picture's changes as undo commands. Constructors only record what going back will
 * need, so they must run while the picture is still in its old state; the change itself happens in
 * redo, which QUndoStack calls when a command is pushed. Each command holds a reference to the
 * model, which must outlive it.
 */
#include "picture_edits.h"

#include <QCoreApplication>
#include <algorithm>
#include <optional>

namespace tvkeditor {

namespace {

using tvk::ColumnByte;
using tvk::ColumnImage;
using ColumnChange = PixelGridModel::ColumnChange;

// A span only views the columns, which later edits may overwrite, so the steps keep their own
// copy.
ColumnImage Copy(std::span<const ColumnByte> columns) {
    return ColumnImage(columns.begin(), columns.end());
}

// One drawing movement as a single undo step, holding at most one entry for each column however
// often that column was touched.
class Stroke : public QUndoCommand {
  public:
    Stroke(PixelGridModel& model, ColumnChange change, int stroke)
        : QUndoCommand(QCoreApplication::translate("tvkeditor", "Рисование")),
          model_(model),
          stroke_(stroke) {
        changes_.push_back(change);
    }

    // Qt offers two commands for merging only if their ids are equal and not -1. The other
    // commands here keep the default -1, which makes the cast in mergeWith valid; a new command
    // must not reuse 1.
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const Stroke*>(other);
        // A different stroke number refuses the merge, so the next stroke becomes its own undo
        // step.
        if (next->stroke_ != stroke_) return false;
        for (const ColumnChange& change : next->changes_) {
            auto same = std::find_if(changes_.begin(), changes_.end(), [&](const ColumnChange& c) {
                return c.column == change.column;
            });
            if (same == changes_.end()) {
                changes_.push_back(change);
            } else {
                // The entry keeps the column's state from before the stroke and takes just the
                // newest result. If column 5 becomes 3 and then 7, redo puts 7 and undo goes back
                // to what it was before the 3.
                same->after = change.after;
            }
        }
        return true;
    }
    // The flag picks the side: false puts the new columns, true the old ones.
    void redo() override { model_.PutColumns(changes_, false); }
    void undo() override { model_.PutColumns(changes_, true); }

  private:
    PixelGridModel& model_;
    std::vector<ColumnChange> changes_;
    int stroke_;
};

class ToolStep : public QUndoCommand {
  public:
    ToolStep(PixelGridModel& model, tvk::Tool tool, int first, int count)
        : QUndoCommand(QCoreApplication::translate("tvkeditor", "Инструмент")),
          model_(model),
          tool_(tool),
          first_(first),
          count_(count) {
        // A tool that another tool can reverse needs no copy of the columns.
        if (!tvk::UndoingTool(tool)) before_ = Copy(model.grid().Columns(first, count));
    }

    void redo() override { model_.PutTool(tool_, first_, count_); }
    void undo() override {
        if (const std::optional<tvk::Tool> back = tvk::UndoingTool(tool_)) {
            model_.PutTool(*back, first_, count_);
        } else {
            // Replaces the range with as many saved columns, so the picture's width stays the
            // same.
            model_.PutSplice(first_, count_, before_);
        }
    }

  private:
    PixelGridModel& model_;
    tvk::Tool tool_;
    int first_;
    int count_;
    ColumnImage before_;  // only for the tools that lose lights
};

// Replaces a run of columns with another, possibly of different length; undo is the same call with
// the two runs swapped. Taking 3 columns out at 10 and putting 5 in is undone by replacing those 5
// with the 3. Removing none is a plain insertion, and inserting none a plain deletion.
class Splice : public QUndoCommand {
  public:
    Splice(PixelGridModel& model, int at, int removed, std::span<const ColumnByte> inserted,
           const QString& name)
        : QUndoCommand(name),
          model_(model),
          at_(at),
          removed_(Copy(model.grid().Columns(at, removed))),
          inserted_(Copy(inserted)) {}

    void redo() override { model_.PutSplice(at_, static_cast<int>(removed_.size()), inserted_); }
    void undo() override { model_.PutSplice(at_, static_cast<int>(inserted_.size()), removed_); }

  private:
    PixelGridModel& model_;
    int at_;
    ColumnImage removed_;
    ColumnImage inserted_;
};

// Widening adds dark columns, so only narrowing keeps what it cut off.
class ColumnCount : public QUndoCommand {
  public:
    ColumnCount(PixelGridModel& model, int count)
        : QUndoCommand(QCoreApplication::translate("tvkeditor", "Количество столбцов")),
          model_(model),
          before_(model.grid().columns()),
          after_(count) {
        // Going from 100 columns to 60 saves the 40 columns from 60 on.
        if (after_ < before_) cutOff_ = Copy(model.grid().Columns(after_, before_ - after_));
    }

    void redo() override { model_.PutColumnCount(after_); }
    void undo() override {
        // Nothing was cut off, so the old count is enough to go back. Otherwise the saved columns
        // are put in at after_, the end of the narrowed picture: in the case of 100 to 60, 40
        // columns at 60.
        if (cutOff_.empty()) {
            model_.PutColumnCount(before_);
        } else {
            model_.PutSplice(after_, 0, cutOff_);
        }
    }

  private:
    PixelGridModel& model_;
    int before_;
    int after_;
    ColumnImage cutOff_;
};

}  // namespace

std::unique_ptr<QUndoCommand> StrokeEdit(PixelGridModel& model, ColumnChange change, int stroke) {
    return std::make_unique<Stroke>(model, change, stroke);
}

std::unique_ptr<QUndoCommand> ToolEdit(PixelGridModel& model, tvk::Tool tool, int first,
                                       int count) {
    return std::make_unique<ToolStep>(model, tool, first, count);
}

std::unique_ptr<QUndoCommand> SpliceEdit(PixelGridModel& model, int at, int removed,
                                         std::span<const ColumnByte> inserted,
                                         const QString& name) {
    return std::make_unique<Splice>(model, at, removed, inserted, name);
}

std::unique_ptr<QUndoCommand> ColumnCountEdit(PixelGridModel& model, int count) {
    return std::make_unique<ColumnCount>(model, count);
}

}  // namespace tvkeditor
