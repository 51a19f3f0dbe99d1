#pragma once

// The port box of the windows that drive the display: an editable list of the serial ports
// found on this machine, looked for again each time the list opens, in which any other name can
// still be typed. Its text, found or typed, is the port that Open uses.

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace tvkgui {

class PortBox : public QComboBox {
    Q_OBJECT

  public:
    // Lists the ports `find` gives (empty: tvk::FindSerialPorts) and shows `port`, whether it is
    // among them or not.
    using PortFinder = std::function<std::vector<std::string>()>;
    explicit PortBox(const QString& port, PortFinder find = {}, QWidget* parent = nullptr);

    void showPopup() override;

  private:
    // Lists the ports found now and shows `text`.
    void ListPorts(const QString& text);

    PortFinder find_;
};

}  // namespace tvkgui
