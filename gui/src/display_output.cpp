#include "tvkgui/display_output.h"

#include <QWidget>
#include <string_view>

#include "tvk/data_files.h"
#include "tvk/files.h"
#include "tvk/render.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"
#include "tvkgui/send_preview.h"

namespace tvkgui {

DisplayOutput::DisplayOutput(QWidget* window, const Prompts& prompts)
    : window_(window), prompts_(WithStandardBoxes(prompts, window)) {}

void DisplayOutput::Open(const QString& portName) {
    ClosePort();
    bool failed = false;
    OpenedSink opened = prompts_.openSink(portName);
    sink_ = std::move(opened.sink);
    port_.Tried(portName, sink_ != nullptr, opened.reason);
    if (!sink_) {
        prompts_.showError(CannotOpenPortMessage(portName, opened.reason));
        failed = true;
    }
    const std::filesystem::path tablePath = tvk::FindGlyphTable();
    if (const auto loaded = tvk::LoadGlyphTable(table_, tablePath); !loaded) {
        prompts_.showError(
            CannotOpenText(QString::fromStdU16String(tablePath.u16string()), loaded.Error()));
        failed = true;
    }
    if (!failed) return;
    // Closing the window runs its close handler, which closes the port. During start-up the
    // window is not shown yet and must stay, so only the port is closed.
    if (startingUp_) {
        sink_.reset();  // the reason an open failed stays in the status line
    } else {
        window_->close();
    }
}

void DisplayOutput::StartUp(const std::function<void()>& openAction) {
    startingUp_ = true;
    openAction();
    startingUp_ = false;
}

void DisplayOutput::ClosePort() {
    sink_.reset();
    port_.Closed();
}

QString DisplayOutput::PortStatus() const {
    return port_.Status(sink_ != nullptr);
}

void DisplayOutput::Render(const QByteArray& displayBytes, std::size_t cellOffset) {
    tvk::RenderText(
        frame_, table_,
        std::string_view(displayBytes.constData(), static_cast<std::size_t>(displayBytes.size())),
        cellOffset);
}

tvk::SendStatus DisplayOutput::SendFrame() {
    if (!sink_) return tvk::SendStatus::NoLine;
    const tvk::SendStatus status = sink_->Send(frame_);
    if (status == tvk::SendStatus::Sent && preview_) preview_->ShowSent(frame_);
    return status;
}

}  // namespace tvkgui
