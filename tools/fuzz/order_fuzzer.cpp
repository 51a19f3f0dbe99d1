// libFuzzer target for the agent's order reader: the first byte picks the kind of order (its
// value modulo 4: show, text, alert, command), the rest is the payload as it came over MQTT or
// HTTP. Any payload is either refused with a short message in valid UTF-8, or read into an order
// whose show holds only numbers in range. Built and run by tools/fuzz.sh, not by the tests;
// TVK_FUZZ_FONT names the agent's font.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "fuzz_checks.h"
#include "tvkagent/orders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const tvk::agent::OrderReader reader(TVK_FUZZ_FONT);
    constexpr tvk::net::OrderKind kinds[] = {tvk::net::OrderKind::Show, tvk::net::OrderKind::Text,
                                             tvk::net::OrderKind::Alert,
                                             tvk::net::OrderKind::Command};
    const tvk::net::OrderKind kind = kinds[data[0] % 4];
    const std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);

    const tvk::agent::OrderRead read = reader.Read(kind, payload);
    if (!read) {
        tvkfuzz::CheckRefusal(read.Message());
        return 0;
    }
    if (const auto* show = std::get_if<tvk::agent::ShowOrder>(&*read)) {
        tvkfuzz::Check(kind == tvk::net::OrderKind::Show || kind == tvk::net::OrderKind::Text);
        tvkfuzz::CheckShow(show->show);
    } else if (const auto* alert = std::get_if<tvk::agent::AlertOrder>(&*read)) {
        // A timed message is taken as an alert of its own priority.
        tvkfuzz::Check(kind == tvk::net::OrderKind::Alert || kind == tvk::net::OrderKind::Text);
        const auto longest =
            kind == tvk::net::OrderKind::Text
                ? std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::duration<double>(tvk::agent::MostMessageSeconds))
                : std::chrono::nanoseconds(std::chrono::hours(24));
        tvkfuzz::CheckShow(tvk::show::Show{{alert->item}}, longest);
    } else {
        tvkfuzz::Check(kind == tvk::net::OrderKind::Command);
    }
    return 0;
}
