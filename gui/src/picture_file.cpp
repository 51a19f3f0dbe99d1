#include "tvkgui/picture_file.h"

#include <QSaveFile>

namespace tvkgui {

bool SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns,
                     QString* reason) {
    QSaveFile file(path);
    const auto size = static_cast<qint64>(columns.size());
    // An uncommitted QSaveFile removes its temporary file when it goes.
    if (file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(columns.data()), size) == size && file.commit()) {
        return true;
    }
    if (reason != nullptr) *reason = file.errorString();
    return false;
}

}  // namespace tvkgui
