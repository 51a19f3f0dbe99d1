// libFuzzer target for the show reader: any text is either refused with a short message that
// names the show and is valid UTF-8 on one line, or gives a show whose every number lies in its
// range. Built and run by tools/fuzz.sh, not by the tests, in a folder holding chartable.tvk.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_checks.h"
#include "tvk/encoding.h"
#include "tvkshow/show_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tvk::show::ShowLoad load = tvk::show::ParseShow(text, "fuzz.json");
    if (!load) {
        tvkfuzz::CheckRefusal(load.Message());
        tvkfuzz::Check(load.Message().starts_with("fuzz.json: "));
        return 0;
    }
    tvkfuzz::CheckShow(*load);
    return 0;
}
