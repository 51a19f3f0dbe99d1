#include "tvkagent/state_keeper.h"

#include <cstdio>
#include <utility>

#include "platform.h"

namespace tvk::agent {

StateKeeper::StateKeeper(ShowStore store, Written written, Clock::duration settling)
    : store_(std::move(store)), written_(std::move(written)), settling_(settling) {
    worker_ = std::thread([this] {
        platform::YieldToEveryone();
        Work();
    });
}

StateKeeper::~StateKeeper() {
    Stop();
}

void StateKeeper::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void StateKeeper::Due(bool nothingWaited, Waited waited) {
    const auto now = Clock::now();
    if (waited == Waited::Yes) {
        due_ = now;
    } else if (nothingWaited) {
        // Counted from the first save that waits, so that orders coming steadily still reach
        // the disk.
        due_ = now + settling_;
    }
}

std::shared_future<StoreResult> StateKeeper::KeepShow(std::string showJson, Waited waited,
                                                      Then then) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        std::lock_guard disk(disk_);
        std::promise<StoreResult> done;
        const StoreResult saved = Save(showJson);
        done.set_value(saved);
        if (then) then(saved);
        return done.get_future().share();
    }
    Due(!show_ && !note_, waited);
    if (!show_) {
        show_.emplace();
        show_->result = show_->done.get_future().share();
    }
    show_->text = std::move(showJson);
    if (then) show_->thens.push_back(std::move(then));
    const std::shared_future<StoreResult> result = show_->result;
    lock.unlock();
    changed_.notify_all();
    return result;
}

void StateKeeper::KeepNote(std::string name, std::string text) {
    {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            lock.unlock();
            std::lock_guard disk(disk_);
            static_cast<void>(store_.SaveNote(name, text));
            return;
        }
        Due(!show_ && !note_, Waited::No);
        note_.emplace(std::move(name), std::move(text));
    }
    changed_.notify_all();
}

StoreResult StateKeeper::Save(const std::string& showJson) const {
    StoreResult saved = store_.Save(showJson);
    if (!saved) {
        const std::string message = "the show plays but cannot be kept in " +
                                    store_.ShowPath().string() + ": " + saved.Message();
        std::fprintf(stderr, "tvkd: %s\n", message.c_str());
        saved = Failure<StoreError>{StoreError::CannotWrite, message};
    }
    if (written_) written_(showJson, saved);
    return saved;
}

void StateKeeper::Write(Waiting& show) {
    const StoreResult saved = Save(show.text);
    show.done.set_value(saved);
    for (const Then& then : show.thens) then(saved);
}

void StateKeeper::Hurry() {
    std::lock_guard disk(disk_);
    std::optional<Waiting> show;
    {
        std::lock_guard lock(mutex_);
        show.swap(show_);
    }
    // A note that waits is left for the keeper's thread: it comes after its show either way.
    if (show) Write(*show);
}

void StateKeeper::Work() {
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || show_ || note_; });
            if (!show_ && !note_) return;  // stopping, and nothing waits
            // A show asked for at once while this waits moves the time forward.
            while (!stopping_ && Clock::now() < due_) changed_.wait_until(lock, due_);
        }
        std::lock_guard disk(disk_);
        std::optional<Waiting> show;
        std::optional<std::pair<std::string, std::string>> note;
        {
            std::lock_guard lock(mutex_);
            show.swap(show_);
            note.swap(note_);
        }
        // The show before the note: a note naming an order whose show is not on the disk would
        // pass that order over after a crash.
        if (show) Write(*show);
        if (note) static_cast<void>(store_.SaveNote(note->first, note->second));
    }
}

}  // namespace tvk::agent
