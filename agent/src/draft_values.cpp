/*
 * Keeps a bounded list of topics with the last payload heard on each, ordered from the one wanted
 * longest ago to the latest. Want changes the list and reports what came and went; Take fills in
 * payloads only for topics on it. One mutex guards the list, and results are copies that stay
 * valid after it is released.
 */
#include "tvkagent/draft_values.h"

#include <algorithm>

#include "tvkshow/live_text.h"

namespace tvk::agent {

DraftValues::Change DraftValues::Want(const std::vector<std::string>& topics) {
    std::lock_guard lock(mutex_);
    Change change;
    for (const std::string& topic : topics) {
        const auto found = std::ranges::find(entries_, topic, &Entry::topic);
        if (found != entries_.end()) {
            // Moves the topic to the end with its payload kept: wanting A turns A B C into B C A.
            std::rotate(found, found + 1, entries_.end());
            continue;
        }
        // The front was wanted longest ago, so it makes room.
        if (entries_.size() >= MaxTopics) {
            change.dropped.push_back(entries_.front().topic);
            entries_.erase(entries_.begin());
        }
        entries_.push_back({topic, std::nullopt});
        change.added.push_back(topic);
    }
    return change;
}

bool DraftValues::Listens(std::string_view topic) const {
    std::lock_guard lock(mutex_);
    return std::ranges::find(entries_, topic, &Entry::topic) != entries_.end();
}

bool DraftValues::Take(std::string_view topic, std::string_view payload) {
    std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(entries_, topic, &Entry::topic);
    if (found == entries_.end()) return false;
    // A payload too large for any value to pick from is kept as none.
    if (payload.size() > show::MaxValuePayloadBytes) {
        found->heard.reset();
    } else {
        found->heard = Heard{std::string(payload), std::chrono::system_clock::now()};
    }
    // Says that the topic is listened to, even if its payload was not kept.
    return true;
}

std::optional<DraftValues::Heard> DraftValues::Last(std::string_view topic) const {
    std::lock_guard lock(mutex_);
    const auto found = std::ranges::find(entries_, topic, &Entry::topic);
    return found == entries_.end() ? std::nullopt : found->heard;
}

std::vector<std::string> DraftValues::Topics() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> topics;
    for (const Entry& entry : entries_) topics.push_back(entry.topic);
    return topics;
}

}  // namespace tvk::agent
