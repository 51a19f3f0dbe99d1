#include "options.h"

#include <charconv>
#include <optional>
#include <utility>

namespace tvksim {

const char* const UsageText =
    "Usage: tvksim [options]\n"
    "Stands in for the Tarvik display: reads frames of 180 bytes from a serial line and shows\n"
    "them. Prints the pseudo-terminal to send to on the first line of standard output.\n"
    "\n"
    "  --link PATH     also make PATH a symbolic link to the pseudo-terminal (removed at exit)\n"
    "  --device PATH   listen on an existing serial device instead of a pseudo-terminal\n"
    "  --term          draw the board in the terminal (braille, 90 x 2 characters)\n"
    "  --headless      draw nothing\n"
    "  --gap MS        a silence longer than MS milliseconds drops an unfinished frame (60)\n"
    "  --baud N        read no faster than a line at N baud carries (14400)\n"
    "  --record FILE   write the raw byte stream to FILE\n"
    "  --log FILE      write one line per frame to FILE: milliseconds since start, 360 hex digits\n"
    "  --png FILE      write the last frame to FILE as a PNG picture at exit\n"
    "  --stats         print frames per second on standard error once a second\n"
    "  --help          show this text\n";

namespace {

bool ParsePositive(std::string_view text, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed <= 0) return false;
    value = parsed;
    return true;
}

template <typename Target, std::size_t Count>
Target* Find(const std::pair<std::string_view, Target*> (&table)[Count], std::string_view name) {
    for (const auto& [option, target] : table) {
        if (option == name) return target;
    }
    return nullptr;
}

}  // namespace

bool ParseSimOptions(std::span<const std::string_view> args, SimOptions& options,
                     std::string& error) {
    const std::pair<std::string_view, std::string*> textOptions[] = {
        {"--link", &options.linkPath},     {"--device", &options.devicePath},
        {"--record", &options.recordPath}, {"--log", &options.logPath},
        {"--png", &options.pngPath},
    };
    const std::pair<std::string_view, int*> numberOptions[] = {
        {"--gap", &options.gapMilliseconds},
        {"--baud", &options.baudRate},
    };
    const std::pair<std::string_view, bool*> flags[] = {
        {"--stats", &options.stats},
        {"--help", &options.help},
    };

    bool viewChosen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--name value" or "--name=value".
        std::string_view name = args[i];
        std::optional<std::string_view> value;
        if (const auto equals = name.find('='); equals != name.npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }

        if (name == "--term" || name == "--headless") {
            const View view = name == "--term" ? View::Terminal : View::None;
            if (viewChosen && options.view != view) {
                error = "--term and --headless exclude each other";
                return false;
            }
            options.view = view;
            viewChosen = true;
            continue;
        }
        if (bool* flag = Find(flags, name)) {
            *flag = true;
            continue;
        }

        std::string* text = Find(textOptions, name);
        int* number = Find(numberOptions, name);
        if (text == nullptr && number == nullptr) {
            error = "unknown option " + std::string(args[i]);
            return false;
        }
        if (!value && i + 1 < args.size()) value = args[++i];
        if (!value || value->empty()) {
            error = std::string(name) + " needs a value";
            return false;
        }
        if (text != nullptr) {
            *text = std::string(*value);
        } else if (!ParsePositive(*value, *number)) {
            error =
                std::string(name) + " needs a positive whole number, not " + std::string(*value);
            return false;
        }
    }
    if (!options.linkPath.empty() && !options.devicePath.empty()) {
        error = "--link names the pseudo-terminal; it cannot go with --device";
        return false;
    }
    return true;
}

}  // namespace tvksim
