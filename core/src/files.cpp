/*
 * Opens, reads and writes the program's files: glyph tables of a fixed size and pictures of any
 * length. Reading by path goes through OpenRegularFile, which refuses folders, devices and FIFOs
 * before a byte is read. The glyph table loaders read into a buffer of their own and touch the
 * caller's table only after the read succeeded. Errors there carry a FileError with a sentence
 * and, where the system gave a reason, its error number; the picture functions only tell success
 * from failure.
 */
#include "tvk/files.h"

#include "tvk/data_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>

#ifndef _WIN32
#include <fcntl.h>

#include "tvk/detail/file_descriptor.h"
#endif

namespace tvk {

namespace {

// 64-bit stream positions on every platform (long is 32 bits on Windows).
std::int64_t TellPosition(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

bool SeekTo(std::FILE* file, std::int64_t offset, int whence) {
#ifdef _WIN32
    return _fseeki64(file, offset, whence) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

std::string Saying(FileError kind) {
    switch (kind) {
        case FileError::NoName:
            return "no file name given";
        case FileError::CannotOpen:
            return "the file cannot be opened";
        case FileError::NotRegularFile:
            return "not a regular file (a folder, a device or a FIFO)";
        case FileError::CannotRead:
            return "the file cannot be read";
        case FileError::WrongSize:
            return "a glyph table is exactly " + std::to_string(GlyphTableBytes) + " bytes";
    }
    return "the file cannot be taken";
}

}  // namespace

File OpenFile(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return File(_wfopen(path.c_str(), wideMode.c_str()));
#else
    return File(std::fopen(path.c_str(), mode));
#endif
}

std::int64_t FileLength(std::FILE* file) {
    const std::int64_t noted = TellPosition(file);
    // A stream that cannot tell its position or seek, such as a pipe, gives -1.
    if (noted < 0 || !SeekTo(file, 0, SEEK_END)) return -1;
    const std::int64_t length = TellPosition(file);
    // Puts the position back, so a caller in the middle of reading can go on from where it was.
    SeekTo(file, noted, SEEK_SET);
    return length;
}

Failure<FileError> FileFailure(FileError kind, int systemError) {
    // Zero means that the system reported nothing, as for an empty name or a wrong size, so the
    // sentence stands without a system reason.
    if (systemError == 0) return {kind, Saying(kind)};
    return SystemFailure(kind, Saying(kind), systemError);
}

Result<File, FileError> OpenRegularFile(const std::filesystem::path& path) {
    if (path.empty()) return FileFailure(FileError::NoName);
    // Reads errno when called, so it must follow the failing call directly, before another call
    // can overwrite the value.
    const auto failed = [](FileError kind) { return FileFailure(kind, errno); };
#ifdef _WIN32
    File file = OpenFile(path, "rb");
    if (!file) return failed(FileError::CannotOpen);
    struct _stat64 info {};
    if (_fstat64(_fileno(file.get()), &info) != 0) return failed(FileError::CannotOpen);
    if ((info.st_mode & _S_IFMT) != _S_IFREG) return FileFailure(FileError::NotRegularFile);
    return file;
#else
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    detail::FileDescriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) return failed(FileError::CannotOpen);
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) return failed(FileError::CannotOpen);
    // The check is made on the open descriptor and not on the path, so it holds for the very file
    // that is read afterwards, even if the path is replaced meanwhile.
    if (!S_ISREG(info.st_mode)) return FileFailure(FileError::NotRegularFile);
    // Non-blocking mode was wanted only for the opening. F_SETFL replaces the whole set of status
    // flags, so the current ones are fetched first and just this one is cleared.
    const int flags = fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return failed(FileError::CannotOpen);
    }
    File file(fdopen(fd.Get(), "rb"));
    if (!file) return failed(FileError::CannotOpen);
    // From here the stream owns the descriptor and closes it. Releasing only after fdopen
    // succeeded means that a failure above still closes it, and that success does not close it
    // twice.
    fd.Release();
    return file;
#endif
}

Result<void, FileError> LoadGlyphTable(GlyphTable& table, const std::filesystem::path& path) {
    const auto opened = OpenRegularFile(path);
    if (!opened) return opened.Error();
    GlyphTable read = table;
    // A file shorter than the table is accepted and replaces only the leading bytes, leaving the
    // rest of the table as it was; bytes beyond the table's size are not read into it.
    const std::size_t count = std::fread(read.data(), 1, read.size(), opened->get());
    if (std::ferror(opened->get())) return FileFailure(FileError::CannotRead, errno);
    std::copy_n(read.begin(), count, table.begin());
    return {};
}

Result<void, FileError> LoadWholeGlyphTable(GlyphTable& table, const std::filesystem::path& path) {
    const auto opened = OpenRegularFile(path);
    if (!opened) return opened.Error();
    // One byte more than a table has, so that a longer file shows itself without being read.
    std::array<ColumnByte, GlyphTableBytes + 1> read{};
    const std::size_t count = std::fread(read.data(), 1, read.size(), opened->get());
    if (std::ferror(opened->get())) return FileFailure(FileError::CannotRead, errno);
    // A longer file gives a count of GlyphTableBytes + 1 and a shorter one a smaller count, so a
    // single comparison refuses both.
    if (count != static_cast<std::size_t>(GlyphTableBytes)) {
        return FileFailure(FileError::WrongSize);
    }
    std::copy_n(read.begin(), GlyphTableBytes, table.begin());
    return {};
}

Result<void, FileError> LoadGlyphTable(GlyphTable& table) {
    return LoadGlyphTable(table, FindGlyphTable());
}

std::optional<ColumnImage> ReadPicture(std::FILE* file) {
    std::array<ColumnByte, 64 * 1024> chunk;
    std::size_t count = std::fread(chunk.data(), 1, chunk.size(), file);
    // A directory and the like fail on the first read, before their "length" is trusted.
    if (std::ferror(file)) return std::nullopt;
    try {
        ColumnImage columns;
        const std::int64_t length = FileLength(file);
        const std::int64_t position = TellPosition(file);
        // The length only sizes the reservation, and an unknown one (-1) skips it. For 100000
        // bytes the first read takes 65536, and the 34464 left are added to make room for all.
        if (length > position && position >= 0) {
            columns.reserve(count + static_cast<std::size_t>(length - position));
        }
        for (;;) {
            columns.insert(columns.end(), chunk.begin(), chunk.begin() + count);
            // A short read means the end or an error, and the check after the loop tells which. A
            // file of exactly 65536 bytes takes one more read, which returns 0.
            if (count < chunk.size()) break;
            count = std::fread(chunk.data(), 1, chunk.size(), file);
        }
        if (std::ferror(file)) return std::nullopt;
        return columns;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // a picture larger than memory is refused like an unreadable one
    }
}

std::optional<ColumnImage> ReadPictureFile(const std::filesystem::path& path) {
    const auto opened = OpenRegularFile(path);
    if (!opened) return std::nullopt;
    return ReadPicture(opened->get());
}

bool WritePictureFile(const std::filesystem::path& path, std::span<const ColumnByte> columns) {
    // Opening with "wb" empties an existing file at once, before any new byte is written.
    File file = OpenFile(path, "wb");
    if (!file) return false;
    // An empty picture's span may hold a null pointer, which fwrite must never be given, even
    // for no bytes.
    const bool written = columns.empty() || std::fwrite(columns.data(), 1, columns.size(),
                                                        file.get()) == columns.size();
    // fclose flushes, and a failed flush is a failed write.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace tvk
