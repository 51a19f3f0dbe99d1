/*
 * Holds the names that both ends of the MQTT protocol share: it builds topics for boards, groups
 * and senders, reads a board's id back out of a state topic, and turns order kinds into names and
 * back. It also draws random tokens and tells which topics are already taken by the protocol.
 */
#include "tvknet/protocol.h"

#include <cstdio>
#include <random>

#include "tvknet/address.h"

namespace tvk::net {

namespace {

constexpr std::string_view Root = "tarvik/";
constexpr std::string_view SenderRoot = "tvkctl/";

}  // namespace

std::string_view NameOf(OrderKind kind) {
    for (const OrderKindName& known : OrderKinds) {
        if (known.kind == kind) return known.name;
    }
    return {};
}

std::string DrawToken() {
    std::random_device random;
    // Two 32-bit draws of eight hex digits each, and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%08x%08x", random(), random());
    return text;
}

std::optional<OrderKind> OrderKindNamed(std::string_view name) {
    for (const OrderKindName& known : OrderKinds) {
        if (known.name == name) return known.kind;
    }
    return std::nullopt;
}

namespace topics {

std::string BoardBase(std::string_view board) {
    return std::string(Root).append(board).append("/");
}

std::string GroupBase(std::string_view group) {
    return std::string(Root).append("group/").append(group).append("/");
}

std::string OfBoard(std::string_view board, std::string_view leaf) {
    return BoardBase(board).append(leaf);
}

// "tarvik/hall/state" gives "hall"; a topic that does not fit gives an empty view. The result
// points into `topic` and must not outlive it.
std::string_view BoardOfState(std::string_view topic) {
    const std::string_view suffix = "/state";
    if (!topic.starts_with(Root) || !topic.ends_with(suffix)) return {};
    // In "tarvik/state" prefix and suffix share the slash: its 12 characters are fewer than 7 + 6,
    // and the length computed below would wrap round.
    if (topic.size() < Root.size() + suffix.size()) return {};
    const std::string_view id =
        topic.substr(Root.size(), topic.size() - Root.size() - suffix.size());
    return IsValidBoardId(id) ? id : std::string_view{};
}

std::string SenderBase(std::string_view token) {
    return std::string(SenderRoot).append(token).append("/");
}

// Gives the reason why values may not use `topic`, or an empty string if they may. An empty
// `board` skips only the last check.
std::string NotForValues(std::string_view topic, std::string_view board) {
    if (topic.starts_with(SenderRoot)) return "tvkctl takes its answers there";
    if (!topic.starts_with(Root)) return {};
    const std::string_view rest = topic.substr(Root.size());
    if (rest.starts_with("group/")) return "groups take their orders there";
    const std::size_t slash = rest.find('/');
    const std::string_view leaf = slash == rest.npos ? std::string_view() : rest.substr(slash + 1);
    if (leaf == Live || OrderKindNamed(leaf)) return "boards take their orders there";
    if (!board.empty() && topic.starts_with(BoardBase(board))) return "the board's own topic";
    return {};
}

}  // namespace topics
}  // namespace tvk::net
