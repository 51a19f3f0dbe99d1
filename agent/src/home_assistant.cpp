/*
 * Builds the MQTT discovery messages that make one board appear in Home Assistant as a single
 * device. Entities lists the controls and sensors with the fields peculiar to each, and
 * DiscoveryMessages adds the common fields and works out a config topic for each one. Entities
 * that show something pick it out of the board's one state JSON with a template, while orders go
 * to the board's order topics. With discovery turned off the same topics come with empty payloads,
 * which remove the entities when published retained.
 */
#include "tvkagent/home_assistant.h"

#include <nlohmann/json.hpp>

#include "tvk/version.h"
#include "tvknet/protocol.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

struct Entity {
    const char* component;
    const char* object;  // the last level of its unique id and topic
    const char* name;    // as Home Assistant shows it
    Json fields;         // what the component needs beside the common fields
};

std::vector<Entity> Entities(const std::string& board) {
    // Kind names are appended with nothing between, so the base has to end in its own separator.
    const std::string orders = topics::BoardBase(board);
    const std::string state = topics::OfBoard(board, topics::State);
    const std::string command = orders + std::string(NameOf(OrderKind::Command));
    // The switch sends resume and clear, but its template yields on and off; state_on and
    // state_off are needed because Home Assistant otherwise compares the state with the payloads.
    // A null text or item becomes an empty string.
    std::vector<Entity> entities = {
        {"text",
         "message",
         "Сообщение",
         {{"command_topic", orders + std::string(NameOf(OrderKind::Text))},
          {"state_topic", state},
          {"value_template", "{{ value_json.text if value_json.text is not none else '' }}"},
          {"max", 255}}},
        {"notify",
         "alert",
         "Уведомление",
         {{"command_topic", orders + std::string(NameOf(OrderKind::Notify))}}},
        {"switch",
         "board",
         "Табло",
         {{"command_topic", command},
          {"payload_on", "resume"},
          {"payload_off", "clear"},
          {"state_topic", state},
          {"value_template", "{{ 'off' if value_json.cleared else 'on' }}"},
          {"state_on", "on"},
          {"state_off", "off"}}},
        {"sensor",
         "item",
         "Показ",
         {{"state_topic", state},
          {"value_template", "{{ value_json.item if value_json.item is not none else '' }}"}}},
        {"sensor",
         "port_state",
         "Состояние порта",
         {{"state_topic", state}, {"value_template", "{{ value_json.port }}"}}},
        {"sensor",
         "frames",
         "Кадры",
         {{"state_topic", state},
          {"value_template", "{{ value_json.frames }}"},
          {"state_class", "total_increasing"}}},
        {"binary_sensor",
         "port",
         "Порт",
         {{"state_topic", state},
          {"device_class", "connectivity"},
          {"value_template", "{{ 'ON' if value_json.port == 'open' else 'OFF' }}"}}},
    };
    // One word serves as both object id and payload: the pause button sends pause to the command
    // topic.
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
    const Json availability =
        Json::array({{{"topic", topics::OfBoard(settings.board, topics::State)},
                      {"value_template", "{{ 'online' if value_json.online else 'offline' }}"}}});

    std::vector<DiscoveryMessage> messages;
    for (Entity& entity : Entities(settings.board)) {
        DiscoveryMessage message;
        // With prefix homeassistant and board hall, the pause button gets
        // homeassistant/button/tvkd_hall/pause/config and the unique id tvkd_hall_pause.
        message.topic = settings.haPrefix + "/" + entity.component + "/" + device + "/" +
                        entity.object + "/config";
        if (settings.haDiscovery) {
            // The vector is a temporary that lives until the loop ends, so its fields can be moved
            // out.
            Json config = std::move(entity.fields);
            config["name"] = entity.name;
            config["unique_id"] = device + "_" + entity.object;
            config["device"] = deviceBlock;
            config["availability"] = availability;
            // Text that is not valid UTF-8, say in a configured name, gets replacement characters;
            // by default dump would throw.
            message.payload = config.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

std::string HomeAssistantStatusTopic(const AgentSettings& settings) {
    return settings.haPrefix + "/status";
}

}  // namespace tvk
