#pragma once

// What the window programs keep between runs: the values the user left in a window (its port,
// speed, position, boxes ticked), the folder its file dialogs last showed and the window's place
// on the screen. A program reads them before it makes its window, so that start-up opens the
// port remembered, with every option given on its command line taking the place of what was
// remembered; the window writes them when it closes.

#include <QString>
#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace tvkgui {

// Values a window starts with, each empty when there is none: nothing (usable) was stored, or
// the command line did not give that option. Each program uses those it has.
struct Remembered {
    std::optional<QString> port = {};
    std::optional<int> speed = {};     // the ticker's speed bar
    std::optional<int> position = {};  // the clock's position bar
    std::optional<bool> send = {};     // the clock's "Включить отображение"
    std::optional<bool> centred = {};  // the live text's "По центру"
};

// Where a program keeps what it remembers. Copies share one store.
class Memory {
  public:
    // Keeps nothing between runs; the folder last used is still kept for the run.
    Memory();
    // The user's own settings of `program`, the program's file name, for the organization
    // "Tarvik".
    static Memory ForProgram(const QString& program);
    // A settings file of its own at `path`.
    static Memory InFile(const QString& path);

    // What is stored, with each value in `given` (the command line's) in place of the stored
    // one. A stored value that is not of its kind (a speed "abc", a box ticked "perhaps", an
    // empty port) counts as none, so that the window's own default stands.
    Remembered StartValues(const Remembered& given = {}) const;

    // The folder file dialogs open in: where a file was last chosen, else the home folder.
    QString Folder() const;
    // Notes the folder of `file`, just chosen in a file dialog; nothing when it is empty.
    void NoteFolderOf(const QString& file);

    // Puts `window` where it was when it last closed, before it is shown.
    void RestorePlace(QWidget* window) const;
    // Stores the values set in `values`, the window's place and the folder last used, and
    // writes them out.
    void Save(const QWidget* window, const Remembered& values);

  private:
    explicit Memory(std::unique_ptr<QSettings> settings);

    struct State;
    std::shared_ptr<State> state_;
};

// What a window starts with, for a `Settings` struct that has some of the members of Remembered,
// under the same names, and a Memory `memory`: what `memory` holds with the options `given` in
// its place, and the struct's own defaults where neither says anything. The settings keep
// `memory`, for the window to save to. Numbers are brought into range by the window's bars.
template <typename Settings>
Settings StartSettings(const Memory& memory, const Remembered& given = {}) {
    const Remembered start = memory.StartValues(given);
    Settings settings;
    if constexpr (requires { settings.port; }) settings.port = start.port.value_or(settings.port);
    if constexpr (requires { settings.speed; }) {
        settings.speed = start.speed.value_or(settings.speed);
    }
    if constexpr (requires { settings.position; }) {
        settings.position = start.position.value_or(settings.position);
    }
    if constexpr (requires { settings.send; }) settings.send = start.send.value_or(settings.send);
    if constexpr (requires { settings.centred; }) {
        settings.centred = start.centred.value_or(settings.centred);
    }
    settings.memory = memory;
    return settings;
}

}  // namespace tvkgui
