// libFuzzer target for a live value from MQTT: the input is a JSON pointer, a newline, a number
// format, a newline and the payload as it came. A show declaring the value with that pointer and
// format either is refused with a short message, or plays: the payload's picked part goes into
// the value, the board's next frame is set with it and the state reports it. What the value shows
// is valid UTF-8 on one line, of bounded length. Built and run by tools/fuzz.sh, not by the
// tests, in a folder holding chartable.tvk.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_checks.h"
#include "tvk/encoding.h"
#include "tvkagent/agent.h"
#include "tvkshow/engine.h"
#include "tvkshow/live_text.h"
#include "tvkshow/show_file.h"

namespace {

// The text up to the next newline, taken off the front of `rest`; all of it when none.
std::string_view TakeLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

void CheckShown(const std::string& text) {
    // Valid UTF-8 without control characters: what OneLine leaves as it is.
    tvkfuzz::Check(tvk::OneLine(text, text.size(), ' ') == text);
    // A value keeps at most MaxValueCharacters characters of four bytes at most, and a number
    // format writes fewer.
    tvkfuzz::Check(text.size() <= 4 * tvk::show::MaxValueCharacters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string pointer(TakeLine(rest));
    const std::string format(TakeLine(rest));
    const std::string_view payload = rest;

    nlohmann::json value = {{"mqtt", "fuzz/value"}};
    if (!pointer.empty()) value["pointer"] = pointer;
    if (!format.empty()) value["format"] = format;
    const nlohmann::json show = {{"values", {{"v", value}}},
                                 {"items", {{{"text", "{v}"}, {"seconds", 60}}}}};
    tvk::show::ShowLoad load = tvk::show::ParseShow(
        show.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "fuzz.json");
    if (!load) {
        tvkfuzz::CheckRefusal(load.Message());
        return 0;
    }

    const auto now = std::chrono::system_clock::now();
    tvk::show::ShowEngine engine(std::move(*load));
    if (const auto picked = tvk::show::PickValue(payload, pointer)) {
        tvkfuzz::Check(engine.SetValue("v", *picked, now));
    }
    (void)engine.NextFrame(now);
    CheckShown(engine.Values().Shown("v", {}, now));

    tvk::agent::SignStatus status;
    status.values = engine.Values();
    const auto state = nlohmann::json::parse(tvk::agent::StateJson("b1", {}, status, {}, "fuzz"));
    tvkfuzz::Check(state.at("values").at("v").at("text").is_string());
    return 0;
}
