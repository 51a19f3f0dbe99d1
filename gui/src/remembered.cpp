/*
 * Keeps window values, the dialog folder and the window's place in a QSettings store, or only the
 * folder in memory when there is no store. ForEachValue pairs each key with its member of
 * Remembered, and both StartValues and Save walk that list, so reading and writing use the same
 * keys. Copies of a Memory share one State, so a folder noted through one is seen by the others.
 */
#include "tvkgui/remembered.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace tvkgui {

namespace {

const QString FolderKey = QStringLiteral("folder");
const QString PlaceKey = QStringLiteral("geometry");

// Calls `visit` with the key and the member of each value.
template <typename Visit>
void ForEachValue(Visit visit) {
    // A new member of Remembered needs a line here to be stored, and a Read overload if its type
    // is new. Changing a key orphans the values users already have under it.
    visit(QStringLiteral("port"), &Remembered::port);
    visit(QStringLiteral("speed"), &Remembered::speed);
    visit(QStringLiteral("position"), &Remembered::position);
    visit(QStringLiteral("send"), &Remembered::send);
    visit(QStringLiteral("centred"), &Remembered::centred);
}

void Read(const QVariant& stored, std::optional<QString>& value) {
    if (const QString text = stored.toString(); !text.isEmpty()) value = text;
}

// Goes through text so that " 40 " reads as 40, while "abc" or a number too large for int leaves
// `value` empty.
void Read(const QVariant& stored, std::optional<int>& value) {
    bool isNumber = false;
    const int number = stored.toString().trimmed().toInt(&isNumber);
    if (isNumber) value = number;
}

void Read(const QVariant& stored, std::optional<bool>& value) {
    const QString text = stored.toString().trimmed().toLower();
    if (text == QStringLiteral("true") || text == QStringLiteral("1")) value = true;
    if (text == QStringLiteral("false") || text == QStringLiteral("0")) value = false;
}

}  // namespace

struct Memory::State {
    std::unique_ptr<QSettings> settings;  // none: nothing is kept between runs
    QString folder;
};

Memory::Memory() : state_(std::make_shared<State>()) {}

Memory::Memory(std::unique_ptr<QSettings> settings) : Memory() {
    // Read while `settings` still owns the store; the next line moves it away.
    state_->folder = settings->value(FolderKey).toString();
    state_->settings = std::move(settings);
}

Memory Memory::ForProgram(const QString& program) {
    return Memory(
        std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Tarvik"), program));
}

Memory Memory::InFile(const QString& path) {
    return Memory(std::make_unique<QSettings>(path, QSettings::IniFormat));
}

Remembered Memory::StartValues(const Remembered& given) const {
    Remembered values;
    // `member` is auto because the member pointers differ in type; that type also picks the Read
    // overload.
    ForEachValue([&](const QString& key, auto member) {
        // Tests whether an option was given, not its value: a given false or 0 still replaces the
        // stored one.
        if (given.*member) {
            values.*member = given.*member;
        } else if (state_->settings) {
            Read(state_->settings->value(key), values.*member);
        }
    });
    return values;
}

QString Memory::Folder() const {
    // A folder since removed or renamed would leave the dialog nowhere.
    if (!state_->folder.isEmpty() && QFileInfo(state_->folder).isDir()) return state_->folder;
    return QDir::homePath();
}

void Memory::NoteFolderOf(const QString& file) {
    if (!file.isEmpty()) state_->folder = QFileInfo(file).absolutePath();
}

void Memory::RestorePlace(QWidget* window) const {
    // With no place stored the byte array is empty, and restoreGeometry leaves the window as it
    // is.
    if (state_->settings) window->restoreGeometry(state_->settings->value(PlaceKey).toByteArray());
}

void Memory::Save(const QWidget* window, const Remembered& values) {
    QSettings* settings = state_->settings.get();
    if (settings == nullptr) return;
    ForEachValue([&](const QString& key, auto member) {
        // A value left unset keeps what was stored before; it is not erased.
        if (values.*member) settings->setValue(key, *(values.*member));
    });
    if (!state_->folder.isEmpty()) settings->setValue(FolderKey, state_->folder);
    settings->setValue(PlaceKey, window->saveGeometry());
    // Writes to disk now instead of when QSettings gets round to it.
    settings->sync();
}

}  // namespace tvkgui
