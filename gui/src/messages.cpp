#include "tvkgui/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace tvkgui {

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ErrorCaption, text);
}

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

bool Confirm(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

QString PortErrorText(tvk::PortError error, const std::string& systemText) {
    switch (error) {
        case tvk::PortError::None:
            return QString();
        case tvk::PortError::NotFound:
            return QStringLiteral("Нет такого устройства.");
        case tvk::PortError::Busy:
            return QStringLiteral("Порт занят другой программой.");
        case tvk::PortError::NoPermission:
            return QStringLiteral("Нет прав доступа к порту (нужна группа dialout).");
        case tvk::PortError::NotSerial:
            return QStringLiteral("Это не последовательный порт.");
        case tvk::PortError::OwnTerminal:
            return QStringLiteral("Это терминал самой программы, а не порт.");
        case tvk::PortError::Other:
            break;
    }
    return QString::fromLocal8Bit(systemText.c_str());
}

QString CannotOpenPortMessage(const QString& portName, const QString& reason) {
    QString message = QStringLiteral("Невозможно открыть ") + portName;
    if (!reason.isEmpty()) message += QLatin1Char('\n') + reason;
    return message;
}

QString PortOpenStatus(const QString& portName) {
    return QStringLiteral("Порт %1 открыт.").arg(portName);
}

QString PortFailedStatus(const QString& portName, const QString& reason) {
    QString status = QStringLiteral("Порт %1 не открыт.").arg(portName);
    if (!reason.isEmpty()) status += QLatin1Char(' ') + reason;
    return status;
}

QString PortClosedStatus() {
    return QStringLiteral("Порт закрыт.");
}

QString SendingStatus(bool on) {
    return on ? QStringLiteral("Отображение включено.") : QStringLiteral("Отображение выключено.");
}

namespace {

// "1 столбец", "3 столбца", "11 столбцов": Russian picks the word by the number's last digits.
QString ColumnsText(std::size_t columns) {
    const std::size_t lastTwo = columns % 100;
    const std::size_t last = columns % 10;
    const char* word = "столбцов";
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) {
            word = "столбец";
        } else if (last >= 2 && last <= 4) {
            word = "столбца";
        }
    }
    return QStringLiteral("%1 %2").arg(columns).arg(QString::fromUtf8(word));
}

}  // namespace

QString TickerStatus(TickerRun run, const QString& pictureName, std::size_t columns,
                     const QString& portStatus) {
    QString status;
    switch (run) {
        case TickerRun::Stopped:
            status = QStringLiteral("Остановлено.");
            break;
        case TickerRun::Running:
            status = QStringLiteral("Идёт.");
            break;
        case TickerRun::Paused:
            status = QStringLiteral("Пауза.");
            break;
    }
    if (pictureName.isEmpty()) {
        status += QStringLiteral(" Картинка не загружена.");
    } else {
        status += QStringLiteral(" Картинка %1, %2.").arg(pictureName, ColumnsText(columns));
    }
    return status + QLatin1Char(' ') + portStatus;
}

QString TickerPortFailedMessage(const QString& portName, const QString& reason) {
    return QStringLiteral("Не удалось открыть порт.") + QLatin1Char('\n') + portName +
           QStringLiteral(": ") + reason;
}

QString TickerCannotOpenFileMessage(const QString& name, const QString& why) {
    return QStringLiteral("Не удалось открыть файл «%1»: %2.").arg(name, why);
}

QString TickerFileTooLongMessage(const QString& name) {
    return QStringLiteral("Файл «%1» слишком велик для бегущей строки.").arg(name);
}

QString TickerOutOfMemoryMessage(const QString& name) {
    return QStringLiteral("Не хватает памяти, чтобы загрузить файл «%1».").arg(name);
}

QString TickerCannotReadFileMessage(const QString& name) {
    return QStringLiteral("Не удалось прочитать файл «%1».").arg(name);
}

QString SaveChangesQuestion() {
    return QStringLiteral("Сохранить изменения в изображении?");
}

QString NotAWholeNumberMessage(const QString& text) {
    return QStringLiteral("«%1» — не целое число.").arg(text);
}

QString TooManyColumnsMessage(int maxColumns) {
    return QStringLiteral("Столбцов не может быть больше %1.").arg(maxColumns);
}

QString NoFileNameMessage(Language language) {
    return language == Language::English ? QStringLiteral("no file name given")
                                         : QStringLiteral("Не указано имя файла.");
}

QString PictureCannotOpenMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) return QStringLiteral("cannot open %1: %2").arg(name, why);
    return QStringLiteral("Не удалось открыть файл «%1»:\n%2").arg(name, why);
}

QString PictureTooLargeMessage(const QString& name, std::int64_t bytes, int maxColumns,
                               Language language) {
    if (language == Language::English) {
        return QStringLiteral("%1 is too large: %2 bytes, more than the %3 columns a picture holds")
            .arg(name)
            .arg(bytes)
            .arg(maxColumns);
    }
    return QStringLiteral(
               "Файл «%1» слишком велик: в нём %2 байт, а редактор держит не более %3 "
               "столбцов.")
        .arg(name)
        .arg(bytes)
        .arg(maxColumns);
}

QString PictureCannotReadMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) return QStringLiteral("cannot read %1: %2").arg(name, why);
    return QStringLiteral("Не удалось прочитать файл «%1»:\n%2").arg(name, why);
}

QString PictureCannotSaveMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) {
        return QStringLiteral("cannot save %1: %2; the file on disk is as it was").arg(name, why);
    }
    return QStringLiteral("Не удалось сохранить файл «%1»:\n%2.\nФайл на диске остался прежним.")
        .arg(name, why);
}

QString ImageCannotReadMessage(const QString& name, const QString& why, Language language) {
    if (language == Language::English) {
        return QStringLiteral("cannot read the image %1: %2").arg(name, why);
    }
    return QStringLiteral("Не удалось прочитать изображение «%1»:\n%2").arg(name, why);
}

QString FontCannotOpenMessage(const QString& name, const QString& why) {
    return QStringLiteral("Не удалось открыть шрифт «%1»:\n%2").arg(name, why);
}

QString ImageTooLargeMessage() {
    return QStringLiteral("Изображение такого размера слишком велико.");
}

QString PngCannotSaveMessage(const QString& name, const QString& why) {
    return QStringLiteral("Не удалось сохранить файл «%1»:\n%2.").arg(name, why);
}

QString EmptyPictureQuestion() {
    return QStringLiteral(
        "Таблица символов не загружена: картинка будет пустой. Всё равно "
        "сохранить?");
}

QString ConvertCannotSaveMessage(const QString& name, const QString& why) {
    return QStringLiteral("cannot save %1: %2").arg(name, why);
}

}  // namespace tvkgui
