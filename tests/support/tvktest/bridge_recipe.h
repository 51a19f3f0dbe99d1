#pragma once

// The README's bridge between a site's broker and the hub, read from the README itself so that
// the tests run the lines a user copies: the config block that follows the README's mention of
// tarvik-bridge.conf, with the hub's address made a loopback port.

#include <sstream>
#include <string>

#include "tvktest/temp_dir.h"

namespace tvktest {

// The bridge's lines with `address` pointing at 127.0.0.1:`hubPort`; empty when the README
// has no such block.
inline std::string ReadmeBridgeTo(const std::string& readme, int hubPort) {
    std::istringstream in(TempDir::Read(readme));
    std::string line;
    while (std::getline(in, line) && line.find("tarvik-bridge.conf") == std::string::npos) {
    }
    while (std::getline(in, line) && !line.starts_with("```")) {
    }
    std::string config;
    while (std::getline(in, line) && !line.starts_with("```")) {
        if (line.starts_with("address ")) line = "address 127.0.0.1:" + std::to_string(hubPort);
        config += line + "\n";
    }
    return config;
}

}  // namespace tvktest
