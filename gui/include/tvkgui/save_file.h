#pragma once

// Saving files so that a failure never passes for success and never leaves a cut-short file in
// place of a good one; and the messages for files that could not be taken. Needs Qt Core only.

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <span>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvkgui/language.h"

namespace tvkgui {

enum class SaveError {
    None,
    NoName,       // the path is empty
    IsFolder,     // the target is a folder
    NoReader,     // the target is a FIFO that no program is reading
    CannotOpen,   // neither the target nor a temporary file beside it could be opened
    CannotWrite,  // a write, the flush or the sync to disk failed
    CannotCommit  // the finished temporary file could not take the target's place
};

struct SaveResult {
    SaveError error = SaveError::None;
    int systemError = 0;  // the errno value behind the failure, when known
    QString systemText;   // the system's own words for it, when there are any

    explicit operator bool() const { return error == SaveError::None; }
};

// Writes `bytes` to `path`, checking every write, the flush and the sync to disk.
//
// A regular file, or a new one, is written to a temporary file beside it that takes its place
// only once everything is on disk; a failure leaves whatever was at `path` untouched and no
// temporary file behind. Only when the folder refuses the temporary file but the file itself is
// writable (a writable file in a read-only folder) is the file written in place.
// An existing device or FIFO is written in place and stays what it is; a FIFO that nobody reads
// is refused rather than waited on. A folder is refused.
SaveResult SaveFile(const QString& path, QByteArrayView bytes);

inline SaveResult SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns) {
    return SaveFile(path, QByteArrayView(columns.data(), static_cast<qsizetype>(columns.size())));
}

// Writes `bytes` to standard output and flushes it; fails when any of it could not be written.
SaveResult WriteStandardOutput(QByteArrayView bytes);

// A save written in pieces, for output too large to hold at once: Open, Write every piece, then
// Commit. The target is treated as SaveFile treats it. A regular file keeps its old contents
// until Commit succeeds; a save dropped before that, or after a failure, removes its temporary
// file. A device, a FIFO or standard output takes each piece as it comes.
class SaveStream {
  public:
    SaveStream();
    ~SaveStream();
    SaveStream(const SaveStream&) = delete;
    SaveStream& operator=(const SaveStream&) = delete;

    SaveResult Open(const QString& path);
    SaveResult OpenStandardOutput();
    // Fails once anything before has failed, or when nothing is open.
    SaveResult Write(QByteArrayView bytes);
    SaveResult Commit();

    class Target;  // where the bytes go

  private:
    std::unique_ptr<Target> target_;
    SaveResult failure_;
};

// The call that puts a saved file's bytes on disk before it takes the old file's place (fsync on
// POSIX systems; the save fails, naming the reason, when it does). A test puts in one that fails;
// null puts the system's back. Returns the one that was in use.
using SyncToDisk = int (*)(int descriptor);
SyncToDisk SetSyncToDisk(SyncToDisk sync);

// Why a save failed, as a phrase for people: "на диске не осталось места", say.
QString SaveErrorText(const SaveResult& result, Language language = Language::Window);

// Why a file could not be opened or read, as a phrase for people.
QString FileErrorText(const tvk::Failure<tvk::FileError>& failure,
                      Language language = Language::Window);

// `name` as a message names a file, "файл" where it has none.
QString FileNameText(const QString& name, Language language = Language::Window);

// "Невозможно открыть NAME", the programs' message for a file or a port they could not open.
QString CannotOpenText(const QString& name, Language language = Language::Window);

// The same for a file they could not take, followed by the reason where the file is there but
// no regular file or no name was given.
QString CannotOpenText(const QString& name, const tvk::Failure<tvk::FileError>& failure,
                       Language language = Language::Window);

}  // namespace tvkgui
