/*
 * Holds the latest state of each board by id and prints the collection as an aligned table, JSON
 * or bare ids. Take picks the board from the topic, then erases its entry or replaces it with what
 * ReadBoardState makes of the payload. Texts out of a payload are shortened by Shown on the way
 * in, so the printing methods use the stored fields as they are. The map keeps ids sorted, and
 * that is the order of every listing.
 */
#include "board_table.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "printable.h"
#include "tvknet/board_state.h"
#include "tvknet/protocol.h"
#include "tvkshow/json_read.h"

namespace tvkctl {

namespace {

using Json = nlohmann::json;

constexpr std::size_t MaxShown = 80;  // characters of a text from a state

std::string Shown(std::string_view text) {
    return Printable(text, MaxShown);
}

// Columns as wide as their widest cell, in characters.
std::size_t Width(std::string_view text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so a two-byte
    // letter counts once.
    return static_cast<std::size_t>(std::ranges::count_if(
        text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An item's number as a number, as the state gives it.
Json ItemJson(const std::string& item) {
    if (item.empty()) return nullptr;
    // At most 18 digits stay below 10^18, so stoull cannot overflow; a longer run of digits stays
    // a string.
    if (std::ranges::all_of(item, [](char c) { return c >= '0' && c <= '9'; }) &&
        item.size() < 19) {
        return std::stoull(item);
    }
    return item;
}

}  // namespace

BoardState ReadBoardState(std::string_view id, std::string_view payload) {
    BoardState board;
    board.id = std::string(id);
    const tvk::JsonRead read = tvk::ReadJson(payload);
    // An unreadable payload still gives a board with its id and the defaults, so it is listed as
    // offline rather than left out.
    if (!read) return board;
    const std::optional<tvk::net::BoardState> state = tvk::net::BoardStateFrom(*read);
    if (!state) return board;
    board.online = state->online.value_or(false);
    if (const auto* number = std::get_if<std::uint64_t>(&state->item)) {
        board.item = std::to_string(*number);
    }
    if (const auto* word = std::get_if<std::string>(&state->item)) board.item = Shown(*word);
    if (state->text) board.text = Shown(*state->text);
    board.port = Shown(state->port.value_or(""));
    board.console = Shown(state->console);
    board.error = Shown(state->error);
    board.paused = state->paused;
    board.cleared = state->cleared;
    for (const std::string& group : state->groups) board.groups.push_back(Shown(group));
    return board;
}

void BoardTable::Take(std::string_view topic, std::string_view payload) {
    const std::string_view id = tvk::net::topics::BoardOfState(topic);
    if (id.empty()) return;
    if (payload.empty()) {
        // The map's std::less<> lets find take the string_view without building a string.
        if (const auto found = boards_.find(id); found != boards_.end()) boards_.erase(found);
        return;
    }
    // The entry is replaced whole, so a field missing from the new state does not keep its old
    // value.
    boards_.insert_or_assign(std::string(id), ReadBoardState(id, payload));
}

std::vector<std::string> BoardTable::InGroup(std::string_view group) const {
    std::vector<std::string> ids;
    for (const auto& [id, board] : boards_) {
        if (std::ranges::find(board.groups, group) != board.groups.end()) ids.push_back(id);
    }
    return ids;
}

std::string BoardTable::Table() const {
    std::vector<std::array<std::string, 5>> rows = {{"BOARD", "ONLINE", "ITEM", "PORT", "CONSOLE"}};
    for (const auto& [id, board] : boards_) {
        rows.push_back({id, board.online ? "yes" : "no", board.item.empty() ? "-" : board.item,
                        board.port.empty() ? "-" : board.port,
                        board.console.empty() ? "-" : board.console});
    }
    std::array<std::size_t, 5> widths{};
    for (const auto& row : rows) {
        // The header is the first row, so a column is at least as wide as its title.
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
    }
    std::string table;
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            table += row[i];
            // Under ONLINE, 6 wide, "no" gets 6 - 2 + 2 = 6 spaces. The last column is not padded,
            // so lines have no trailing blanks.
            if (i + 1 < row.size()) table += std::string(widths[i] - Width(row[i]) + 2, ' ');
        }
        table += '\n';
    }
    return table;
}

std::string BoardTable::JsonList() const {
    Json list = Json::array();
    for (const auto& [id, board] : boards_) {
        list.push_back({{"id", id},
                        {"online", board.online},
                        {"item", ItemJson(board.item)},
                        {"port", board.port.empty() ? Json(nullptr) : Json(board.port)},
                        {"console", board.console.empty() ? Json(nullptr) : Json(board.console)},
                        {"groups", board.groups}});
    }
    return list.dump(2) + "\n";
}

std::string BoardTable::Ids() const {
    std::string ids;
    for (const auto& [id, board] : boards_) ids += id + "\n";
    return ids;
}

}  // namespace tvkctl
