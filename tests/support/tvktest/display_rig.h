#pragma once

// What a window that drives the display needs around it in a test: a working folder holding
// "chartable.tvk", and a serial line whose far end the test reads.

#include <chrono>
#include <filesystem>
#include <string>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvktest/data_folders.h"
#include "tvktest/display_frames.h"
#include "tvktest/pty_reader.h"
#include "tvktest/temp_dir.h"

namespace tvktest {

class DisplayRig {
    // Only the working folder's table counts: one installed on the machine stays unseen.
    ScopedNoInstalledData noInstalledData_;

  public:
    explicit DisplayRig(const tvk::GlyphTable& table) { WriteTable(table); }

    // Replaces the glyph table file in the working folder.
    void WriteTable(const tvk::GlyphTable& table) {
        folder.Write(tvk::GlyphTableFileName, AsBytes(table));
    }
    void RemoveTable() { std::filesystem::remove(folder / tvk::GlyphTableFileName); }

    // The next frame on the line. Bytes that do not come within `timeout` are left 0, so that a
    // short frame shows up as a difference.
    tvk::DisplayFrame ReadFrame(std::chrono::milliseconds timeout = std::chrono::seconds(2)) {
        return ToFrame(line.Read(tvk::FrameColumns, timeout));
    }

    // True when no byte comes for a while. A frame is written whole before the call that sends
    // it returns, so a short wait is enough to see that nothing was sent.
    bool LineStaysQuiet() { return line.Read(1, std::chrono::milliseconds(150)).empty(); }

    // A port name that names nothing.
    std::string MissingPort() const { return (folder / "ttyMissing").string(); }

    TempDir folder;
    PtyReader line;

  private:
    ScopedWorkingDirectory workingDir_{folder.path()};
};

}  // namespace tvktest
