/*
 * Renders a show's frames ahead of time and answers a request for them as JSON. AnswerPreview
 * checks the query values; PreviewShow then reads the show, fills its values from what the agent
 * holds and steps an engine of its own through simulated time, with FrameHex turning each frame
 * into text. The clock is read only as the default start, so no frame is waited for. A refused
 * query value or show becomes a 400 answer carrying the refusal as JSON.
 */
#include "tvkagent/preview.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

namespace tvk::agent {

namespace {

// A whole number from a query value; none when it is missing or not a number.
std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing end with the text's end refuses "12x", where from_chars stops at the x and reports
    // no error. A number too large for long long comes back as an error, so it counts as no
    // number.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A query value outside min..max, or not a whole number (none). It names no field: a query
// value is none of the show's.
PreviewAnswer RefusedQuery(const std::string& message, double min, double max,
                           std::optional<long long> found) {
    net::RefusalCause cause = found ? net::RefusalCause::Range(min, max, *found)
                                    : net::RefusalCause::Type("whole number");
    // Set for both causes, so that a value that is no number at all also tells the range allowed.
    cause.min = min;
    cause.max = max;
    return {400, RefusalJson(net::Refusal(message, cause))};
}

PreviewAnswer Refused(const net::CausedFailure<PreviewError>& failure) {
    return {400, RefusalJson(RefusalOf(failure))};
}

}  // namespace

std::string FrameHex(const DisplayFrame& frame) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(frame.size() * 2);
    for (const ColumnByte column : frame) {
        // The high four bits come first: a column of 0xA5 becomes "a5", and a frame gives two
        // digits per column.
        hex += Digits[column >> 4];
        hex += Digits[column & 0x0F];
    }
    return hex;
}

PreviewResult PreviewShow(const OrderReader& reader, std::string_view showJson, std::size_t frames,
                          show::TimePoint start, const std::atomic<bool>* stop,
                          const PreviewValues& values) {
    OrderRead read = reader.ReadShow(showJson);
    if (!read) {
        const net::Refusal refusal = RefusalOf(read.Error());
        // The refusal's parts are copied into the error so that Refused can later build the JSON
        // answer from the failure alone.
        return net::CausedFailure<PreviewError>{
            {PreviewError::Refused, refusal.error, {}, refusal.item, refusal.field, refusal.zone},
            refusal.cause};
    }
    show::ShowEngine engine(std::move(std::get<ShowOrder>(*read).show));
    // Without looping the show can come to an end, which lets Finished below stop the frames
    // before the count asked for.
    engine.SetLooping(false);
    // A value of the show takes what the agent holds for the same source under any name, so
    // that a draft that renames a value still shows its text; else what came on its topic.
    const show::ValueSources sources = engine.Values().Sources();
    for (const auto& [name, source] : sources) {
        bool known = false;
        for (const auto& [knownName, knownSource] :
             values.board ? values.board->Sources() : show::ValueSources{}) {
            const auto* received = values.board->Received(knownName);
            // An entry with the same source but nothing received is passed over, since another
            // name may hold a value for that source.
            if (!(knownSource == source) || !received) continue;
            engine.SetValue(name, received->text, received->at);
            known = true;
            break;
        }
        // From here on only an MQTT value the board could not fill is left; a value of another
        // kind stays as the engine has it.
        if (known || source.kind != show::ValueSource::Kind::Mqtt) continue;
        const auto heard = values.heard ? values.heard(source.where) : std::nullopt;
        if (heard) {
            const show::ValueSources one = {{name, source}};
            // The message is picked apart for this one value. When it yields nothing for the name,
            // the value stays unset, yet the topic is not listed as unheard, because a message did
            // come.
            const auto picked = show::PickValues(one, source.where, heard->payload);
            if (const auto value = picked.find(name); value != picked.end()) {
                engine.TakeValue(name, value->second, heard->at);
            }
        } else if (values.unheard &&
                   std::ranges::find(*values.unheard, source.where) == values.unheard->end()) {
            values.unheard->push_back(source.where);
        }
    }
    std::vector<std::string> result;
    show::TimePoint now = start;
    // Time is counted, not measured: frame i is drawn for start plus i times LineFrameTime, so the
    // same show, values and start are stepped through the same moments.
    for (std::size_t i = 0; i < frames; ++i, now += show::LineFrameTime) {
        // Looked at before each frame, so a long preview does not hold up the agent's end; the
        // frames made so far are dropped.
        if (stop && *stop)
            return Failure<PreviewError>{PreviewError::Stopped, "the agent is ending"};
        const DisplayFrame frame = engine.NextFrame(now);
        // Asked after NextFrame, since drawing is what moves the engine on; the frame that finds
        // the show finished is left out.
        if (engine.Finished()) break;
        result.push_back(FrameHex(frame));
    }
    return result;
}

PreviewAnswer AnswerPreview(const OrderReader& reader, std::string_view showJson,
                            std::string_view framesValue, std::string_view startValue,
                            const std::atomic<bool>* stop, const PreviewValues& values) {
    std::size_t frames = 400;
    if (!framesValue.empty()) {
        const auto value = WholeNumber(framesValue);
        // "0" is refused with the range as its cause, and "abc" with the type, because value is
        // then empty.
        if (!value || *value < 1 || *value > static_cast<long long>(MaxPreviewFrames)) {
            return RefusedQuery(
                "\"frames\": must be a whole number from 1 to " + std::to_string(MaxPreviewFrames),
                1, static_cast<double>(MaxPreviewFrames), value);
        }
        frames = static_cast<std::size_t>(*value);
    }
    show::TimePoint start = std::chrono::system_clock::now();
    if (!startValue.empty()) {
        const auto value = WholeNumber(startValue);
        // This bound has to be checked before the conversion below, which could otherwise overflow
        // the clock's finer ticks.
        if (!value || *value < 0 || *value > MaxPreviewStartMs) {
            return RefusedQuery("\"start\": must be milliseconds since 1970, at most " +
                                    std::to_string(MaxPreviewStartMs) +
                                    " (the end of 2261, beyond which the agent's clock cannot "
                                    "count)",
                                0, static_cast<double>(MaxPreviewStartMs), value);
        }
        start = show::TimePoint(std::chrono::milliseconds(*value));
    }
    std::vector<std::string> unheard;
    PreviewValues asked = values;
    // The answer needs a list of waiting topics even when the caller gave none. A caller's own
    // list is used as it is, so it is filled too, and what it already held appears in the answer.
    if (!asked.unheard) asked.unheard = &unheard;
    const PreviewResult result = PreviewShow(reader, showJson, frames, start, stop, asked);
    if (!result) return Refused(result.Error());
    return {200, nlohmann::json{{"frames", *result}, {"waiting", *asked.unheard}}.dump()};
}

}  // namespace tvk::agent
