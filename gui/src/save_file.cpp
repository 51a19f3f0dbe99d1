#include "tvkgui/save_file.h"

#include <QFile>
#include <QSaveFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "tvkgui/catalogue.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "tvk/detail/file_descriptor.h"
#endif

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

namespace tvkgui {

class SaveStream::Target {
  public:
    virtual ~Target() = default;
    virtual SaveResult Write(QByteArrayView bytes) = 0;
    virtual SaveResult Commit() = 0;
};

namespace {

#ifdef Q_OS_UNIX
int SystemSync(int descriptor) {
    return fsync(descriptor);
}
#else
int SystemSync(int) {
    return 0;  // QSaveFile::commit() flushes the file to disk itself
}
#endif

std::atomic<SyncToDisk> syncToDisk{SystemSync};

// Qt keeps its own text, but may have made further calls since the failing one: the errno
// value is taken by the caller straight after it.
SaveResult Failed(SaveError error, int systemError, const QFileDevice& file) {
    return {error, systemError,
            file.error() == QFileDevice::NoError ? QString() : file.errorString()};
}

// A regular file or a new one, written beside the old one and put in its place at the end.
class TemporaryFileTarget : public SaveStream::Target {
  public:
    explicit TemporaryFileTarget(const QString& path) : file_(path) {
        // Qt writes in place only when the folder refuses the temporary file (EACCES).
        file_.setDirectWriteFallback(true);
    }

    SaveResult Open() {
        // Unbuffered: every write reaches the system at once and reports its failure there. A
        // buffered rest would only be written by commit(), which does not check that write.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return Failed(SaveError::CannotOpen, errno, file_);
        }
        return {};
    }

    SaveResult Write(QByteArrayView bytes) override {
        for (qsizetype done = 0; done < bytes.size();) {
            const qint64 written = file_.write(bytes.data() + done, bytes.size() - done);
            if (written <= 0) return Failed(SaveError::CannotWrite, errno, file_);
            done += written;
        }
#ifdef Q_OS_LINUX
        // A long save starts its way to the disk while the rest is being made, so that the sync
        // at the end has less to wait for. Failures still come from that sync.
        unsynced_ += bytes.size();
        if (unsynced_ >= StartSyncBytes) {
            sync_file_range(file_.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
            unsynced_ = 0;
        }
#endif
        return {};
    }

    SaveResult Commit() override {
        if (!file_.flush()) return Failed(SaveError::CannotWrite, errno, file_);
#ifdef Q_OS_UNIX
        // commit() syncs too, but does not check it: a delayed write can fail only here.
        if (syncToDisk.load()(file_.handle()) != 0) {
            return Failed(SaveError::CannotWrite, errno, file_);
        }
#endif
        // An uncommitted QSaveFile removes its temporary file when it goes.
        if (!file_.commit()) return Failed(SaveError::CannotCommit, errno, file_);
        return {};
    }

  private:
    static constexpr qsizetype StartSyncBytes = 4 * 1024 * 1024;

    QSaveFile file_;
    qsizetype unsynced_ = 0;
};

class StandardOutputTarget : public SaveStream::Target {
  public:
    StandardOutputTarget() {
#ifdef Q_OS_WIN
        _setmode(_fileno(stdout), _O_BINARY);
#endif
    }

    SaveResult Write(QByteArrayView bytes) override {
        errno = 0;
        const auto size = static_cast<std::size_t>(bytes.size());
        if (std::fwrite(bytes.data(), 1, size, stdout) != size) {
            return {SaveError::CannotWrite, errno, QString()};
        }
        return {};
    }

    SaveResult Commit() override {
        errno = 0;
        if (std::fflush(stdout) != 0) return {SaveError::CannotWrite, errno, QString()};
        return {};
    }
};

#ifdef Q_OS_UNIX

SaveResult SystemFailure(SaveError error) {
    return {error, errno, QString()};
}

// A FIFO whose reader goes away would end the program with SIGPIPE. Held back in this thread
// while it writes, the failure comes back from write() as EPIPE instead.
class SigpipeHeldBack {
  public:
    SigpipeHeldBack() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        alreadyPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~SigpipeHeldBack() {
        // Takes back only a SIGPIPE that our own writes raised.
        const timespec now{};
        while (!alreadyPending_ && sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeldBack(const SigpipeHeldBack&) = delete;
    SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

  private:
    sigset_t pipe_;
    sigset_t previous_;
    bool alreadyPending_ = false;
};

// A device or a FIFO: opened for writing as it is, never truncated or replaced.
class InPlaceTarget : public SaveStream::Target {
  public:
    SaveResult Open(const QByteArray& name, bool fifo) {
        // Without O_NONBLOCK, opening a FIFO would wait for a reader.
        fd_ = tvk::detail::FileDescriptor(
            open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd_.IsOpen()) {
            return SystemFailure(fifo && errno == ENXIO ? SaveError::NoReader
                                                        : SaveError::CannotOpen);
        }
        const int flags = fcntl(fd_.Get(), F_GETFL);
        if (flags < 0 || fcntl(fd_.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
            return SystemFailure(SaveError::CannotOpen);
        }
        return {};
    }

    SaveResult Write(QByteArrayView bytes) override {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t written = write(fd_.Get(), bytes.data() + done,
                                          static_cast<std::size_t>(bytes.size() - done));
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return SystemFailure(SaveError::CannotWrite);
            done += written;
        }
        return {};
    }

    SaveResult Commit() override {
        if (close(fd_.Release()) != 0) return SystemFailure(SaveError::CannotWrite);
        return {};
    }

  private:
    // Declared first so that it is given up last, after the descriptor is closed.
    SigpipeHeldBack heldBack_;
    tvk::detail::FileDescriptor fd_;
};

#endif

}  // namespace

SyncToDisk SetSyncToDisk(SyncToDisk sync) {
    return syncToDisk.exchange(sync ? sync : SystemSync);
}

SaveStream::SaveStream() = default;
SaveStream::~SaveStream() = default;

SaveResult SaveStream::Open(const QString& path) {
    target_.reset();
    failure_ = {};
    if (path.isEmpty()) return failure_ = {SaveError::NoName, 0, QString()};
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) return failure_ = {SaveError::IsFolder, 0, QString()};
        auto inPlace = std::make_unique<InPlaceTarget>();
        if (SaveResult opened = inPlace->Open(name, S_ISFIFO(info.st_mode)); !opened) {
            return failure_ = opened;
        }
        target_ = std::move(inPlace);
        return {};
    }
#endif
    auto temporary = std::make_unique<TemporaryFileTarget>(path);
    if (SaveResult opened = temporary->Open(); !opened) return failure_ = opened;
    target_ = std::move(temporary);
    return {};
}

SaveResult SaveStream::OpenStandardOutput() {
    failure_ = {};
    target_ = std::make_unique<StandardOutputTarget>();
    return {};
}

SaveResult SaveStream::Write(QByteArrayView bytes) {
    if (!failure_ && !target_) failure_ = {SaveError::CannotOpen, 0, QString()};
    if (!failure_) return failure_;
    return failure_ = target_->Write(bytes);
}

SaveResult SaveStream::Commit() {
    if (!failure_ && !target_) failure_ = {SaveError::CannotOpen, 0, QString()};
    if (!failure_) return failure_;
    failure_ = target_->Commit();
    target_.reset();
    return failure_;
}

namespace {

SaveResult WriteWhole(SaveStream& stream, SaveResult opened, QByteArrayView bytes) {
    if (!opened) return opened;
    if (SaveResult written = stream.Write(bytes); !written) return written;
    return stream.Commit();
}

}  // namespace

SaveResult SaveFile(const QString& path, QByteArrayView bytes) {
    SaveStream stream;
    return WriteWhole(stream, stream.Open(path), bytes);
}

SaveResult WriteStandardOutput(QByteArrayView bytes) {
    SaveStream stream;
    return WriteWhole(stream, stream.OpenStandardOutput(), bytes);
}

namespace {

bool IsDiskFull(int systemError) {
#ifdef EDQUOT
    if (systemError == EDQUOT) return true;
#endif
    return systemError == ENOSPC;
}

}  // namespace

QString SaveErrorText(const SaveResult& result, Language language) {
    const Catalogue catalogue(language);
    switch (result.error) {
        case SaveError::None:
            return QString();
        case SaveError::NoName:
            return catalogue.translate("tvkgui", "не указано имя файла");
        case SaveError::IsFolder:
            return catalogue.translateEither("tvkgui", QT_TRANSLATE_NOOP("tvkgui", "это папка"),
                                             QT_TRANSLATE_NOOP("tvkgui", "это папка, а не файл"));
        case SaveError::NoReader:
            return catalogue.translate("tvkgui", "из этого канала (FIFO) никто не читает");
        default:
            break;
    }
    if (result.error == SaveError::CannotCommit) {
        // The system's words alone ("Is a directory") would not say that the save itself
        // failed at its last step.
        const QString failed =
            catalogue.translate("tvkgui", "новый файл не удалось поставить на место старого");
        const QString reason = !result.systemText.isEmpty() ? result.systemText
                               : result.systemError != 0    ? qt_error_string(result.systemError)
                                                            : QString();
        return reason.isEmpty() ? failed : failed + QStringLiteral(" (") + reason + u')';
    }
    if (IsDiskFull(result.systemError)) {
        // The command line says it in the system's words (ENOSPC).
        return catalogue.translateEither(
            "tvkgui", QT_TRANSLATE_NOOP("tvkgui", "на устройстве не осталось места"),
            QT_TRANSLATE_NOOP("tvkgui", "на диске не осталось места"));
    }
    if (!result.systemText.isEmpty()) return result.systemText;
    if (result.systemError != 0) return qt_error_string(result.systemError);
    switch (result.error) {
        case SaveError::CannotOpen:
            return catalogue.translate("tvkgui", "файл не удалось создать");
        default:
            return catalogue.translate("tvkgui", "данные не удалось записать");
    }
}

QString FileErrorText(const tvk::Failure<tvk::FileError>& failure, Language language) {
    const Catalogue catalogue(language);
    switch (failure.kind) {
        case tvk::FileError::NoName:
            return catalogue.translate("tvkgui", "не указано имя файла");
        case tvk::FileError::NotRegularFile:
            return catalogue.translate("tvkgui",
                                       "это не обычный файл (папка, устройство или канал)");
        case tvk::FileError::WrongSize:
            // The one kind of file that must have a size: the glyph table.
            return catalogue.translate("tvkgui", "таблица символов должна занимать ровно %1 байт")
                .arg(tvk::GlyphTableBytes);
        case tvk::FileError::CannotOpen:
        case tvk::FileError::CannotRead:
            break;
    }
    if (failure.systemError != 0) return qt_error_string(failure.systemError);
    if (failure.kind == tvk::FileError::CannotOpen) {
        return catalogue.translate("tvkgui", "файл не удалось открыть");
    }
    return catalogue.translate("tvkgui", "файл не удалось прочитать");
}

QString FileNameText(const QString& name, Language language) {
    return name.isEmpty() ? Catalogue(language).translate("tvkgui", "файл") : name;
}

QString CannotOpenText(const QString& name, Language language) {
    return Catalogue(language).translate("tvkgui", "Невозможно открыть %1").arg(name);
}

QString CannotOpenText(const QString& name, const tvk::Failure<tvk::FileError>& failure,
                       Language language) {
    const QString text = CannotOpenText(FileNameText(name, language), language);
    const bool saysWhy = failure.kind == tvk::FileError::NotRegularFile ||
                         failure.kind == tvk::FileError::NoName ||
                         failure.kind == tvk::FileError::WrongSize;
    return saysWhy ? text + QStringLiteral(": ") + FileErrorText(failure, language) : text;
}

}  // namespace tvkgui
