#pragma once

// Writes the agent's state folder on a thread of its own, at the lowest priority, so that a
// save never holds up a frame's first bytes: when a group order reaches a hundred agents on one
// machine at once, the boards get their first bytes first and the disks follow a moment later,
// while the frames are on the line. (The last byte of a new show's first frame waits for its
// save: see Hurry.)
//
// A show nobody waits for settles a moment before it is written (the agent gives it half a
// frame's time on the line, the board's first frame being on its way): when a group order wakes
// a hundred agents on one busy machine, their saves and publishing then do not take the
// processors from the boards still waiting for their first bytes, and a burst of orders costs
// one write. A show somebody waits for (an order that asked for an answer) is written at once,
// with whatever waits.
//
// Saves are done in the order asked. A show still waiting when a newer one comes is not written
// at all, and its callers get the newer one's result, as it is what a restart brings back; the
// same holds for a note. What waits when the keeper stops is written at once, before it ends.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tvkagent/show_store.h"

namespace tvk::agent {

class StateKeeper {
  public:
    // Told of every show written, or that could not be (the result's message is then the
    // sentence to report), on the keeper's thread.
    using Written = std::function<void(const std::string& showJson, const StoreResult& result)>;

    using Clock = std::chrono::steady_clock;

    // `settling`: how long a show or note nobody waits for waits before it is written.
    StateKeeper(ShowStore store, Written written, Clock::duration settling);
    ~StateKeeper();  // stops
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // Writes what waits, then ends the thread. What is asked afterwards is written at once, on
    // the caller's thread.
    void Stop();

    // What is done once the show is on the disk, or could not be put there.
    using Then = std::function<void(const StoreResult& kept)>;

    // Whether somebody waits for a show to be on the disk.
    enum class Waited { No, Yes };

    // The result: done, or the sentence saying why the show could not be kept; `then` is called
    // with it on the keeper's thread. A show that is waited for is written at once.
    std::shared_future<StoreResult> KeepShow(std::string showJson, Waited waited = Waited::No,
                                             Then then = {});
    // A note that cannot be kept is let be.
    void KeepNote(std::string name, std::string text);

    // Writes the show that waits at once, on the caller's thread, unless the keeper's own thread
    // has begun it: for a board whose frame waits for the show to be on the disk, which must not
    // wait for a thread that gives way to everyone.
    void Hurry();

    const ShowStore& Store() const { return store_; }

  private:
    struct Waiting {
        std::string text;
        std::promise<StoreResult> done;
        std::shared_future<StoreResult> result;
        std::vector<Then> thens;
    };

    void Work();
    // Writes the show and tells whoever waits for it. Called with `disk_` held.
    void Write(Waiting& show);
    // Sets when what is asked now is written, given whether anything already waits. Called
    // with the lock held.
    void Due(bool nothingWaited, Waited waited);
    // Saves now and tells; a failure's message is the sentence to report.
    StoreResult Save(const std::string& showJson) const;

    const ShowStore store_;
    const Written written_;
    const Clock::duration settling_;

    std::mutex disk_;  // one save at a time, in the order asked: taken before `mutex_`
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Waiting> show_;
    std::optional<std::pair<std::string, std::string>> note_;  // name and text
    Clock::time_point due_;                                    // when what waits is written
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace tvk::agent
