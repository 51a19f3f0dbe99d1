#pragma once

// What the ticker's window tells the user.

#include <QString>
#include <cstddef>

namespace tvkticker {

// The ticker's status line: what the line is doing, the picture loaded (its file name and
// columns; none when `pictureName` is empty), and where frames go.
enum class TickerRun { Stopped, Running, Paused };
QString TickerStatus(TickerRun run, const QString& pictureName, std::size_t columns,
                     const QString& portStatus);

// The ticker's box when Start could not open the port: its own first line, then the port as
// typed and why.
QString TickerPortFailedMessage(const QString& portName, const QString& reason);
// The ticker's refusals of a picture file; `name` is shown with the system's separators.
QString TickerCannotOpenFileMessage(const QString& name, const QString& why);
QString TickerFileTooLongMessage(const QString& name);
QString TickerOutOfMemoryMessage(const QString& name);
QString TickerCannotReadFileMessage(const QString& name);

}  // namespace tvkticker
