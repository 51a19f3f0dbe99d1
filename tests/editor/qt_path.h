#pragma once

// A file system path as the editor's Qt file functions take it.

#include <QString>
#include <filesystem>

namespace tvktest {

inline QString QPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace tvktest
