#include "tvkagent/boards.h"

#include <nlohmann/json.hpp>

#include "tvkagent/mqtt_sink.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

// The board id in "tarvik/ID/state"; empty for any other topic.
std::string_view BoardOf(std::string_view topic) {
    constexpr std::string_view Prefix = "tarvik/";
    constexpr std::string_view Suffix = "/state";
    if (!topic.starts_with(Prefix) || !topic.ends_with(Suffix)) return {};
    const std::string_view id =
        topic.substr(Prefix.size(), topic.size() - Prefix.size() - Suffix.size());
    return IsValidBoardId(id) ? id : std::string_view{};
}

// A field of the state as JSON, null when missing.
std::string FieldJson(const Json& state, const char* field) {
    const auto found = state.find(field);
    return found == state.end() ? "null" : found->dump();
}

}  // namespace

void BoardDirectory::Take(std::string_view topic, std::string_view payload) {
    const std::string_view id = BoardOf(topic);
    if (id.empty()) return;
    std::lock_guard lock(mutex_);
    if (payload.empty()) {
        if (const auto found = boards_.find(id); found != boards_.end()) boards_.erase(found);
        return;
    }
    Board board;
    const Json state = Json::parse(payload, nullptr, false);
    if (state.is_object()) {
        const auto online = state.find("online");
        board.online = online == state.end() || (online->is_boolean() && online->get<bool>());
        board.item = FieldJson(state, "item");
        board.console = FieldJson(state, "console");
    } else {
        // A plain word: the will's "offline", or "online".
        board.online = payload == "online" || payload == "\"online\"";
        board.item = board.console = "null";
    }
    boards_.insert_or_assign(std::string(id), std::move(board));
}

std::string BoardDirectory::ListJson() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& [id, board] : boards_) {
        list.push_back({{"id", id},
                        {"online", board.online},
                        {"item", Json::parse(board.item)},
                        {"console", Json::parse(board.console)}});
    }
    return list.dump();
}

}  // namespace tvk
