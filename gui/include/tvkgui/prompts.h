#pragma once

// How a window asks and tells the user, and where its frames go. Every window takes one of these
// in its constructor: a member left empty is the real thing (a dialog, a message box, the serial
// port), and tests fill in their own answers so that no modal window ever waits for a click.

#include <QMessageBox>
#include <QString>
#include <functional>

#include "tvkgui/frame_output.h"

class QWidget;

namespace tvkgui {

struct Prompts {
    std::function<QString()> chooseOpenFile;  // a file to open; empty when the user cancels
    std::function<QString()> chooseSaveFile;  // a file to save to; empty when the user cancels
    std::function<void(const QString& text)> showError;    // captioned "Ошибка"
    std::function<void(const QString& text)> showMessage;  // captioned with the program's name
    // A question answered Yes (true) or No, captioned with the program's name.
    std::function<bool(const QString& question)> confirm;
    // Unsaved changes: Save, Discard or Cancel.
    std::function<QMessageBox::StandardButton()> askSaveChanges;
    // Opens where frames go, by the name typed in the port box.
    SinkOpener openSink;
};

// Fills the empty message members and confirm with boxes over `window`, and an empty openSink with
// the serial port. The file choosers and askSaveChanges belong to each window, which fills them.
Prompts WithStandardBoxes(Prompts prompts, QWidget* window);

}  // namespace tvkgui
