#pragma once

// tvkeditor --convert IN -o OUT: a picture file to a PNG image or an image to a picture file,
// chosen by OUT's extension (.tvk, or .png), without a window.

#include <QString>

#include "tvk/program.h"

namespace tvkeditor {

// The exit statuses of a conversion, as tvkeditor(1) gives them.
using tvk::ExitDone;
using tvk::ExitFailed;
using tvk::ExitUsage;

// Converts `input` to `output` (which must end in .tvk or .png), printing a failure on standard
// error; returns the exit status. Needs a QCoreApplication.
int RunConversion(const QString& input, const QString& output);

// Converts `input` to `output`. Returns an empty string when done, otherwise why not; a failed
// conversion leaves `output` as it was.
QString Convert(const QString& input, const QString& output);

}  // namespace tvkeditor
