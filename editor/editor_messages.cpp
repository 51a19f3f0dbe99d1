/*
 * Builds the sentences the editor shows, by filling names, reasons and numbers into fixed texts;
 * showing them is left to the callers. Texts for the window alone go through
 * QCoreApplication::translate, those also needed on the command line through the catalogue of the
 * language passed in, and the last two are plain English. The functions share no state and can be
 * called in any order.
 */
#include "editor_messages.h"

#include <QCoreApplication>

#include "tvkgui/catalogue.h"

namespace tvkeditor {

QString SaveChangesQuestion() {
    return QCoreApplication::translate("tvkeditor", "Сохранить изменения в изображении?");
}

// Quotes the text just as typed, so "12a" appears between the quotation marks unchanged.
QString NotAWholeNumberMessage(const QString& text) {
    return QCoreApplication::translate("tvkeditor", "«%1» — не целое число.").arg(text);
}

QString TooManyColumnsMessage(int maxColumns) {
    return QCoreApplication::translate("tvkeditor", "Столбцов не может быть больше %1.")
        .arg(maxColumns);
}

QString NoFileNameMessage(Language language) {
    return tvkgui::Catalogue(language).translate("tvkeditor", "Не указано имя файла.");
}

// The command line (tvkeditor --convert) says each on one line after the program's name, and
// has texts of its own for that.

QString PictureCannotOpenMessage(const QString& name, const QString& why, Language language) {
    // QT_TRANSLATE_NOOP marks both texts for extraction, which would not find them as plain
    // arguments of translateEither. Filling name and reason in one arg() call matters: with two
    // calls, a file named "a%2.tvk" would have the reason put into its name.
    return tvkgui::Catalogue(language)
        .translateEither("tvkeditor", QT_TRANSLATE_NOOP("tvkeditor", "не удалось открыть %1: %2"),
                         QT_TRANSLATE_NOOP("tvkeditor", "Не удалось открыть файл «%1»:\n%2"))
        .arg(name, why);
}

QString PictureTooLargeMessage(const QString& name, std::int64_t bytes, int maxColumns,
                               Language language) {
    // Each arg() fills the lowest-numbered marker left, so the calls must stay in the order name,
    // bytes, columns, and both texts must use the same three markers.
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvkeditor",
            QT_TRANSLATE_NOOP("tvkeditor",
                              "%1 слишком велик: %2 байт, больше %3 столбцов изображения"),
            QT_TRANSLATE_NOOP(
                "tvkeditor",
                "Файл «%1» слишком велик: в нём %2 байт, а редактор держит не более %3 "
                "столбцов."))
        .arg(name)
        .arg(bytes)
        .arg(maxColumns);
}

QString PictureCannotReadMessage(const QString& name, const QString& why, Language language) {
    return tvkgui::Catalogue(language)
        .translateEither("tvkeditor", QT_TRANSLATE_NOOP("tvkeditor", "не удалось прочитать %1: %2"),
                         QT_TRANSLATE_NOOP("tvkeditor", "Не удалось прочитать файл «%1»:\n%2"))
        .arg(name, why);
}

// Promises that the file on disk is unchanged, so use it only for a save that leaves the old file
// alone when it fails.
QString PictureCannotSaveMessage(const QString& name, const QString& why, Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvkeditor",
            QT_TRANSLATE_NOOP("tvkeditor",
                              "не удалось сохранить %1: %2; файл на диске остался прежним"),
            QT_TRANSLATE_NOOP("tvkeditor",
                              "Не удалось сохранить файл «%1»:\n%2.\nФайл на диске остался "
                              "прежним."))
        .arg(name, why);
}

QString ImageCannotReadMessage(const QString& name, const QString& why, Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvkeditor", QT_TRANSLATE_NOOP("tvkeditor", "не удалось прочитать изображение %1: %2"),
            QT_TRANSLATE_NOOP("tvkeditor", "Не удалось прочитать изображение «%1»:\n%2"))
        .arg(name, why);
}

QString FontCannotOpenMessage(const QString& name, const QString& why) {
    return QCoreApplication::translate("tvkeditor", "Не удалось открыть шрифт «%1»:\n%2")
        .arg(name, why);
}

QString ImageTooLargeMessage() {
    return QCoreApplication::translate("tvkeditor", "Изображение такого размера слишком велико.");
}

// Makes no promise about the old file, unlike PictureCannotSaveMessage. The text adds the full
// stop itself, so `why` should come without one.
QString PngCannotSaveMessage(const QString& name, const QString& why) {
    return QCoreApplication::translate("tvkeditor", "Не удалось сохранить файл «%1»:\n%2.")
        .arg(name, why);
}

// A plain literal that is never looked up for translation, so it stays English whatever the
// window's language.
QString ConvertCannotSaveMessage(const QString& name, const QString& why) {
    return QStringLiteral("cannot save %1: %2").arg(name, why);
}

// For "a.png", 9000 and 8000 it reads: cannot save a.png: the picture has 9000 columns, and a PNG
// image is at most 8000 pixels wide.
QString PngTooWideMessage(const QString& name, std::size_t columns, int maxWidth) {
    return QStringLiteral(
               "cannot save %1: the picture has %2 columns, and a PNG image is at most %3 "
               "pixels wide")
        .arg(name)
        .arg(columns)
        .arg(maxWidth);
}

}  // namespace tvkeditor
