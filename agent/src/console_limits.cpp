/*
 * Gathers the constants that bound shows, orders and previews, with the names of the transitions
 * and refusal codes, into one JSON object and returns it as text. It reads no state that changes
 * while the agent runs. RouteConsoleRequests relies on that: it calls this once and serves the
 * same text for every request.
 */
#include "tvkagent/console_limits.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "tvk/display.h"
#include "tvkagent/orders.h"
#include "tvkagent/preview.h"
#include "tvknet/protocol.h"
#include "tvknet/refusal.h"
#include "tvkshow/engine.h"
#include "tvkshow/live_text.h"
#include "tvkshow/show.h"
#include "tvkshow/transitions.h"

namespace tvk::agent {

std::string ConsoleLimitsJson() {
    using Seconds = std::chrono::duration<double>;
    // Made an array from the start, since a default json value would dump as null, not [], if
    // nothing were pushed.
    nlohmann::json transitions = nlohmann::json::array();
    for (const show::Transition transition : show::Transitions()) {
        transitions.push_back(std::string(show::TransitionName(transition)));
    }
    nlohmann::json refusalCodes = nlohmann::json::array();
    for (const auto& [code, name] : net::RefusalCodeNames)
        refusalCodes.push_back(std::string(name));
    // A braced list made up only of pairs that begin with a string becomes an object, so the min
    // and max pairs nest as objects. Transition times are counted in fractional seconds: 1500 ms
    // would read 1.5.
    return nlohmann::json{
        {"columns", FrameColumns},
        {"rows", DisplayRows},
        {"frameMilliseconds", std::chrono::milliseconds(show::LineFrameTime).count()},
        {"zones", show::MaxZones},
        {"pictureColumns", show::MaxPictureColumns},
        {"seconds", {{"min", show::MinItemSeconds}, {"max", show::MaxItemSeconds}}},
        {"transitionSeconds",
         {{"min", Seconds(show::MinTransitionTime).count()},
          {"max", Seconds(show::MaxTransitionTime).count()}}},
        {"speed", {{"min", show::MinSpeed}, {"max", show::MaxSpeed}}},
        {"repeat", {{"min", 1}, {"max", show::MaxRepeat}}},
        {"priority", {{"min", show::LowPriority}, {"max", show::UrgentPriority}}},
        {"messageSeconds", {{"min", 1}, {"max", MostMessageSeconds}}},
        {"staleSeconds", {{"min", 1}, {"max", show::MostStaleSeconds}}},
        {"clockFormat", MaxClockFormat},
        {"valueName", show::MaxValueName},
        {"orderBytes", net::MaxOrderBytes},
        {"previewFrames", MaxPreviewFrames},
        {"transitions", transitions},
        {"refusalCodes", refusalCodes},
    }
        .dump();
}

}  // namespace tvk::agent
