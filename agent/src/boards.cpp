/*
 * Keeps the latest accepted state per board id and gives them all out as one JSON list. Take reads
 * the id from the topic and builds a fresh entry from the payload; a field that breaks its limit
 * becomes null and the rest of the message still counts. A message counter orders the boards by
 * when they last spoke, which decides who goes when the table is full. Take and ListJson lock the
 * same mutex, so a list never shows a half-replaced entry.
 */
#include "tvkagent/boards.h"

#include <algorithm>

#include "tvknet/address.h"
#include "tvknet/board_state.h"
#include "tvknet/protocol.h"
#include "tvkshow/json_read.h"

namespace tvk::agent {

namespace {

using Json = nlohmann::json;

constexpr std::size_t MaxConsoleAddress = 300;
constexpr std::size_t MaxItemWord = 16;
constexpr std::size_t MaxPortWords = 200;

// The text when it is one of at most `most` bytes; null otherwise.
Json ShortText(const std::string& text, std::size_t most) {
    // Text over the limit is dropped whole, not cut, so no character is split in the middle.
    return text.size() <= most ? Json(text) : Json(nullptr);
}

// What a board shows: an item number, or a short word ("alert", "live"); anything else is null.
Json ItemOf(const net::StateItem& item) {
    if (const auto* number = std::get_if<std::uint64_t>(&item)) return *number;
    if (const auto* word = std::get_if<std::string>(&item)) return ShortText(*word, MaxItemWord);
    return nullptr;
}

Json ConsoleOf(const std::string& console) {
    return IsConsoleAddress(console) ? Json(console) : Json(nullptr);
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
        // Only a bracketed host may hold colons; a bare IPv6 address, or empty brackets, falls to
        // the name check below and is refused.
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
    const std::string_view id = net::topics::BoardOfState(topic);
    // An oversized payload changes nothing: what was known of the board stays.
    if (id.empty() || payload.size() > MaxStateBytes) return;
    std::lock_guard lock(mutex_);
    // An empty payload, which is how MQTT clears a retained message, takes the board off the list.
    if (payload.empty()) {
        if (const auto found = boards_.find(id); found != boards_.end()) boards_.erase(found);
        return;
    }
    Board board;
    // A count, not a time: a higher number was heard later, whatever the clocks do.
    board.heard = ++messages_;
    const JsonRead read = ReadJson(payload);
    const std::optional<net::BoardState> state = read ? net::BoardStateFrom(*read) : std::nullopt;
    if (state) {
        // A state that does not say whether it is online counts as online.
        board.online = state->online.value_or(true);
        board.item = ItemOf(state->item);
        board.console = ConsoleOf(state->console);
        if (state->port) board.port = ShortText(*state->port, MaxPortWords);
        if (state->alertKind) board.alertKind = ShortText(*state->alertKind, MaxItemWord);
    } else {
        // A plain word: the will's "offline", or "online".
        board.online = payload == "online" || payload == "\"online\"";
    }
    // Only a new id needs room; a known board is replaced in place and pushes nobody out.
    if (!boards_.contains(id)) MakeRoom();
    // The whole entry is replaced, so a field missing from this message does not keep its old
    // value.
    boards_.insert_or_assign(std::string(id), std::move(board));
}

// Called with the mutex held; leaves at least one place free for the caller's insert.
void BoardDirectory::MakeRoom() {
    while (boards_.size() >= MaxBoards) {
        // The board silent longest goes, an offline one before any online one.
        const auto gone = std::ranges::min_element(boards_, [](const auto& a, const auto& b) {
            // Smaller means gone sooner: an offline board heard as message 9 goes before an online
            // one heard as message 2.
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
    // Bytes that are not valid UTF-8 are replaced; by default dump would throw on them.
    return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tvk::agent
