#include "tvkshow/json_read.h"

#include <vector>

#include "tvk/encoding.h"

namespace tvk {

namespace {

using Json = nlohmann::json;

// Where the reader stopped, counted as nlohmann counts: lines from 1, columns from 1.
std::string Place(std::string_view text, std::size_t consumed) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < consumed && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The library quotes the token it stopped at ("last read: '...'", "number overflow parsing
// '...'"), which may be as long as the text: at most this many bytes of it are kept.
constexpr std::size_t QuotedTokenBytes = 40;

std::string BoundedQuote(std::string what) {
    const auto open = what.find('\'');
    const auto close = what.rfind('\'');
    if (open != std::string::npos && close > open + 1 + QuotedTokenBytes) {
        what.replace(open + 1 + QuotedTokenBytes, close - open - 1 - QuotedTokenBytes, "...");
    }
    return ValidUtf8(what);
}

// Where a container first lies deeper than MaxJsonDepth; strings are skipped.
std::size_t TooDeepAt(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJsonDepth) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// Builds the document as nlohmann's own reader would, but stops at the first error, keeping its
// place, and at the first container nested too deeply.
class GuardedBuilder {
  public:
    GuardedBuilder(std::string_view text, Json& root) : text_(text), root_(root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(Json::number_integer_t value) { return Put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return Put(value); }
    bool string(std::string& value) { return Put(std::move(value)); }
    bool binary(Json::binary_t& value) { return Put(std::move(value)); }

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool key(std::string& name) {
        if (open_.size() == 1) topKey_ = name;
        key_ = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        Fail(position, error.what());
        return false;
    }

    const std::string& Error() const { return error_; }
    // The member of the outermost object being read when reading stopped; empty when none.
    const std::string& TopKey() const { return topKey_; }

  private:
    bool Put(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
        } else if (open_.back()->is_array()) {
            open_.back()->push_back(std::move(value));
        } else {
            (*open_.back())[key_] = std::move(value);
        }
        return true;
    }

    Json* Placed() {
        if (open_.empty()) return &root_;
        if (open_.back()->is_array()) return &open_.back()->back();
        return &(*open_.back())[key_];
    }

    bool Open(Json container) {
        if (open_.size() >= MaxJsonDepth) {
            error_ = Place(text_, TooDeepAt(text_)) + ": nested deeper than " +
                     std::to_string(MaxJsonDepth) + " levels";
            return false;
        }
        Put(std::move(container));
        open_.push_back(Placed());
        return true;
    }

    bool Close() {
        open_.pop_back();
        return true;
    }

    void Fail(std::size_t position, std::string what) {
        // The library writes "[json.exception.parse_error.101] parse error at line L, column C:
        // ..." or "[json.exception.out_of_range.406] number overflow parsing '1e309'".
        if (const auto end = what.find("] "); what.starts_with("[json.") && end != what.npos) {
            what.erase(0, end + 2);
        }
        if (what.starts_with("parse error at ")) {
            what.erase(0, 15);
        } else {
            what = Place(text_, position) + ": " + what;
        }
        error_ = BoundedQuote(std::move(what));
    }

    std::string_view text_;
    Json& root_;
    std::vector<Json*> open_;
    std::string key_;
    std::string topKey_;
    std::string error_;
};

}  // namespace

JsonRead ReadJson(std::string_view text) {
    Json value;
    std::string error;
    GuardedBuilder builder(text, value);
    bool whole = false;
    try {
        whole = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& thrown) {
        error = BoundedQuote(thrown.what());
    }
    if (whole) return value;
    if (error.empty()) error = builder.Error();
    if (error.empty()) error = "not valid JSON";
    Failure<JsonError> failure{JsonError::NotJson, std::move(error)};
    // A name from outside, quoted in the refusal: on one line.
    failure.field = OneLine(builder.TopKey(), QuotedTokenBytes, '?', "");
    return failure;
}

}  // namespace tvk
