/*
 * Installs one handler for several signals.
 */
#include "tvk/signals.h"

#include <csignal>

namespace tvk {

void CatchSignals(std::initializer_list<int> signals, void (*handler)(int)) {
#ifdef _WIN32
    for (const int signal : signals) std::signal(signal, handler);
#else
    // The zeroed flags leave out SA_RESTART, so a caught signal can end a blocking call with
    // EINTR.
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = handler;
    for (const int signal : signals) sigaction(signal, &action, nullptr);
#endif
}

}  // namespace tvk
