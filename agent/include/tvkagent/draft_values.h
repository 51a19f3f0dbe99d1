#pragma once

// What the broker holds on the topics of values that a show being edited in the console uses
// and the board's show does not: the agent listens to a few such topics while they are asked
// for, so that the console's preview shows a value's text before the show is saved.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tvk::agent {

class DraftValues {
  public:
    // At most this many topics are listened to: one asked for beyond them makes the one asked
    // for longest ago go.
    static constexpr std::size_t MaxTopics = 16;

    struct Heard {
        std::string payload;
        std::chrono::system_clock::time_point at;
    };

    struct Change {
        std::vector<std::string> added;    // to subscribe to
        std::vector<std::string> dropped;  // to leave
    };

    // Listens to `topics` (those not listened to yet are added, made the newest).
    Change Want(const std::vector<std::string>& topics);
    bool Listens(std::string_view topic) const;
    // Keeps the payload of a message on a topic listened to; false for another topic.
    bool Take(std::string_view topic, std::string_view payload);
    std::optional<Heard> Last(std::string_view topic) const;
    std::vector<std::string> Topics() const;

  private:
    struct Entry {
        std::string topic;
        std::optional<Heard> heard;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // the one asked for longest ago first
};

}  // namespace tvk::agent
