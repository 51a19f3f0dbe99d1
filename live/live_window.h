#pragma once

// The live text window: every change of its text box puts the text on the display at once, from
// the left edge or centred.

#include <QWidget>
#include <cstddef>

#include "tvkgui/display_output.h"
#include "tvkgui/port_box.h"
#include "tvkgui/prompts.h"
#include "tvkgui/remembered.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tvkgui {
class SendPreview;
}

namespace tvklive {

// The longest text the box takes: the display's 30 text cells.
inline constexpr int MaxTextLength = 30;

// The first cell of a text of `length` characters: 0, or when centred 15 - length / 2 (rounded
// down), so that an odd-length text leans half a cell to the right.
std::size_t CellOffset(std::size_t length, bool centred);

// How the window starts: what it remembers, and the command line can change the port.
struct LiveSettings {
    QString port = QStringLiteral("COM1");
    bool centred = false;
    tvkgui::Memory memory = {};  // where the window puts itself and keeps its values when it closes
};

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The prompts' showError reports failed opens and their openSink opens the port.
    explicit TForm1(const LiveSettings& settings = {}, const tvkgui::Prompts& prompts = {},
                    QWidget* parent = nullptr);

    tvkgui::DisplayOutput& output() { return output_; }
    const tvkgui::SendPreview& preview() const { return *Preview; }

    // Start-up: a click of Open port for the port in the box; the keyboard goes to the text box.
    void FormCreate();
    // Reopens the port named in the box and reloads the glyph table.
    void BReInitClick();
    // Renders the whole text and sends the frame, whether or not a port is open.
    void RealtimeTextChange();
    // The window is closing: the port is closed.
    void clh();

  protected:
    // Closes the port and remembers what the user set.
    void closeEvent(QCloseEvent* event) override;

  private:
    tvkgui::DisplayOutput output_;
    tvkgui::Memory memory_;

    tvkgui::PortBox* PNum;
    QPushButton* BReInit;
    QLineEdit* RealtimeText;
    QCheckBox* Center;
    tvkgui::SendPreview* Preview;
};

}  // namespace tvklive
