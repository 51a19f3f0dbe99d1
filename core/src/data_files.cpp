/*
 * Builds an ordered list of folders and returns the first match for a wanted data file or folder.
 * A DataSearch is filled from the running program's path and the environment, DataFolders turns it
 * into the list, and the Find functions walk that list from the front, so the order is the
 * precedence. The list is rebuilt for each lookup and nothing is cached. When nothing matches, the
 * name comes back unchanged, so callers learn of a missing file only when they use the result.
 */
#include "tvk/data_files.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "tvk/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tvk {

namespace {

// The suite's folder beside the programs' bin folder, and in each of the user's and the system's
// data folders.
constexpr const char* DataSubfolder = "tvk";
#ifdef _WIN32
constexpr const char* SystemDataSubfolder = "Tarvik";
// Windows paths hold a colon after the drive letter, so a colon cannot separate them.
constexpr char ListSeparator = ';';
#else
constexpr const char* SystemDataSubfolder = DataSubfolder;
constexpr char ListSeparator = ':';
#endif

// An unset variable and an empty one both give "", so the empty() tests below treat them alike.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Relative and empty bases are dropped, as they would make the result depend on the current
// directory.
void AddAbsolute(std::vector<std::filesystem::path>& folders, const std::filesystem::path& base) {
    if (base.is_absolute()) folders.push_back(base / SystemDataSubfolder);
}

}  // namespace

std::filesystem::path ProgramFile() {
#ifdef _WIN32
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        // A full buffer means the path was cut, so only a length below the size is accepted;
        // otherwise the buffer doubles, 260 to 520 and so on.
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name);
        }
        name.resize(name.size() * 2);
    }
#else
    std::error_code error;
    std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : file;
#endif
}

DataSearch DataSearch::OfThisProgram() {
    DataSearch search;
    // If the program's path is unknown, this stays empty and DataFolders leaves out both places
    // derived from it.
    search.programFolder = ProgramFile().parent_path();
    search.dataHome = Environment("XDG_DATA_HOME");
    search.dataDirs = Environment("XDG_DATA_DIRS");
#ifdef _WIN32
    // Windows' own places: the user's local application data, then the machine's.
    if (search.dataHome.empty()) search.dataHome = Environment("LOCALAPPDATA");
    if (search.dataDirs.empty()) search.dataDirs = Environment("ProgramData");
#else
    search.home = Environment("HOME");
#endif
    return search;
}

std::vector<std::filesystem::path> DataFolders(const DataSearch& search) {
    // The empty first entry makes `folder / name` the name itself, so a path that already leads
    // somewhere wins over the data folders.
    std::vector<std::filesystem::path> folders{std::filesystem::path()};
    if (!search.programFolder.empty()) {
        // With the program in /opt/x/bin this gives /opt/x/share/tvk.
        folders.push_back(search.programFolder.parent_path() / "share" / DataSubfolder);
    }
#ifdef _WIN32
    constexpr bool WithDefaults = false;
#else
    constexpr bool WithDefaults = true;
#endif
    if (!search.dataHome.empty()) {
        AddAbsolute(folders, search.dataHome);
    } else if (WithDefaults && !search.home.empty()) {
        AddAbsolute(folders, std::filesystem::path(search.home) / ".local" / "share");
    }
    // Must be a named string, since `rest` below is a view into it.
    const std::string dataDirs =
        !search.dataDirs.empty() || !WithDefaults ? search.dataDirs : "/usr/local/share:/usr/share";
    std::string_view rest = dataDirs;
    while (!rest.empty()) {
        const std::size_t end = rest.find(ListSeparator);
        // For the last entry `end` is npos and substr takes all that is left. "/a::/b" yields /a,
        // an empty entry that AddAbsolute drops, and /b.
        AddAbsolute(folders, std::filesystem::path(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (!search.programFolder.empty()) folders.push_back(search.programFolder);
    return folders;
}

std::filesystem::path FindDataFile(const std::filesystem::path& name, const DataSearch& search) {
    for (const std::filesystem::path& folder : DataFolders(search)) {
        const std::filesystem::path candidate = folder / name;
        std::error_code ignored;
        // symlink_status: a dangling link is there too, and is refused when opened.
        const auto type = std::filesystem::symlink_status(candidate, ignored).type();
        // `none` means the status could not be read; the search then moves on to the next folder.
        if (type != std::filesystem::file_type::not_found &&
            type != std::filesystem::file_type::none) {
            return candidate;
        }
    }
    return name;
}

std::filesystem::path FindDataFolder(const std::filesystem::path& name, const DataSearch& search) {
    for (const std::filesystem::path& folder : DataFolders(search)) {
        std::error_code ignored;
        // Follows links, unlike FindDataFile, so a dangling link or a plain file of that name is
        // passed over.
        if (std::filesystem::is_directory(folder / name, ignored)) return folder / name;
    }
    return name;
}

std::filesystem::path FindGlyphTable(const DataSearch& search) {
    return FindDataFile(GlyphTableFileName, search);
}

}  // namespace tvk
