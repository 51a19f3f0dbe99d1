#pragma once

// Points the XDG data folders at an empty folder for the object's lifetime, so that a glyph
// table installed on the machine (/usr/share/tvk, ~/.local/share/tvk) is not found by code that
// must see none. Child processes started meanwhile inherit the setting.

#include <cstdlib>
#include <optional>
#include <string>

#include "tvktest/temp_dir.h"

namespace tvktest {

class ScopedNoInstalledData {
  public:
    ScopedNoInstalledData() {
        for (Saved& saved : saved_) {
            if (const char* value = std::getenv(saved.name)) saved.value = value;
            setenv(saved.name, empty_.path().c_str(), 1);
        }
    }
    ~ScopedNoInstalledData() {
        for (const Saved& saved : saved_) {
            if (saved.value) {
                setenv(saved.name, saved.value->c_str(), 1);
            } else {
                unsetenv(saved.name);
            }
        }
    }
    ScopedNoInstalledData(const ScopedNoInstalledData&) = delete;
    ScopedNoInstalledData& operator=(const ScopedNoInstalledData&) = delete;

  private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    TempDir empty_;
    Saved saved_[2] = {{"XDG_DATA_HOME", {}}, {"XDG_DATA_DIRS", {}}};
};

}  // namespace tvktest
