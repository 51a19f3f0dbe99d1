#pragma once

// What a window that drives the display needs around it in a test: a working folder holding
// "chartable.tvk", a pseudo-terminal whose name goes in the port box, and prompts that note the
// window's errors and record the frames it sends to the port it opened.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <string>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvktest/data_folders.h"
#include "tvkgui/prompts.h"
#include "tvktest/display_frames.h"
#include "tvktest/pseudo_terminal.h"
#include "tvktest/recording_ports.h"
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

    // For the window under test: errors go to `errors`, frames to the recording.
    tvkgui::Prompts Prompts() {
        tvkgui::Prompts prompts;
        prompts.showError = [this](const QString& text) { errors << text; };
        prompts.openSink = ports_.Opener();
        return prompts;
    }

    QString PortName() const { return QString::fromStdString(line.PortName()); }
    // A port name that names nothing.
    QString MissingPort() const { return QString::fromStdString((folder / "ttyMissing").string()); }

    // The next frame sent that the test has not looked at yet, as Hex; "no frame" when there is
    // none. A window sends before the call that makes it send returns, so no waiting is needed.
    QByteArray NextFrame() {
        const auto sent = ports_.Sent();
        if (seen_ >= sent.size()) return QByteArrayLiteral("no frame");
        return Hex(sent[seen_++]);
    }
    std::size_t SentCount() const { return ports_.SentCount(); }
    // True when nothing was sent beyond the frames already looked at.
    bool NothingMoreSent() const { return ports_.SentCount() == seen_; }

    // The next frame that arrives on the real line, as Hex, for the tests that go end to end.
    // Bytes that do not come within `patience` are left 0, so a short frame shows.
    QByteArray ReadLineFrame(std::chrono::milliseconds patience = std::chrono::seconds(2)) {
        return Hex(ToFrame(line.Read(tvk::FrameColumns, patience)));
    }

    TempDir folder;
    PseudoTerminal line;
    QStringList errors;

  private:
    ScopedWorkingDirectory workingDir_{folder.path()};
    RecordingPorts ports_;
    std::size_t seen_ = 0;
};

}  // namespace tvktest
