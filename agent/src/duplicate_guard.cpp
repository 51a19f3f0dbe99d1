#include "tvkagent/duplicate_guard.h"

#include <algorithm>

#include "tvkshow/json_read.h"

namespace tvk::agent {

std::optional<int> DuplicateIdGuard::StateSeen(std::string_view payload) {
    const JsonRead read = ReadJson(payload);
    if (!read || !read->is_object()) return std::nullopt;
    const auto instance = read->find("instance");
    const auto online = read->find("online");
    if (instance == read->end() || !instance->is_string() || *instance == instance_) {
        return std::nullopt;
    }
    if (online == read->end() || *online != true) return std::nullopt;
    // A state of our own last run, ended by a crash, is there until the broker notices; another
    // agent has also just taken our connection away.
    if (!lost_) return std::nullopt;
    delay_ = delay_ == 0 ? 30 : std::min(delay_ * 2, 600);
    return delay_;
}

}  // namespace tvk::agent
