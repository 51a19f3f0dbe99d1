#include "tvk/port.h"

#include <utility>

// What every platform shares: a DisplayPort owns its handle and hands it on when moved.
namespace tvk {

DisplayPort::~DisplayPort() {
    CloseDisplayPort(*this);
}

DisplayPort::DisplayPort(DisplayPort&& other) noexcept
    : handle_(std::exchange(other.handle_, NoPortHandle())), line_(other.line_) {}

DisplayPort& DisplayPort::operator=(DisplayPort&& other) noexcept {
    if (this != &other) {
        CloseDisplayPort(*this);
        handle_ = std::exchange(other.handle_, NoPortHandle());
        line_ = other.line_;
    }
    return *this;
}

}  // namespace tvk
