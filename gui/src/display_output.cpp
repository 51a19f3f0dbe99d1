#include "tvkgui/display_output.h"

#include <QFile>
#include <QWidget>
#include <string_view>

#include "tvk/files.h"
#include "tvk/render.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"

namespace tvkgui {

DisplayOutput::DisplayOutput(QWidget* window)
    : showError([window](const QString& text) { ShowError(window, text); }), window_(window) {}

void DisplayOutput::Open(const QString& portName) {
    ClosePort();
    bool failed = false;
    port_ = tvk::OpenDisplayPort(QFile::encodeName(portName).toStdString(), tvk::PortBaudRate);
    if (!port_.IsOpen()) {
        showError(QStringLiteral("Невозможно открыть ") + portName);
        failed = true;
    }
    if (const tvk::FileStatus loaded = tvk::LoadGlyphTable(table_); !loaded) {
        showError(CannotOpenText(QString::fromLatin1(tvk::GlyphTableFileName), loaded));
        failed = true;
    }
    if (!failed) return;
    // Closing the window runs its close handler, which closes the port. During start-up the
    // window is not shown yet and must stay, so only the port is closed.
    if (startingUp_) {
        ClosePort();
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
    tvk::CloseDisplayPort(port_);
}

void DisplayOutput::Render(const QByteArray& displayBytes, std::size_t cellOffset) {
    tvk::RenderText(
        frame_, table_,
        std::string_view(displayBytes.constData(), static_cast<std::size_t>(displayBytes.size())),
        cellOffset);
}

void DisplayOutput::SendFrame() {
    tvk::SendFrame(port_, frame_);
}

}  // namespace tvkgui
