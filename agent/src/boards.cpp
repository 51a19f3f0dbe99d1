#include "tvkagent/boards.h"

#include <algorithm>

#include "tvknet/address.h"
#include "tvknet/protocol.h"
#include "tvkshow/json_read.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

constexpr std::size_t MaxConsoleAddress = 300;
constexpr std::size_t MaxItemWord = 16;
constexpr std::size_t MaxPortWords = 200;

// The text at `key` of `state` when it is one of at most `most` bytes; null otherwise.
Json ShortTextOf(const Json& state, const char* key, std::size_t most) {
    const auto text = state.find(key);
    if (text == state.end() || !text->is_string()) return nullptr;
    return text->get_ref<const std::string&>().size() <= most ? *text : Json(nullptr);
}

// What a board shows: an item number, or a short word ("alert", "live"); anything else is null.
Json ItemOf(const Json& state) {
    const auto item = state.find("item");
    if (item == state.end()) return nullptr;
    if (item->is_number_unsigned()) return *item;
    return ShortTextOf(state, "item", MaxItemWord);
}

Json ConsoleOf(const Json& state) {
    const auto console = state.find("console");
    if (console == state.end() || !console->is_string()) return nullptr;
    const auto& address = console->get_ref<const std::string&>();
    return IsConsoleAddress(address) ? *console : Json(nullptr);
}

}  // namespace

bool IsConsoleAddress(std::string_view address) {
    if (address.size() > MaxConsoleAddress) return false;
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (!address.starts_with(scheme)) continue;
        std::string_view rest = address.substr(scheme.size());
        if (!rest.ends_with(":") && rest.ends_with("/")) rest.remove_suffix(1);
        const auto colon = rest.rfind(':');
        if (colon == std::string_view::npos || colon == 0) return false;
        const std::string_view port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5 ||
            !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        std::string_view host = rest.substr(0, colon);
        if (host.starts_with('[') && host.ends_with(']') && host.size() > 2) {
            host = host.substr(1, host.size() - 2);
            return std::ranges::all_of(host, [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                       c == ':' || c == '.';
            });
        }
        return std::ranges::all_of(host, [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.';
        });
    }
    return false;
}

void BoardDirectory::Take(std::string_view topic, std::string_view payload) {
    const std::string_view id = topics::BoardOfState(topic);
    if (id.empty() || payload.size() > MaxStateBytes) return;
    std::lock_guard lock(mutex_);
    if (payload.empty()) {
        if (const auto found = boards_.find(id); found != boards_.end()) boards_.erase(found);
        return;
    }
    Board board;
    board.heard = ++messages_;
    const JsonRead read = ReadJson(payload);
    if (read && read->is_object()) {
        const Json& state = *read;
        const auto online = state.find("online");
        board.online = online == state.end() || (online->is_boolean() && online->get<bool>());
        board.item = ItemOf(state);
        board.console = ConsoleOf(state);
        board.port = ShortTextOf(state, "port", MaxPortWords);
        board.alertKind = ShortTextOf(state, "alertKind", MaxItemWord);
    } else {
        // A plain word: the will's "offline", or "online".
        board.online = payload == "online" || payload == "\"online\"";
    }
    if (!boards_.contains(id)) MakeRoom();
    boards_.insert_or_assign(std::string(id), std::move(board));
}

void BoardDirectory::MakeRoom() {
    while (boards_.size() >= MaxBoards) {
        // The board silent longest goes, an offline one before any online one.
        const auto gone = std::ranges::min_element(boards_, [](const auto& a, const auto& b) {
            if (a.second.online != b.second.online) return !a.second.online;
            return a.second.heard < b.second.heard;
        });
        boards_.erase(gone);
    }
}

std::string BoardDirectory::ListJson() const {
    std::lock_guard lock(mutex_);
    Json list = Json::array();
    for (const auto& [id, board] : boards_) {
        list.push_back({{"id", id},
                        {"online", board.online},
                        {"item", board.item},
                        {"console", board.console},
                        {"port", board.port},
                        {"alertKind", board.alertKind}});
    }
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tvk
