#include "tvkgui/save_file.h"

#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tvk/detail/file_descriptor.h"
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace tvkgui {

namespace {

// Qt keeps its own text, but may have made further calls since the failing one: the errno
// value is taken by the caller straight after it.
SaveResult Failed(SaveError error, int systemError, const QFileDevice& file) {
    return {error, systemError,
            file.error() == QFileDevice::NoError ? QString() : file.errorString()};
}

SaveResult SaveThroughTemporaryFile(const QString& path, QByteArrayView bytes) {
    QSaveFile file(path);
    // Qt writes in place only when the folder refuses the temporary file (EACCES).
    file.setDirectWriteFallback(true);
    // Unbuffered: every write reaches the system at once and reports its failure there. A
    // buffered rest would only be written by commit(), which does not check that write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return Failed(SaveError::CannotOpen, errno, file);
    }
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) return Failed(SaveError::CannotWrite, errno, file);
        done += written;
    }
    if (!file.flush()) return Failed(SaveError::CannotWrite, errno, file);
#ifdef Q_OS_UNIX
    // commit() syncs too, but does not check it: a delayed write can fail only here.
    if (fsync(file.handle()) != 0) return Failed(SaveError::CannotWrite, errno, file);
#endif
    // An uncommitted QSaveFile removes its temporary file when it goes.
    if (!file.commit()) return Failed(SaveError::CannotCommit, errno, file);
    return {};
}

#ifdef Q_OS_UNIX

SaveResult SystemFailure(SaveError error) {
    return {error, errno, QString()};
}

SaveResult WriteAll(int fd, QByteArrayView bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written =
            write(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return SystemFailure(SaveError::CannotWrite);
        done += written;
    }
    return {};
}

// A device or a FIFO: opened for writing as it is, never truncated or replaced.
SaveResult WriteInPlace(const QByteArray& name, bool fifo, QByteArrayView bytes) {
    // Without O_NONBLOCK, opening a FIFO would wait for a reader.
    tvk::detail::FileDescriptor fd(
        open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        return SystemFailure(fifo && errno == ENXIO ? SaveError::NoReader : SaveError::CannotOpen);
    }
    const int flags = fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return SystemFailure(SaveError::CannotOpen);
    }
    if (SaveResult written = WriteAll(fd.Get(), bytes); !written) return written;
    if (close(fd.Release()) != 0) return SystemFailure(SaveError::CannotWrite);
    return {};
}

#endif

}  // namespace

SaveResult SaveFile(const QString& path, QByteArrayView bytes) {
    if (path.isEmpty()) return {SaveError::NoName, 0, QString()};
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) return {SaveError::IsFolder, 0, QString()};
        return WriteInPlace(name, S_ISFIFO(info.st_mode), bytes);
    }
#endif
    return SaveThroughTemporaryFile(path, bytes);
}

SaveResult WriteStandardOutput(QByteArrayView bytes) {
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    errno = 0;
    const auto size = static_cast<std::size_t>(bytes.size());
    if (std::fwrite(bytes.data(), 1, size, stdout) != size || std::fflush(stdout) != 0) {
        return {SaveError::CannotWrite, errno, QString()};
    }
    return {};
}

namespace {

bool IsDiskFull(int systemError) {
#ifdef EDQUOT
    if (systemError == EDQUOT) return true;
#endif
    return systemError == ENOSPC;
}

}  // namespace

QString SaveErrorText(const SaveResult& result) {
    switch (result.error) {
        case SaveError::None:
            return QString();
        case SaveError::NoName:
            return QStringLiteral("не указано имя файла");
        case SaveError::IsFolder:
            return QStringLiteral("это папка, а не файл");
        case SaveError::NoReader:
            return QStringLiteral("из этого канала (FIFO) никто не читает");
        default:
            break;
    }
    if (IsDiskFull(result.systemError)) return QStringLiteral("на диске не осталось места");
    if (!result.systemText.isEmpty()) return result.systemText;
    if (result.systemError != 0) return qt_error_string(result.systemError);
    switch (result.error) {
        case SaveError::CannotOpen:
            return QStringLiteral("файл не удалось создать");
        case SaveError::CannotCommit:
            return QStringLiteral("новый файл не удалось поставить на место старого");
        default:
            return QStringLiteral("данные не удалось записать");
    }
}

QString FileErrorText(const tvk::FileStatus& status) {
    switch (status.error) {
        case tvk::FileError::None:
            return QString();
        case tvk::FileError::NoName:
            return QStringLiteral("не указано имя файла");
        case tvk::FileError::NotRegularFile:
            return QStringLiteral("это не обычный файл (папка, устройство или канал)");
        case tvk::FileError::CannotOpen:
        case tvk::FileError::CannotRead:
            break;
    }
    if (status.systemError != 0) return qt_error_string(status.systemError);
    return status.error == tvk::FileError::CannotOpen ? QStringLiteral("файл не удалось открыть")
                                                      : QStringLiteral("файл не удалось прочитать");
}

QString CannotOpenText(const QString& name, const tvk::FileStatus& status) {
    const QString text =
        QStringLiteral("Невозможно открыть ") + (name.isEmpty() ? QStringLiteral("файл") : name);
    const bool saysWhy =
        status.error == tvk::FileError::NotRegularFile || status.error == tvk::FileError::NoName;
    return saysWhy ? text + QStringLiteral(": ") + FileErrorText(status) : text;
}

}  // namespace tvkgui
