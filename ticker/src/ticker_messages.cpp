#include "tvkticker/ticker_messages.h"

namespace tvkticker {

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

}  // namespace tvkticker
