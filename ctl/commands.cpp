/*
 * Turns a user's words into a target and an order, sends the order through a session and reports
 * what each board answered. The order builders pair a payload with the words to print when a board
 * takes it, and SendOrder sends it to the target's topic, gathers answers until the timeout and
 * reduces them to a line a board and one exit code. A show takes a longer path: it is checked from
 * its file, read again as JSON, given its pictures and fonts inline and measured, so a fault in
 * any of these steps stops it before sending. Faults in a target or a show are returned as
 * CommandError for the caller to report.
 */
#include "commands.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <span>

#include <nlohmann/json.hpp>

#include "printable.h"
#include "tvk/files.h"
#include "tvk/fonts.h"
#include "tvk/whole_number.h"
#include "tvknet/address.h"
#include "tvkshow/engine.h"
#include "tvkshow/json_read.h"
#include "tvkshow/show_file.h"

namespace tvkctl {

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Compact, on one line. Bytes that are not valid UTF-8 become U+FFFD, where the default handler
// would throw.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Base64(std::span<const tvk::ColumnByte> bytes) {
    constexpr char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    // Three bytes make a 24-bit group, cut into four 6-bit digits; absent bytes count as zero and
    // their digits become '='. The single byte 0x4D gives the group 0x4D0000, digits 19 and 16, so
    // "TQ==".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const unsigned group =
            bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
        text += Digits[(group >> 18) & 63];
        text += Digits[(group >> 12) & 63];
        text += left > 1 ? Digits[(group >> 6) & 63] : '=';
        text += left > 2 ? Digits[group & 63] : '=';
    }
    return text;
}

// The whole of a regular file of at most `limit` bytes; none when it is no such file.
std::optional<std::string> ReadSmallFile(const fs::path& path, std::size_t limit) {
    const auto opened = tvk::OpenRegularFile(path);
    if (!opened) return std::nullopt;
    // Room for one byte over the limit tells a file that is too large from one that fits exactly,
    // without asking for its size first.
    std::string text(limit + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), opened->get()));
    // A short read alone may be just the end of the file; ferror tells a failed read from it.
    if (std::ferror(opened->get()) || text.size() > limit) return std::nullopt;
    return text;
}

// Puts the files a show names inline, as an agent takes them: a picture as "data", a BDF font as
// "font-data". The show has been read whole already, so every file is there and can be used.
class ShowInliner {
  public:
    using Inlined = tvk::Result<void, CommandError>;

    ShowInliner(fs::path folder, std::string name)
        : folder_(std::move(folder)), name_(std::move(name)) {}

    // Edits the show in place and stops at the first failure, with the items before it already
    // changed, so a show that failed must not be sent. Items are numbered from 1, since 0 stands
    // for the show itself.
    Inlined Inline(Json& show) const {
        Inlined done;
        if (show.contains("font")) done = InlineFont(show, 0);
        for (std::size_t i = 0; done && i < show["items"].size(); ++i) {
            Json& item = show["items"][i];
            if (item.contains("picture")) done = InlinePicture(item, i + 1);
            // Testing done first keeps a picture's failure from being overwritten by the font's
            // success.
            if (done && item.contains("font")) done = InlineFont(item, i + 1);
        }
        return done;
    }

  private:
    // The failure of `item`'s `field` (item 0: the show's own).
    tvk::Failure<CommandError> Unsendable(std::size_t item, const char* field,
                                          const std::string& why) const {
        // A missing font of item 2 in a.json reads: a.json: item 2: "font": and the reason. The
        // item and field also go separately, for callers that need the place and not the sentence.
        return {CommandError::BadShow,
                name_ + ": " + (item > 0 ? "item " + std::to_string(item) + ": " : "") + "\"" +
                    field + "\": " + why,
                {},
                item,
                field};
    }

    Inlined InlinePicture(Json& item, std::size_t number) const {
        // A copy, because the name is still needed after its key is erased.
        const std::string name = item["picture"].get<std::string>();
        // An absolute name replaces the folder when the two are joined, so both kinds of name work
        // here.
        const auto picture = tvk::ReadPictureFile(folder_ / fs::path(name));
        if (!picture) return Unsendable(number, "picture", "cannot read " + name);
        item.erase("picture");
        item["data"] = Base64(*picture);
        return {};
    }

    // The font's file found as the show reader finds it: beside the show, else from here.
    Inlined InlineFont(Json& holder, std::size_t number) const {
        const std::string name = holder["font"].get<std::string>();
        fs::path path(name);
        // A file beside the show wins; otherwise the relative path is left as it is and resolves
        // from the working directory.
        if (path.is_relative() && fs::exists(folder_ / path)) path = folder_ / path;
        if (!tvk::IsBdfName(path)) {
            return Unsendable(number, "font",
                              name +
                                  ": only a BDF font can be sent to a board (a board sets texts "
                                  "without one in its own glyph table)");
        }
        std::optional<std::string> text = ReadSmallFile(path, tvk::show::MaxInlineFontBytes);
        if (!text) {
            return Unsendable(number, "font",
                              name +
                                  ": cannot be sent: a font sent to a board is a file of at most " +
                                  std::to_string(tvk::show::MaxInlineFontBytes) + " bytes");
        }
        // The key is swapped only after the file was read, so a failure leaves this holder as it
        // was.
        holder.erase("font");
        holder["font-data"] = std::move(*text);
        return {};
    }

    // Empty when the show was named without a folder; joining a name to it then gives the name
    // alone.
    fs::path folder_;
    std::string name_;
};

std::string SecondsText(std::chrono::milliseconds time) {
    char text[32];
    // %g drops trailing zeros: 1500 ms prints as "1.5 s" and 3000 ms as "3 s".
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(time).count());
    return text;
}

void SayLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
}

// The most of an agent's words printed: its longest refusals take a line or two.
constexpr std::size_t MaxErrorShown = 400;
constexpr std::size_t MaxFieldShown = 40;  // as long as a field an agent names

// "08:22" for a time of today, else "2027-01-09 08:22"; `until` as agents write it.
std::string UntilText(const std::string& until) {
    char today[16];
    const std::tm local = tvk::show::LocalTimeOf(std::chrono::system_clock::now());
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    // Characters 0 to 9 are the date and 11 to 15 the time, so the text must have at least 11
    // characters, or substr throws.
    const std::string time = until.substr(11, 5);
    return until.starts_with(today) ? time : until.substr(0, 10) + " " + time;
}

std::string Named(const BoardCover& cover) {
    return (cover.kind == "alert" ? "an alert" : "a message");
}

// What a board that took `order` did: "shown", or what it waits or plays behind, as
// "shown (behind a message until 08:22)" or "alert waits behind a message (priority 2)".
std::string Done(const Order& order, const AgentAnswer& answer) {
    // Only orders with a waiting word can be reported as waiting; for the others the answer falls
    // through to the tests below.
    if (answer.waits && !order.waiting.empty()) {
        return order.waiting + " waits behind " + Named(*answer.waits) + " (priority " +
               std::to_string(answer.waits->priority) + ")";
    }
    if (answer.behind) {
        // An empty time must not reach UntilText, which cuts the text at fixed places.
        const std::string until =
            answer.behind->until.empty() ? "" : " until " + UntilText(answer.behind->until);
        return order.done + " (behind " + Named(*answer.behind) + until + ")";
    }
    return order.done;
}

std::string Refusal(const AgentAnswer& answer) {
    const tvk::net::Refusal& refusal = answer.refusal;
    // The words come from the agent, so they pass through Printable with a limit before they reach
    // the terminal.
    std::string line = "refused: " + Printable(refusal.error, MaxErrorShown);
    std::vector<std::string> place;
    // Item 0 means the refusal names no item. With item 3 and field "text" the line ends in "(item
    // 3, field text)"; with neither, no brackets are added.
    if (refusal.item > 0) place.push_back("item " + std::to_string(refusal.item));
    if (!refusal.field.empty()) place.push_back("field " + Printable(refusal.field, MaxFieldShown));
    if (!place.empty()) {
        line += " (" + place.front();
        if (place.size() > 1) line += ", " + place.back();
        line += ")";
    }
    return line;
}

}  // namespace

std::string Target::Topic(std::string_view leaf) const {
    // A non-empty group decides the kind of target; ReadTarget fills just one of the two names.
    const std::string base =
        group.empty() ? tvk::net::topics::BoardBase(board) : tvk::net::topics::GroupBase(group);
    return base + std::string(leaf);
}

std::string Target::Name() const {
    return group.empty() ? board : "@" + group;
}

tvk::Result<Target, CommandError> ReadTarget(std::string_view text) {
    // The @ settles the kind, so a bad group name is refused as a group and not tried as a board
    // id.
    if (text.starts_with('@')) {
        const std::string_view group = text.substr(1);
        if (tvk::net::IsValidTopicLevel(group)) return Target{{}, std::string(group)};
        return tvk::Failure<CommandError>{
            CommandError::BadTarget,
            "a group is @ and its name: letters, digits, '-' and '_', at most 64"};
    }
    if (tvk::net::IsValidBoardId(text)) return Target{std::string(text), {}};
    return tvk::Failure<CommandError>{CommandError::BadTarget,
                                      "a board id is letters, digits, '-' and '_', at most 64 (not "
                                      "\"group\"); a group is @ and its name"};
}

// Gives seconds: "90" is 90, "5m" is 300 and "2h" is 7200. A bare number counts as seconds.
std::optional<long long> ReadDuration(std::string_view text) {
    constexpr std::pair<char, long long> Units[] = {{'s', 1}, {'m', 60}, {'h', 3600}};
    long long unit = 1;
    for (const auto& [suffix, seconds] : Units) {
        if (text.ends_with(suffix)) {
            unit = seconds;
            text.remove_suffix(1);
            // One suffix at most is removed: "5ms" leaves "5m", and "h" leaves nothing, both of
            // which ParseWhole refuses.
            break;
        }
    }
    // Up to a year: a duration no one means is refused, not wrapped round.
    const auto count = tvk::ParseWhole(text, 1, 366LL * 24 * 3600 / unit);
    // The limit was divided by the unit beforehand: hours go up to 8784, so the product is at most
    // 31622400 and cannot overflow. Zero is refused too.
    if (!count) return std::nullopt;
    return *count * unit;
}

Order TextOrder(const std::string& text, std::optional<long long> forSeconds) {
    // A text alone goes as the plain text every agent takes; one with its time, as JSON.
    if (!forSeconds) return {tvk::net::OrderKind::Text, text, "shown", {}};
    // The waiting word lets Done report a timed text that has to wait; the plain form above leaves
    // it empty.
    return {tvk::net::OrderKind::Text, Dump({{"text", text}, {"for", *forSeconds}}), "shown",
            "message"};
}

Order AlertOrder(const std::string& text, std::optional<double> seconds,
                 std::optional<long long> priority) {
    Json alert = {{"text", text}};
    // A value not given is left out of the JSON, not sent as null.
    if (seconds) alert["seconds"] = *seconds;
    if (priority) alert["priority"] = *priority;
    return {tvk::net::OrderKind::Alert, Dump(alert), "alerted", "alert"};
}

std::optional<Order> CommandOrder(std::string_view word) {
    constexpr std::pair<std::string_view, std::string_view> Commands[] = {{"pause", "paused"},
                                                                          {"resume", "resumed"},
                                                                          {"clear", "cleared"},
                                                                          {"next", "moved on"},
                                                                          {"dismiss", "dismissed"}};
    for (const auto& [name, done] : Commands) {
        // The word must match exactly, and it is itself the payload.
        if (word == name)
            return Order{tvk::net::OrderKind::Command, std::string(name), std::string(done), {}};
    }
    return std::nullopt;
}

tvk::Result<Order, CommandError> ShowOrder(const std::string& path) {
    const auto unsendable = [](std::string message) {
        return tvk::Failure<CommandError>{CommandError::BadShow, std::move(message)};
    };
    // Read as tvkplay reads it, so that every fault is told before anything is sent.
    const tvk::show::ShowLoad load = tvk::show::LoadShowFile(path);
    // The place of the fault is carried over with its message, so the caller can still name the
    // item, field or zone.
    if (!load) {
        const auto& failure = load.Error();
        return tvk::Failure<CommandError>{CommandError::BadShow, failure.message, failure.detail,
                                          failure.item,          failure.field,   failure.zone};
    }
    // The JSON itself is needed for editing, so the file is read a second time. It may have
    // changed or gone since the check above, hence the tests are repeated here.
    const std::optional<std::string> text = ReadSmallFile(path, tvk::show::MaxShowBytes);
    if (!text) return unsendable(path + ": cannot read the file again");
    const tvk::JsonRead json = tvk::ReadJson(*text);
    if (!json) return unsendable(path + ": " + json.Message());
    Json show = *json;
    const fs::path file(path);
    const auto inlined = ShowInliner(file.parent_path(), file.filename().string()).Inline(show);
    if (!inlined) return inlined.Error();
    std::string payload = Dump(show);
    // Measured after inlining, on the very bytes to be sent: Base64 alone makes a picture a third
    // larger.
    if (payload.size() > tvk::net::MaxOrderBytes) {
        return unsendable(file.filename().string() + ": " + std::to_string(payload.size()) +
                          " bytes with its pictures and fonts inline; a board takes at most " +
                          std::to_string(tvk::net::MaxOrderBytes));
    }
    return Order{tvk::net::OrderKind::Show, std::move(payload), "shown", {}};
}

int SendOrder(BrokerSession& session, const Target& target, const Order& order,
              const std::vector<std::string>& groupBoards, std::chrono::milliseconds timeout) {
    // The boards whose silence will be reported. For a single board it is that board, whatever
    // groupBoards holds; for a group it is the list the caller knows, without duplicates.
    std::set<std::string> expected(groupBoards.begin(), groupBoards.end());
    if (target.group.empty()) expected = {target.board};
    bool sent = false;
    const std::vector<AgentAnswer> answers =
        session.Ask(target.Topic(tvk::net::NameOf(order.kind)), order.payload, expected,
                    Clock::now() + timeout, sent);
    // Ask sets this flag; without it no board can have the order, so no line a board is printed.
    if (!sent) {
        std::fprintf(stderr, "tvkctl: the order could not be handed to the broker\n");
        return ExitNoAnswer;
    }
    // A line a board, in the order of their ids; the boards that said nothing too.
    std::map<std::string, std::string> lines;
    bool refused = false;
    bool onlyBusy = true;  // every refusal was of a board too busy to take the order now
    for (const AgentAnswer& answer : answers) {
        // An order can be taken and still not kept; then ok is true and the reason stands in the
        // refusal's error, so it is added to the success line.
        lines[answer.board] = !answer.ok    ? Refusal(answer)
                              : answer.kept ? Done(order, answer)
                                            : Done(order, answer) + ", not kept: " +
                                                  Printable(answer.refusal.error, MaxErrorShown);
        // Gathered over all answers: one refusal is enough, even when other boards took the order.
        refused = refused || !answer.ok;
        // Means something only together with refused, as it stays true when no board refuses.
        if (!answer.ok && answer.refusal.cause.code != tvk::net::RefusalCode::Busy)
            onlyBusy = false;
    }
    const std::string waited = "no answer within " + SecondsText(timeout);
    bool missing = false;
    for (const std::string& board : expected) {
        // Boards that answered without being expected keep their lines; this adds only the silent
        // ones.
        if (lines.contains(board)) continue;
        lines[board] = waited;
        missing = true;
    }
    // Reached only for a group, since a single board always has a line by now, its answer or its
    // silence.
    if (lines.empty()) {
        SayLine(target.Name() + ": " + waited + " (no board of the group is known by its state)");
        return ExitNoAnswer;
    }
    for (const auto& [board, line] : lines) SayLine(board + ": " + line);
    // A refusal outranks silence: with one board busy and another silent the result is ExitBusy.
    // One refusal for another reason makes it ExitBoardRefused.
    if (refused) return onlyBusy ? ExitBusy : ExitBoardRefused;
    return missing ? ExitNoAnswer : ExitDone;
}

}  // namespace tvkctl
