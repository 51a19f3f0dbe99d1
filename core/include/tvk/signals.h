#pragma once

// Signals routed to a handler of the program's own, which sets a flag the program looks at
// between pieces of its work.

#include <initializer_list>

namespace tvk {

// From now on each of `signals` runs `handler`. On POSIX a system call the signal interrupts is
// not restarted, so that a wait the program is in ends at once.
void CatchSignals(std::initializer_list<int> signals, void (*handler)(int));

}  // namespace tvk
