#include "tvkagent/orders.h"

#include <nlohmann/json.hpp>

#include "tvk/encoding.h"
#include "tvkshow/show_file.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

OrderRead Refused(OrderError error, std::string message) {
    return {Command::Pause, error, std::move(message)};
}

OrderRead Accepted(Order order) {
    return {std::move(order), OrderError::None, {}};
}

// Finds a field that would make the agent read a file; empty when there is none.
std::string FileField(const Json& show) {
    if (show.contains("font")) return "\"font\"";
    const auto items = show.find("items");
    if (items == show.end() || !items->is_array()) return {};
    for (std::size_t i = 0; i < items->size(); ++i) {
        const Json& item = (*items)[i];
        if (!item.is_object()) continue;
        for (const char* field : {"picture", "font"}) {
            if (item.contains(field)) {
                return "item " + std::to_string(i + 1) + ": \"" + field + "\"";
            }
        }
    }
    return {};
}

OrderError FromShowError(show::ShowError error) {
    return error == show::ShowError::NotJson ? OrderError::NotJson : OrderError::Invalid;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Checks a show given as JSON, read as the show file `name` (which names it in messages).
OrderRead ReadShowJson(Json json, std::string source, const std::filesystem::path& font,
                       const std::string& name) {
    if (!json.is_object()) return Refused(OrderError::Invalid, name + ": must be a JSON object");
    if (const std::string field = FileField(json); !field.empty()) {
        return Refused(OrderError::NamesAFile,
                       name + ": " + field +
                           ": an order may not name a file (send pictures inline as \"data\")");
    }
    json["font"] = font.string();
    show::ShowLoad load = show::ParseShow(json.dump(), name);
    if (!load) return Refused(FromShowError(load.error), load.message);
    return Accepted(ShowOrder{std::move(load.show), std::move(source)});
}

OrderRead TooLargeFor(const std::string& name) {
    return Refused(OrderError::TooLarge,
                   name + ": more than " + std::to_string(MaxOrderBytes) + " bytes");
}

}  // namespace

OrderRead OrderReader::Read(OrderKind kind, std::string_view payload) const {
    switch (kind) {
        case OrderKind::Show:
            return ReadShow(payload);
        case OrderKind::Text:
            return ReadText(payload);
        case OrderKind::Alert:
            return ReadAlert(payload);
        case OrderKind::Command:
            return ReadCommand(payload);
    }
    return Refused(OrderError::UnknownTopic, "unknown order");
}

OrderRead OrderReader::ReadShow(std::string_view text) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor("show");
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        // The show reader names the line and column.
        return Refused(OrderError::NotJson, show::ParseShow(text, "show").message);
    }
    return ReadShowJson(std::move(json), std::string(text), font_, "show");
}

OrderRead OrderReader::ReadText(std::string_view text) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor("text");
    if (!IsValidUtf8(text)) return Refused(OrderError::NotText, "text: not UTF-8");
    Json show = {{"items", Json::array({{{"text", text}}})}};
    std::string source = show.dump();
    return ReadShowJson(std::move(show), std::move(source), font_, "text");
}

OrderRead OrderReader::ReadAlert(std::string_view text) const {
    if (text.size() > MaxOrderBytes) return TooLargeFor("alert");
    Json item = Json::parse(text, nullptr, false);
    if (item.is_discarded()) return Refused(OrderError::NotJson, "alert: not valid JSON");
    if (!item.is_object()) return Refused(OrderError::Invalid, "alert: must be a JSON object");
    OrderRead read = ReadShowJson(Json{{"items", Json::array({item})}}, {}, font_, "alert");
    if (!read.Accepted()) return read;
    return Accepted(AlertOrder{std::move(std::get<ShowOrder>(read.order).show.items.front())});
}

OrderRead OrderReader::ReadCommand(std::string_view text) const {
    std::string word(Trimmed(text));
    if (word.starts_with("{")) {
        const Json json = Json::parse(word, nullptr, false);
        if (json.is_discarded()) return Refused(OrderError::NotJson, "command: not valid JSON");
        if (!json.is_object() || !json.contains("command") || !json["command"].is_string()) {
            return Refused(OrderError::Invalid, "\"command\": must be a string");
        }
        word = json["command"].get<std::string>();
    }
    for (const auto& [name, command] :
         {std::pair{"pause", Command::Pause}, std::pair{"resume", Command::Resume},
          std::pair{"clear", Command::Clear}, std::pair{"next", Command::Next}}) {
        if (word == name) return Accepted(command);
    }
    return Refused(OrderError::NotACommand, "\"command\": must be pause, resume, clear or next");
}

}  // namespace tvk
