#include "tvk/files.h"

#include <algorithm>
#include <new>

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
    if (noted < 0 || !SeekTo(file, 0, SEEK_END)) return -1;
    const std::int64_t length = TellPosition(file);
    SeekTo(file, noted, SEEK_SET);
    return length;
}

bool LoadGlyphTable(GlyphTable& table, const std::filesystem::path& path) {
    File file = OpenFile(path, "rb");
    if (!file) return false;
    GlyphTable read = table;
    const std::size_t count = std::fread(read.data(), 1, read.size(), file.get());
    if (std::ferror(file.get())) return false;
    std::copy_n(read.begin(), count, table.begin());
    return true;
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
        if (length > position && position >= 0) {
            columns.reserve(count + static_cast<std::size_t>(length - position));
        }
        for (;;) {
            columns.insert(columns.end(), chunk.begin(), chunk.begin() + count);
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
    File file = OpenFile(path, "rb");
    if (!file) return std::nullopt;
    return ReadPicture(file.get());
}

bool WritePictureFile(const std::filesystem::path& path, std::span<const ColumnByte> columns) {
    File file = OpenFile(path, "wb");
    if (!file) return false;
    const bool written =
        std::fwrite(columns.data(), 1, columns.size(), file.get()) == columns.size();
    // fclose flushes, and a failed flush is a failed write.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace tvk
