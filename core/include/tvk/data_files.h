#pragma once

// Where the programs find the files and folders they share, such as the glyph table and the
// agent's web console: the working folder first, then the installed data folder next to the
// program (<bindir>/../share/tvk), the XDG data folders ($XDG_DATA_HOME/tvk, then each of
// $XDG_DATA_DIRS + /tvk), and last the program's own folder. On Windows the user's and the
// machine's data folders are %LOCALAPPDATA%\Tarvik and %ProgramData%\Tarvik (or $XDG_DATA_HOME
// and $XDG_DATA_DIRS with \Tarvik, when set).

#include <filesystem>
#include <string>
#include <vector>

namespace tvk {

// The running program's own file: /proc/self/exe on Linux, GetModuleFileName on Windows.
// Empty when the system does not say.
std::filesystem::path ProgramFile();

// What the search depends on, taken apart so that it can be given.
struct DataSearch {
    std::filesystem::path programFolder;  // empty when unknown
    std::string dataHome;                 // $XDG_DATA_HOME (or %LOCALAPPDATA%); empty when unset
    std::string dataDirs;                 // $XDG_DATA_DIRS (or %ProgramData%); empty when unset
    std::string home;                     // $HOME; empty when unset

    // This program's folder and environment.
    static DataSearch OfThisProgram();
};

// The folders looked in, in order. The working folder is the empty path, so that a file found
// there keeps its bare name. Relative XDG entries are skipped, as the XDG rules say; unset XDG
// variables take their usual defaults (~/.local/share; /usr/local/share and /usr/share), on
// POSIX systems only.
std::vector<std::filesystem::path> DataFolders(const DataSearch& search);

// `name` in the first folder that holds an entry of that name (a FIFO or a folder there is taken
// too, and refused when it is opened, rather than passed over); the bare name when none does.
std::filesystem::path FindDataFile(const std::filesystem::path& name,
                                   const DataSearch& search = DataSearch::OfThisProgram());

// `name` as a folder: in the first folder that holds a folder of that name (or a link to one);
// the bare name when none does. An entry of that name that is no folder is passed over, as a
// folder could never be served from it.
std::filesystem::path FindDataFolder(const std::filesystem::path& name,
                                     const DataSearch& search = DataSearch::OfThisProgram());

// The glyph table every program draws text with: FindDataFile(GlyphTableFileName).
std::filesystem::path FindGlyphTable(const DataSearch& search = DataSearch::OfThisProgram());

}  // namespace tvk
