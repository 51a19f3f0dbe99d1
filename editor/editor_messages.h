#pragma once

// What the editor tells the user, in its window and, in English, on its command line.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "tvkgui/language.h"

namespace tvkeditor {

using tvkgui::Language;

// The editor's question before unsaved changes would be lost.
QString SaveChangesQuestion();
// The editor's refusals of what was typed into its number boxes.
QString NotAWholeNumberMessage(const QString& text);
QString TooManyColumnsMessage(int maxColumns);
// The editor's picture files that could not be taken or saved; `name` as the user sees it.
QString NoFileNameMessage(Language language = Language::Window);
QString PictureCannotOpenMessage(const QString& name, const QString& why,
                                 Language language = Language::Window);
QString PictureTooLargeMessage(const QString& name, std::int64_t bytes, int maxColumns,
                               Language language = Language::Window);
QString PictureCannotReadMessage(const QString& name, const QString& why,
                                 Language language = Language::Window);
QString PictureCannotSaveMessage(const QString& name, const QString& why,
                                 Language language = Language::Window);
// The editor's images, fonts and PNG pictures that could not be taken or made.
QString ImageCannotReadMessage(const QString& name, const QString& why,
                               Language language = Language::Window);
QString FontCannotOpenMessage(const QString& name, const QString& why);
QString ImageTooLargeMessage();
QString PngCannotSaveMessage(const QString& name, const QString& why);
// tvkeditor --convert: the result could not be saved; one line, for standard error.
QString ConvertCannotSaveMessage(const QString& name, const QString& why);
// tvkeditor --convert: a picture wider than a PNG image may be; one line, for standard error.
QString PngTooWideMessage(const QString& name, std::size_t columns, int maxWidth);

}  // namespace tvkeditor
