#include "tvk/signals.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>

#include <condition_variable>
#include <mutex>
#else
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#endif

namespace tvk {

#ifdef _WIN32

namespace {

// What the console's control handler tells: the system calls it on a thread of its own and with
// no context, so the request is the process's.
struct EndRequest {
    std::mutex mutex;
    std::condition_variable asked;
    bool ended = false;
};

EndRequest& TheEndRequest() {
    static EndRequest request;
    return request;
}

BOOL WINAPI OnConsoleControl(DWORD event) {
    AskToEnd();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // The console closing, a log-off or a shutdown: the system ends the process as soon as this
    // returns, so it never does; the process ends once the program has stopped, or at the
    // system's time limit.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

SignalCatcher::SignalCatcher(std::initializer_list<int> others) : others_(others) {
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void SignalCatcher::TakeWaiting() {
    EndRequest& request = TheEndRequest();
    const std::lock_guard lock(request.mutex);
    endAsked_ = endAsked_ || request.ended;
}

void SignalCatcher::Rest(std::chrono::steady_clock::duration time) {
    EndRequest& request = TheEndRequest();
    std::unique_lock lock(request.mutex);
    request.asked.wait_for(lock, time, [&] { return request.ended; });
}

void SignalCatcher::WaitForEnd() {
    EndRequest& request = TheEndRequest();
    std::unique_lock lock(request.mutex);
    request.asked.wait(lock, [&] { return request.ended; });
    endAsked_ = true;
}

void AskToEnd() {
    EndRequest& request = TheEndRequest();
    {
        const std::lock_guard lock(request.mutex);
        request.ended = true;
    }
    request.asked.notify_all();
}

#else

namespace {

sigset_t SetOf(const std::vector<int>& others) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    for (const int signal : others) sigaddset(&signals, signal);
    return signals;
}

// The signal `signals` holds waiting when one comes within `wait`; 0 when none came.
int WaitForOne(const sigset_t& signals, std::chrono::nanoseconds wait) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec time{static_cast<std::time_t>(seconds.count()),
                        static_cast<long>((wait - seconds).count())};
    const int signal = sigtimedwait(&signals, nullptr, &time);
    return signal > 0 ? signal : 0;
}

}  // namespace

SignalCatcher::SignalCatcher(std::initializer_list<int> others) : others_(others) {
    const sigset_t signals = SetOf(others_);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void SignalCatcher::Take(int signal) {
    if (signal == SIGINT || signal == SIGTERM) {
        endAsked_ = true;
    } else if (std::ranges::find(came_, signal) == came_.end()) {
        came_.push_back(signal);
    }
}

void SignalCatcher::TakeWaiting() {
    const sigset_t signals = SetOf(others_);
    while (const int signal = WaitForOne(signals, std::chrono::nanoseconds::zero())) Take(signal);
}

void SignalCatcher::Rest(std::chrono::steady_clock::duration time) {
    if (time <= time.zero()) return;
    const sigset_t signals = SetOf(others_);
    if (const int signal = WaitForOne(signals, time)) Take(signal);
}

void SignalCatcher::WaitForEnd() {
    const sigset_t signals = SetOf(others_);
    while (!endAsked_) {
        int signal = 0;
        if (sigwait(&signals, &signal) == 0) Take(signal);
    }
}

void AskToEnd() {
    kill(getpid(), SIGTERM);
}

#endif

bool SignalCatcher::EndAsked() {
    TakeWaiting();
    return endAsked_;
}

bool SignalCatcher::Came(int signal) {
    TakeWaiting();
    const auto found = std::ranges::find(came_, signal);
    if (found == came_.end()) return false;
    came_.erase(found);
    return true;
}

}  // namespace tvk
