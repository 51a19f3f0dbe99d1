#include "picture_file.h"

#include <QDir>
#include <QFile>

#include "pixel_grid.h"
#include "tvkgui/picture_file.h"

namespace tvkeditor {

namespace {

QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

}  // namespace

PictureRead OpenPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {std::nullopt,
                QString("Не удалось открыть файл «%1»:\n%2").arg(Shown(path), file.errorString())};
    }
    const qint64 length = file.size();
    if (length > tvk::PixelGrid::MaxColumns) {
        return {std::nullopt, QString("Файл «%1» слишком велик: в нём %2 байт, а редактор "
                                      "держит не более %3 столбцов.")
                                  .arg(Shown(path))
                                  .arg(length)
                                  .arg(tvk::PixelGrid::MaxColumns)};
    }
    // Exactly as many bytes as the file is long; should it shrink meanwhile, the rest stay dark.
    tvk::ColumnImage columns(static_cast<std::size_t>(length), 0);
    if (file.read(reinterpret_cast<char*>(columns.data()), length) < 0) {
        return {
            std::nullopt,
            QString("Не удалось прочитать файл «%1»:\n%2").arg(Shown(path), file.errorString())};
    }
    return {std::move(columns), QString()};
}

QString SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns) {
    QString reason;
    if (tvkgui::SavePictureFile(path, columns, &reason)) return QString();
    return QString("Не удалось сохранить файл «%1»:\n%2\nФайл на диске остался прежним.")
        .arg(Shown(path), reason);
}

}  // namespace tvkeditor
