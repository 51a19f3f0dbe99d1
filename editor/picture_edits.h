#pragma once

// The undo steps of the picture. Each keeps only what it needs to go back: a stroke the columns
// it changed, a tool that loses nothing only its name and range, the other tools the columns
// they overwrote, a splice the columns it took out and put in.

#include <QUndoCommand>
#include <memory>
#include <span>
#include <vector>

#include "pixel_grid_model.h"

namespace tvkeditor {

// Merges with the next step of the same stroke.
std::unique_ptr<QUndoCommand> StrokeEdit(PixelGridModel& model, PixelGridModel::ColumnChange change,
                                         int stroke);
std::unique_ptr<QUndoCommand> ToolEdit(PixelGridModel& model, tvk::Tool tool, int first, int count);
std::unique_ptr<QUndoCommand> SpliceEdit(PixelGridModel& model, int at, int removed,
                                         std::span<const tvk::ColumnByte> inserted,
                                         const QString& name);
std::unique_ptr<QUndoCommand> ColumnCountEdit(PixelGridModel& model, int count);

}  // namespace tvkeditor
