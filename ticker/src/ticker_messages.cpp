/*
 * Builds the Russian texts shown by the ticker's window, each fixed part passing through Qt's
 * translation before the values are put in. The functions keep no state and show nothing
 * themselves. The status line joins three parts with blanks: the run state, the picture and the
 * port's status, which the caller supplies ready-made.
 */
#include "tvkticker/ticker_messages.h"

#include <QCoreApplication>

namespace tvkticker {

namespace {

// "1 столбец", "3 столбца", "11 столбцов": Russian picks the word by the number's last digits.
// Each of the three is a plural text of its own, so that a translation picks its own form.
QString ColumnsText(std::size_t columns) {
    const std::size_t lastTwo = columns % 100;
    const std::size_t last = columns % 10;
    // Qt takes the plural number as an int; LoadRunningPicture refuses pictures too long for one.
    const int count = static_cast<int>(columns);
    // 11 to 14 take the last form whatever their final digit: 12 skips this block and gives
    // "столбцов", while 22 enters it with last 2 and gives "столбца".
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1)
            return QCoreApplication::translate("tvkticker", "%n столбец", nullptr, count);
        if (last >= 2 && last <= 4) {
            return QCoreApplication::translate("tvkticker", "%n столбца", nullptr, count);
        }
    }
    return QCoreApplication::translate("tvkticker", "%n столбцов", nullptr, count);
}

}  // namespace

QString TickerStatus(TickerRun run, const QString& pictureName, std::size_t columns,
                     const QString& portStatus) {
    QString status;
    // Has no default, so a compiler can point out a newly added state that has no text.
    switch (run) {
        case TickerRun::Stopped:
            status = QCoreApplication::translate("tvkticker", "Остановлено.");
            break;
        case TickerRun::Running:
            status = QCoreApplication::translate("tvkticker", "Идёт.");
            break;
        case TickerRun::Paused:
            status = QCoreApplication::translate("tvkticker", "Пауза.");
            break;
    }
    if (pictureName.isEmpty()) {
        status +=
            QLatin1Char(' ') + QCoreApplication::translate("tvkticker", "Картинка не загружена.");
    } else {
        // Both values go into one arg call, so a file name that contains "%2" is shown as it is;
        // with chained calls the second would replace it.
        status += QLatin1Char(' ') + QCoreApplication::translate("tvkticker", "Картинка %1, %2.")
                                         .arg(pictureName, ColumnsText(columns));
    }
    return status + QLatin1Char(' ') + portStatus;
}

QString TickerPortFailedMessage(const QString& portName, const QString& reason) {
    return QCoreApplication::translate("tvkticker", "Не удалось открыть порт.") +
           QLatin1Char('\n') + portName + QStringLiteral(": ") + reason;
}

QString TickerCannotOpenFileMessage(const QString& name, const QString& why) {
    return QCoreApplication::translate("tvkticker", "Не удалось открыть файл «%1»: %2.")
        .arg(name, why);
}

QString TickerFileTooLongMessage(const QString& name) {
    return QCoreApplication::translate("tvkticker", "Файл «%1» слишком велик для бегущей строки.")
        .arg(name);
}

QString TickerOutOfMemoryMessage(const QString& name) {
    return QCoreApplication::translate("tvkticker", "Не хватает памяти, чтобы загрузить файл «%1».")
        .arg(name);
}

QString TickerCannotReadFileMessage(const QString& name) {
    return QCoreApplication::translate("tvkticker", "Не удалось прочитать файл «%1».").arg(name);
}

}  // namespace tvkticker
