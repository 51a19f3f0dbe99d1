#include "tvkagent/preview.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

namespace tvk {

namespace {

// A whole number from a query value; none when it is missing or not a number.
std::optional<long long> WholeNumber(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// A query value outside min..max, or not a whole number (none). It names no field: a query
// value is none of the show's.
PreviewAnswer RefusedQuery(const std::string& message, double min, double max,
                           std::optional<long long> found) {
    RefusalCause cause =
        found ? RefusalCause::Range(min, max, *found) : RefusalCause::Type("whole number");
    cause.min = min;
    cause.max = max;
    return {400, RefusalJson(Refusal(message, cause))};
}

PreviewAnswer Refused(const CausedFailure<PreviewError>& failure) {
    return {400, RefusalJson(RefusalOf(failure))};
}

}  // namespace

std::string FrameHex(const DisplayFrame& frame) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(frame.size() * 2);
    for (const ColumnByte column : frame) {
        hex += Digits[column >> 4];
        hex += Digits[column & 0x0F];
    }
    return hex;
}

PreviewResult PreviewShow(const OrderReader& reader, std::string_view showJson, std::size_t frames,
                          show::TimePoint start, const std::atomic<bool>* stop,
                          const show::ValueTable* values) {
    OrderRead read = reader.ReadShow(showJson);
    if (!read) {
        const Refusal refusal = RefusalOf(read.Error());
        return CausedFailure<PreviewError>{
            {PreviewError::Refused, refusal.error, {}, refusal.item, refusal.field, refusal.zone},
            refusal.cause};
    }
    show::ShowEngine engine(std::move(std::get<ShowOrder>(*read).show));
    engine.SetLooping(false);
    if (values) {
        // A value of the show takes what the agent holds for the same source under any name, so
        // that a draft that renames a value still shows its text.
        for (const auto& [name, source] : engine.Values().Sources()) {
            for (const auto& [knownName, knownSource] : values->Sources()) {
                const auto* received = values->Received(knownName);
                if (!(knownSource == source) || !received) continue;
                engine.SetValue(name, received->text, received->at);
                break;
            }
        }
    }
    std::vector<std::string> result;
    show::TimePoint now = start;
    for (std::size_t i = 0; i < frames; ++i, now += show::LineFrameTime) {
        if (stop && *stop)
            return Failure<PreviewError>{PreviewError::Stopped, "the agent is ending"};
        const DisplayFrame frame = engine.NextFrame(now);
        if (engine.Finished()) break;
        result.push_back(FrameHex(frame));
    }
    return result;
}

PreviewAnswer AnswerPreview(const OrderReader& reader, std::string_view showJson,
                            std::string_view framesValue, std::string_view startValue,
                            const std::atomic<bool>* stop, const show::ValueTable* values) {
    std::size_t frames = 400;
    if (!framesValue.empty()) {
        const auto value = WholeNumber(framesValue);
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
        if (!value || *value < 0 || *value > MaxPreviewStartMs) {
            return RefusedQuery("\"start\": must be milliseconds since 1970, at most " +
                                    std::to_string(MaxPreviewStartMs) +
                                    " (the end of 2261, beyond which the agent's clock cannot "
                                    "count)",
                                0, static_cast<double>(MaxPreviewStartMs), value);
        }
        start = show::TimePoint(std::chrono::milliseconds(*value));
    }
    const PreviewResult result = PreviewShow(reader, showJson, frames, start, stop, values);
    if (!result) return Refused(result.Error());
    return {200, nlohmann::json{{"frames", *result}}.dump()};
}

}  // namespace tvk
