#pragma once

// Picture files, the glyph table file, and the small stream helpers the programs share.
// Streams are the C library's buffered files, opened by mode string and owned by `File`,
// so that no error path can leak a handle.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

#include "tvk/display.h"
#include "tvk/result.h"

namespace tvk {

// The name under which every program looks for its glyph table (see FindGlyphTable).
inline constexpr const char* GlyphTableFileName = "chartable.tvk";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// An open stream, closed when it goes out of scope.
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` with a C library mode string ("rb", "wb", ...). Null when the open fails.
File OpenFile(const std::filesystem::path& path, const char* mode);

// Why a file could not be taken.
enum class FileError {
    NoName,          // the path is empty
    CannotOpen,      // the system refused to open it: see `systemError`
    NotRegularFile,  // a folder, a device, a FIFO or the like
    CannotRead,      // opened, but a read failed: see `systemError`
    WrongSize,       // read, but not the size its kind must have (a glyph table's 1536 bytes)
};

// The failure of `kind` with its English message. A `systemError` other than 0 is kept, and
// the system's words for it are the failure's `detail` and end its message.
Failure<FileError> FileFailure(FileError kind, int systemError = 0);

// Opens `path` for binary reading only when it is a regular file. A FIFO or a device is refused
// without waiting on it: nothing is read from it and the call never blocks.
Result<File, FileError> OpenRegularFile(const std::filesystem::path& path);

// The length in bytes of an open stream. The reading position is the same afterwards as before.
// Returns -1 when the stream cannot be measured (a pipe, say, or a directory).
std::int64_t FileLength(std::FILE* file);

// Loads the glyph table from `path`. A short file fills only the slots it has bytes for; bytes
// beyond 1536 are not read. Fails, with `table` untouched, when the file is not a regular file or
// cannot be opened or read.
Result<void, FileError> LoadGlyphTable(GlyphTable& table, const std::filesystem::path& path);

// Loads the glyph table from `path` only when the file holds exactly GlyphTableBytes bytes; any
// other size fails with WrongSize, `table` untouched. For readers that must not take a cut-short
// file, or something else given by mistake, for a glyph table (tvkplay's shows, tvktext's
// command line).
Result<void, FileError> LoadWholeGlyphTable(GlyphTable& table, const std::filesystem::path& path);

// Loads the glyph table found by FindGlyphTable (tvk/data_files.h): the working folder's
// chartable.tvk first, then the installed one.
Result<void, FileError> LoadGlyphTable(GlyphTable& table);

// Reads a whole picture file. Empty when it is not a regular file or cannot be opened or read.
std::optional<ColumnImage> ReadPictureFile(const std::filesystem::path& path);

// Reads the rest of an open stream as column bytes. Empty on a read error.
std::optional<ColumnImage> ReadPicture(std::FILE* file);

// Writes `columns` to `path` ("wb"), replacing it. False when any step fails. The file is written
// in place; programs that must never leave a half-written file use an atomic save instead.
bool WritePictureFile(const std::filesystem::path& path, std::span<const ColumnByte> columns);

}  // namespace tvk
