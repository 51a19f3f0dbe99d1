#include "tvkagent/home_assistant.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "tvk/version.h"
#include "tvkagent/sign.h"
#include "tvknet/protocol.h"

namespace tvk::agent {

namespace {

using Json = nlohmann::json;

// Every template also renders the agent's last will, {"online": false}, which has none of the
// fields it reads: a field that is missing or null gives "None", which Home Assistant takes for
// "unknown", and no template ever reads a field that is not there.
std::string FieldOrNone(const std::string& field) {
    return "{{ value_json." + field + " | default(None) }}";
}

// `whenTrue` or `whenFalse` by whether `test` holds of the state; "None" without `field`.
std::string EitherOrNone(const std::string& field, const std::string& test,
                         const std::string& whenTrue, const std::string& whenFalse) {
    return "{% if value_json." + field + " is not defined %}None{% elif " + test + " %}" +
           whenTrue + "{% else %}" + whenFalse + "{% endif %}";
}

struct Entity {
    const char* component;
    const char* object;  // the last level of its unique id and topic
    const char* name;    // as Home Assistant shows it
    Json fields;         // what the component needs beside the common fields
};

// What tells of the agent and its line rather than of the board's content: Home Assistant lists
// these apart, as diagnostics.
bool IsDiagnostic(std::string_view object) {
    return object == "port_state" || object == "frames" || object == "port";
}

std::vector<Entity> Entities(const std::string& board) {
    const std::string orders = net::topics::BoardBase(board);
    const std::string state = net::topics::OfBoard(board, net::topics::State);
    const std::string command = orders + std::string(net::NameOf(net::OrderKind::Command));
    std::vector<Entity> entities = {
        {"text",
         "message",
         "Сообщение",
         {{"command_topic", orders + std::string(net::NameOf(net::OrderKind::Text))},
          {"state_topic", state},
          {"value_template", FieldOrNone("text")},
          // An empty text is no order the agent takes.
          {"min", 1},
          {"max", MaxStateTextCharacters}}},
        {"notify",
         "alert",
         "Уведомление",
         {{"command_topic", orders + std::string(net::NameOf(net::OrderKind::Notify))}}},
        {"switch",
         "board",
         "Табло",
         {{"command_topic", command},
          {"payload_on", "resume"},
          {"payload_off", "clear"},
          {"state_topic", state},
          {"value_template", EitherOrNone("cleared", "value_json.cleared", "off", "on")},
          {"state_on", "on"},
          {"state_off", "off"}}},
        {"sensor",
         "item",
         "Показ",
         {{"state_topic", state}, {"value_template", FieldOrNone("item")}}},
        {"sensor",
         "port_state",
         "Состояние порта",
         {{"state_topic", state}, {"value_template", FieldOrNone("port")}}},
        {"sensor",
         "frames",
         "Кадры",
         {{"state_topic", state},
          {"value_template", FieldOrNone("frames")},
          {"state_class", "total_increasing"}}},
        {"binary_sensor",
         "port",
         "Порт",
         {{"state_topic", state},
          {"device_class", "connectivity"},
          {"value_template", EitherOrNone("port", "value_json.port == 'open'", "ON", "OFF")}}},
    };
    for (const auto& [object, name] :
         {std::pair{"pause", "Пауза"}, std::pair{"resume", "Продолжить"},
          std::pair{"clear", "Погасить"}, std::pair{"next", "Дальше"}}) {
        entities.push_back(
            {"button", object, name, {{"command_topic", command}, {"payload_press", object}}});
    }
    return entities;
}

}  // namespace

std::vector<DiscoveryMessage> DiscoveryMessages(const AgentSettings& settings,
                                                const std::string& console) {
    const std::string device = "tvkd_" + settings.board;
    Json deviceBlock = {{"identifiers", Json::array({device})},
                        {"name", settings.name.empty() ? settings.board : settings.name},
                        {"manufacturer", "Tarvik"},
                        {"model", "LED board 8×180"},
                        {"sw_version", Version}};
    if (!console.empty()) deviceBlock["configuration_url"] = console;
    // The program that announces the entities. Its support page is the board's own console,
    // where its state and orders are; without a console there is none to name.
    Json origin = {{"name", "tvkd"}, {"sw_version", Version}};
    if (!console.empty()) origin["support_url"] = console;
    const Json availability =
        Json::array({{{"topic", net::topics::OfBoard(settings.board, net::topics::State)},
                      {"value_template", "{{ 'online' if value_json.online else 'offline' }}"}}});

    std::vector<DiscoveryMessage> messages;
    for (Entity& entity : Entities(settings.board)) {
        DiscoveryMessage message;
        message.topic = settings.haPrefix + "/" + entity.component + "/" + device + "/" +
                        entity.object + "/config";
        if (settings.haDiscovery) {
            Json config = std::move(entity.fields);
            config["name"] = entity.name;
            config["unique_id"] = device + "_" + entity.object;
            config["device"] = deviceBlock;
            config["availability"] = availability;
            config["origin"] = origin;
            if (IsDiagnostic(entity.object)) config["entity_category"] = "diagnostic";
            message.payload = config.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

std::string HomeAssistantStatusTopic(const AgentSettings& settings) {
    return settings.haPrefix + "/status";
}

HomeAssistantDiscovery::HomeAssistantDiscovery(const AgentSettings& settings,
                                               const std::string& console)
    : on_(settings.haDiscovery),
      statusTopic_(HomeAssistantStatusTopic(settings)),
      configs_(DiscoveryMessages(settings, console)) {}

bool HomeAssistantDiscovery::GoAtConnection(Clock::time_point now) {
    const bool go = on_ || !sent_;
    sent_ = true;
    last_ = now;
    asked_ = false;
    return go;
}

bool HomeAssistantDiscovery::GoOnStatus(std::string_view payload, Clock::time_point now) {
    // Home Assistant has started again and asks every device to say what it is.
    if (!on_ || payload != "online") return false;
    return TakeTurn(now);
}

std::optional<HomeAssistantDiscovery::Clock::time_point> HomeAssistantDiscovery::WaitingUntil()
    const {
    if (!asked_) return std::nullopt;
    return last_ + RediscoveryGap;
}

bool HomeAssistantDiscovery::GoWaiting(Clock::time_point now) {
    return asked_ && TakeTurn(now);
}

bool HomeAssistantDiscovery::TakeTurn(Clock::time_point now) {
    if (now - last_ < RediscoveryGap) {
        asked_ = true;
        return false;
    }
    last_ = now;
    asked_ = false;
    return true;
}

}  // namespace tvk::agent
