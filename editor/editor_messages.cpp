#include "editor_messages.h"

#include <QCoreApplication>

namespace tvkeditor {

QString SaveChangesQuestion() {
    return QCoreApplication::translate("tvkeditor", "Сохранить изменения в изображении?");
}

QString NotAWholeNumberMessage(const QString& text) {
    return QCoreApplication::translate("tvkeditor", "«%1» — не целое число.").arg(text);
}

QString TooManyColumnsMessage(int maxColumns) {
    return QCoreApplication::translate("tvkeditor", "Столбцов не может быть больше %1.")
        .arg(maxColumns);
}

QString NoFileNameMessage(Language language) {
    return language == Language::English
               ? QStringLiteral("no file name given")
               : QCoreApplication::translate("tvkeditor", "Не указано имя файла.");
}

QString PictureCannotOpenMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) return QStringLiteral("cannot open %1: %2").arg(name, why);
    return QCoreApplication::translate("tvkeditor", "Не удалось открыть файл «%1»:\n%2")
        .arg(name, why);
}

QString PictureTooLargeMessage(const QString& name, std::int64_t bytes, int maxColumns,
                               Language language) {
    if (language == Language::English) {
        return QStringLiteral("%1 is too large: %2 bytes, more than the %3 columns a picture holds")
            .arg(name)
            .arg(bytes)
            .arg(maxColumns);
    }
    return QCoreApplication::translate(
               "tvkeditor",
               "Файл «%1» слишком велик: в нём %2 байт, а редактор держит не более %3 "
               "столбцов.")
        .arg(name)
        .arg(bytes)
        .arg(maxColumns);
}

QString PictureCannotReadMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) return QStringLiteral("cannot read %1: %2").arg(name, why);
    return QCoreApplication::translate("tvkeditor", "Не удалось прочитать файл «%1»:\n%2")
        .arg(name, why);
}

QString PictureCannotSaveMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) {
        return QStringLiteral("cannot save %1: %2; the file on disk is as it was").arg(name, why);
    }
    return QCoreApplication::translate(
               "tvkeditor", "Не удалось сохранить файл «%1»:\n%2.\nФайл на диске остался прежним.")
        .arg(name, why);
}

QString ImageCannotReadMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) {
        return QStringLiteral("cannot read the image %1: %2").arg(name, why);
    }
    return QCoreApplication::translate("tvkeditor", "Не удалось прочитать изображение «%1»:\n%2")
        .arg(name, why);
}

QString FontCannotOpenMessage(const QString& name, const QString& why) {
    return QCoreApplication::translate("tvkeditor", "Не удалось открыть шрифт «%1»:\n%2")
        .arg(name, why);
}

QString ImageTooLargeMessage() {
    return QCoreApplication::translate("tvkeditor", "Изображение такого размера слишком велико.");
}

QString PngCannotSaveMessage(const QString& name, const QString& why) {
    return QCoreApplication::translate("tvkeditor", "Не удалось сохранить файл «%1»:\n%2.")
        .arg(name, why);
}

QString ConvertCannotSaveMessage(const QString& name, const QString& why) {
    return QStringLiteral("cannot save %1: %2").arg(name, why);
}

QString PngTooWideMessage(const QString& name, std::size_t columns, int maxWidth) {
    return QStringLiteral(
               "cannot save %1: the picture has %2 columns, and a PNG image is at most %3 "
               "pixels wide")
        .arg(name)
        .arg(columns)
        .arg(maxWidth);
}

}  // namespace tvkeditor
