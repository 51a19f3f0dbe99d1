#pragma once

// The signals of a program without windows, taken one way in every such program. The catcher
// holds them back from every thread (those started after it too) and the program takes them
// when it looks between pieces of its work, or while it waits: no handler runs, so no system
// call of any thread is cut short by a signal, and a program with threads needs nothing more.

#include <chrono>
#include <initializer_list>
#include <vector>

namespace tvk {

class SignalCatcher {
  public:
    // From now on SIGINT and SIGTERM (on Windows: Ctrl-C, Ctrl-Break, the console closing, a
    // log-off) ask the program to end, and each of `others` (such as SIGHUP, SIGWINCH; none
    // come on Windows) is kept for Came; 0 stands for one the system lacks, which never comes.
    // Made before the program starts any thread.
    explicit SignalCatcher(std::initializer_list<int> others = {});
    SignalCatcher(const SignalCatcher&) = delete;
    SignalCatcher& operator=(const SignalCatcher&) = delete;

    // Whether the program has been asked to end.
    bool EndAsked();
    // Whether `signal` (one of `others`) came since the last time this was asked.
    bool Came(int signal);
    // Returns after `time`, or at once when a signal comes.
    void Rest(std::chrono::steady_clock::duration time);
    // Returns once the program is asked to end.
    void WaitForEnd();

  private:
    void Take(int signal);
    void TakeWaiting();

    std::vector<int> others_;
    std::vector<int> came_;
    bool endAsked_ = false;
};

// Asks the program to end as SIGTERM does: a service manager's stop.
void AskToEnd();

}  // namespace tvk
