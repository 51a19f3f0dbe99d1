#include "tvkgui/port_box.h"

#include <QCompleter>
#include <QFile>

#include "tvk/port_list.h"

namespace tvkgui {

PortBox::PortBox(const QString& port, PortFinder find, QWidget* parent)
    : QComboBox(parent), find_(std::move(find)) {
    if (!find_) find_ = [] { return tvk::FindSerialPorts(); };
    setEditable(true);
    // A name typed is used as it is, not added to the list of ports found.
    setInsertPolicy(QComboBox::NoInsert);
    completer()->setCaseSensitivity(Qt::CaseSensitive);  // so are device names
    // As wide as a port name usually is, whatever is listed: a long name in the list would
    // otherwise widen the fixed-size windows. The list itself opens as wide as its names.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    // It takes the room the windows' layouts give a text box.
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    ListPorts(port);
}

void PortBox::showPopup() {
    ListPorts(currentText());
    QComboBox::showPopup();
}

void PortBox::ListPorts(const QString& text) {
    QStringList found;
    for (const std::string& port : find_()) found << QFile::decodeName(port.c_str());
    QStringList listed;
    for (int i = 0; i < count(); ++i) listed << itemText(i);
    if (found != listed) {
        clear();
        addItems(found);
    }
    setCurrentIndex(findText(text));
    setEditText(text);
}

}  // namespace tvkgui
