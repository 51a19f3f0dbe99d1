/*
 * Fills in each callback the caller left empty with the standard message box or serial port
 * opener, keeping those already set. The box callbacks hold the bare window pointer, so they must
 * not be called once it is destroyed.
 */
#include "tvkgui/prompts.h"

#include "tvkgui/messages.h"

namespace tvkgui {

Prompts WithStandardBoxes(Prompts prompts, QWidget* window) {
    if (!prompts.showError) {
        prompts.showError = [window](const QString& text) { ShowError(window, text); };
    }
    if (!prompts.showMessage) {
        prompts.showMessage = [window](const QString& text) { ShowMessage(window, text); };
    }
    if (!prompts.confirm) {
        prompts.confirm = [window](const QString& question) { return Confirm(window, question); };
    }
    if (!prompts.openSink) {
        prompts.openSink = [](const QString& portName) { return OpenSerialSink(portName); };
    }
    return prompts;
}

}  // namespace tvkgui
