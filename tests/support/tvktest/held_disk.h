#pragma once

// A disk for the agent's state folder that holds every flush until it is let go, and counts
// them: the stand-in for a slow disk that ShowStore takes as its flush (a plain function, so the
// disk in use is reached through one pointer, set by the test that holds it).

#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace tvktest {

struct HeldDisk {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    int flushes = 0;
    int waiting = 0;

    void Release() {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
    void AwaitWaiting() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return waiting > 0; });
    }
};

// The disk HeldSync holds; set by the test while it runs.
inline HeldDisk* heldDisk = nullptr;

inline int HeldSync(int fd) {
    std::unique_lock lock(heldDisk->mutex);
    ++heldDisk->waiting;
    heldDisk->changed.notify_all();
    heldDisk->changed.wait(lock, [] { return !heldDisk->held; });
    ++heldDisk->flushes;
    return fsync(fd);
}

}  // namespace tvktest
