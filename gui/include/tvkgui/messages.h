#pragma once

// The message boxes every window uses, and the texts the windows show in them. Every sentence a
// window tells the user is made here, so that the wording lives in one place.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tvk/port.h"
#include "tvkgui/language.h"

class QWidget;

namespace tvkgui {

// The caption of every error box.
inline const QString ErrorCaption = QStringLiteral("Ошибка");

// A modal error box: caption "Ошибка", the error icon, one OK button.
void ShowError(QWidget* parent, const QString& text);

// A plain modal message with the application's title as its caption and one OK button.
void ShowMessage(QWidget* parent, const QString& text);

// A modal question with the application's title as its caption, answered Yes (true) or No.
bool Confirm(QWidget* parent, const QString& question);

// Why a port could not be opened, as one sentence for the user.
QString PortErrorText(tvk::PortError error, const std::string& systemText);

// "Невозможно открыть <port as typed>", and on a second line why, when that is known.
QString CannotOpenPortMessage(const QString& portName, const QString& reason);

// The status line under a window's board strip: where frames go.
QString PortOpenStatus(const QString& portName);
QString PortFailedStatus(const QString& portName, const QString& reason);
QString PortClosedStatus();
// The clock's "Включить отображение", as the status line tells it.
QString SendingStatus(bool on);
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

// The editor's question before unsaved changes would be lost.
QString SaveChangesQuestion();
// The editor's refusals of what was typed into its number boxes.
QString NotAWholeNumberMessage(const QString& text);
QString TooManyColumnsMessage(int maxColumns);
// The editor's picture files that could not be taken or saved; `name` as the user sees it.
QString NoFileNameMessage(Language language = Language::Russian);
QString PictureCannotOpenMessage(const QString& name, const QString& why,
                                 Language language = Language::Russian);
QString PictureTooLargeMessage(const QString& name, std::int64_t bytes, int maxColumns,
                               Language language = Language::Russian);
QString PictureCannotReadMessage(const QString& name, const QString& why,
                                 Language language = Language::Russian);
QString PictureCannotSaveMessage(const QString& name, const QString& why,
                                 Language language = Language::Russian);
// The editor's images, fonts and PNG pictures that could not be taken or made.
QString ImageCannotReadMessage(const QString& name, const QString& why,
                               Language language = Language::Russian);
QString FontCannotOpenMessage(const QString& name, const QString& why);
QString ImageTooLargeMessage();
QString PngCannotSaveMessage(const QString& name, const QString& why);
// The converter's question before it writes a picture with no glyph table loaded.
QString EmptyPictureQuestion();
// tvkeditor --convert: the result could not be saved; one line, for standard error.
QString ConvertCannotSaveMessage(const QString& name, const QString& why);

}  // namespace tvkgui
