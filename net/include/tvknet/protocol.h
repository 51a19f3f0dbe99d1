#pragma once

// The topics boards and their senders meet on, and the kinds of order a board takes. Everything
// that speaks to a board over MQTT builds its topics here.
//
//   tarvik/ID/show, text, alert, notify, command   orders for board ID
//   tarvik/group/G/show, text, ...         orders for every board in group G
//   tarvik/ID/live                         frames from a sender, shown as they come
//   tarvik/ID/state                        the board's state (retained)
//   tarvik/ID/frame                        each frame sent to the board
//   tarvik/ID/show/current                 the show the board plays (retained)
//   tvkctl/TOKEN/answer, sync              one run of tvkctl's answers

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tvk::net {

enum class OrderKind { Show, Text, Alert, Notify, Command };

struct OrderKindName {
    OrderKind kind;
    std::string_view name;  // the last level of its topic
};

inline constexpr std::array<OrderKindName, 5> OrderKinds{{
    {OrderKind::Show, "show"},
    {OrderKind::Text, "text"},
    {OrderKind::Alert, "alert"},
    {OrderKind::Notify, "notify"},
    {OrderKind::Command, "command"},
}};

// The largest order a board takes: a picture of a million columns in base64 fits with room to
// spare.
inline constexpr std::size_t MaxOrderBytes = 2 * 1024 * 1024;

std::string_view NameOf(OrderKind kind);

// 16 hex digits drawn at random: an agent's instance, which tells it from another started with
// the same board id, or a sender's own topics and correlation data.
std::string DrawToken();
std::optional<OrderKind> OrderKindNamed(std::string_view name);

namespace topics {

inline constexpr std::string_view Live = "live";
inline constexpr std::string_view State = "state";
inline constexpr std::string_view Frame = "frame";
inline constexpr std::string_view CurrentShow = "show/current";

// Every board's state, for those who list the boards.
inline constexpr std::string_view AllStates = "tarvik/+/state";

// "tarvik/ID/", to which a leaf is added.
std::string BoardBase(std::string_view board);
// "tarvik/group/G/".
std::string GroupBase(std::string_view group);

std::string OfBoard(std::string_view board, std::string_view leaf);

// The board id of "tarvik/ID/state"; empty for any other topic or an id no board may have.
std::string_view BoardOfState(std::string_view topic);

// "tvkctl/TOKEN/", where one run of tvkctl takes its answers.
std::string SenderBase(std::string_view token);

// Why a show on board `board` may not take a value from `topic`, which would take the messages
// meant for another use: any board's or group's orders, the board's own topics, tvkctl's
// answers. Empty when it may (another board's state among them).
std::string NotForValues(std::string_view topic, std::string_view board);

}  // namespace topics
}  // namespace tvk::net
