/*
 * Moves pictures between disk and memory as raw bytes, one byte per column, and turns a failure
 * into text in the chosen language. Opening runs through its checks in order (open, length, read),
 * and the first that fails ends the call with no columns. Saving leaves the writing to
 * tvkgui::SavePictureFile and only translates its result. Both handle a missing file name apart,
 * because there is then no path to show in the message.
 */
#include "picture_file.h"

#include <QDir>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "editor_messages.h"
#include "pixel_grid.h"
#include "tvk/files.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"

namespace tvkeditor {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

PictureRead OpenPictureFile(const QString& path, tvkgui::Language language) {
    const auto opened = tvk::OpenRegularFile(std::filesystem::path(path.toStdU16String()));
    if (!opened) {
        if (opened.ErrorKind() == tvk::FileError::NoName) {
            return {std::nullopt, NoFileNameMessage(language)};
        }
        return {std::nullopt,
                PictureCannotOpenMessage(
                    Shown(path), tvkgui::FileErrorText(opened.Error(), language), language)};
    }
    std::FILE* file = opened->get();
    const std::int64_t length = tvk::FileLength(file);
    // One byte is one column, so the length compares directly with the column limit: 16,777,216
    // bytes pass, one more is refused. A negative length also passes here and is dealt with after
    // the read.
    if (length > tvk::PixelGrid::MaxColumns) {
        return {std::nullopt,
                PictureTooLargeMessage(Shown(path), length, tvk::PixelGrid::MaxColumns, language)};
    }
    // Exactly as many bytes as the file is long; should it shrink meanwhile, the rest stay dark.
    tvk::ColumnImage columns(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)), 0);
    std::fread(columns.data(), 1, columns.size(), file);
    // With a negative length the buffer is empty and fread was asked for nothing, so ferror alone
    // would not report it.
    if (length < 0 || std::ferror(file)) {
        const auto failed = tvk::FileFailure(tvk::FileError::CannotRead, errno);
        return {std::nullopt, PictureCannotReadMessage(
                                  Shown(path), tvkgui::FileErrorText(failed, language), language)};
    }
    return {std::move(columns), QString()};
}

QString SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns,
                        tvkgui::Language language) {
    const tvkgui::SaveResult saved = tvkgui::SavePictureFile(path, columns);
    if (saved) return QString();
    if (saved.error == tvkgui::SaveError::NoName) return NoFileNameMessage(language);
    return PictureCannotSaveMessage(Shown(path), tvkgui::SaveErrorText(saved, language), language);
}

}  // namespace tvkeditor
