// The serial ports Windows lists in the registry, each value of SERIALCOMM naming one COM port.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <string>

#include "tvk/port_list.h"

namespace tvk {

namespace {

struct KeyCloser {
    HKEY key = nullptr;
    ~KeyCloser() {
        if (key != nullptr) RegCloseKey(key);
    }
};

}  // namespace

std::vector<std::string> FindSerialPorts() {
    std::vector<std::string> ports;
    KeyCloser serialComm;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                      &serialComm.key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD index = 0;; ++index) {
        char valueName[256];
        DWORD valueNameLength = sizeof valueName;
        char data[256];
        DWORD dataLength = sizeof data - 1;
        DWORD type = 0;
        const LONG result =
            RegEnumValueA(serialComm.key, index, valueName, &valueNameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data), &dataLength);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS || type != REG_SZ) continue;  // too long or not a name
        data[dataLength] = '\0';  // the stored string may lack its terminator
        const std::string name(data);
        if (!name.empty()) ports.push_back(name);
    }
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return PortNameLess(a, b); });
    return ports;
}

}  // namespace tvk
