/*
 * Turns a show's JSON into a Show, or into a failure that says what was refused and where.
 * LoadShowFile reads the bytes from disk, ParseShow makes JSON of them, and ReadShowJson runs a
 * ShowReader over it; a caller that already holds JSON can start at ReadShowJson with its own
 * ShowSources. The reader works from the outside in and keeps what later steps lean on: the canvas
 * width, the declared value names and the fonts loaded so far. A refusal ends the reading at once
 * by an exception, which ReadShowJson keeps from getting out.
 */
#include "tvkshow/show_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <new>
#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "tvk/data_files.h"
#include "tvk/encoding.h"
#include "tvk/files.h"
#include "tvk/fonts.h"
#include "tvkshow/json_read.h"

namespace tvk::show {

namespace {

using Json = nlohmann::json;

// A key that is not in its object's list is refused as unknown, so a new field has to be added
// here as well as to the method that reads it.
constexpr std::array ShowFields = {"font", "font-data", "items", "zones", "values", "canvas"};
constexpr std::array CanvasFields = {"columns", "rows"};
constexpr std::array ZoneFields = {"columns", "items"};
constexpr std::array ValueFields = {"mqtt", "file", "pointer", "format", "stale", "missing"};
// A value is looked at again at most this long after it arrived: a week.
// The longest topic or file name a value may name.
constexpr std::size_t MostSourceBytes = 1024;

constexpr std::array ItemFields = {
    "text",  "picture", "data",  "clock",  "font",       "font-data",   "effect",
    "align", "seconds", "speed", "repeat", "period",     "days",        "from",
    "to",    "until",   "in",    "out",    "in-seconds", "out-seconds", "invert"};

using Fields = FieldReader;
using Cause = net::RefusalCause;

// Gives -1 for '=' and white space too, so DecodeBase64 has to deal with those before it asks.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard base64; white space is ignored, padding is optional. None for any other character.
std::optional<ColumnImage> DecodeBase64(std::string_view text) {
    // Gathers six bits a character and gives out a byte as soon as eight are there. "TWE=" has the
    // values 19, 22 and 4: after W the bits are 19 * 64 + 22 = 1238, of which 1238 >> 4 = 77 goes
    // out and 6 stays; after E they are 6 * 64 + 4 = 388, of which 388 >> 2 = 97 goes out.
    ColumnImage bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    unsigned bits = 0;
    int bitCount = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = Base64Value(c);
        // Once a '=' has come, only white space or another '=' may follow; a further digit means
        // the text was cut or joined wrongly.
        if (value < 0 || padding > 0) return std::nullopt;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<ColumnByte>(bits >> bitCount));
            // Drops the bits already given out, so at most four are carried over and the next
            // shift by six cannot overflow.
            bits &= (1u << bitCount) - 1;
        }
    }
    if (padding > 2) return std::nullopt;
    return bytes;
}

// One reader serves one show: the names and fonts it gathers stay in its members and would leak
// into a second one. It keeps a reference to the sources, which therefore have to outlive it.
class ShowReader {
  public:
    ShowReader(std::string name, const ShowSources& sources)
        : fields_(std::move(name)), folder_(sources.folder), sources_(sources) {}

    Show Read(const Json& root) {
        if (!root.is_object())
            fields_.Fail("the show must be a JSON object", Cause::Type("object"));
        // Asked before anything is loaded, so a show that came as an order cannot make the reader
        // open a file of its choosing.
        if (root.contains("font") && !sources_.filesAllowed) {
            fields_.Fail("font", "an order may not name a file", Cause::Of(net::RefusalCode::File));
        }
        RefuseUnknown(root, ShowFields);
        // Loaded even when no item turns out to need it, so a bad show font is refused here and
        // not passed over.
        if (HasFont(root)) showFace_ = FontOf(root);
        Show show;
        // Kept in the reader as well as in the show, because ZoneColumns checks the zones against
        // this width; it has to be read before them.
        if (root.contains("canvas"))
            show.canvasColumns = canvasColumns_ = ReadCanvas(root["canvas"]);
        if (root.contains("values")) show.values = ReadValues(root["values"]);
        // The names have to be known before the items are read, since ReadText hands them to
        // ReadLiveText to resolve the placeholders.
        for (const auto& [name, source] : show.values) declared_.push_back(name);

        if (root.contains("zones") && root.contains("items")) {
            fields_.Fail("zones", "a show has either \"items\" or \"zones\", not both");
        }
        if (root.contains("zones")) {
            show.zones = ReadZones(root["zones"]);
        } else {
            if (!root.contains("items"))
                fields_.Fail("items", "missing", Cause::Of(net::RefusalCode::Missing));
            show.items = ReadItems(root["items"]);
        }
        // Can be asked only after the items or zones are read, because ReadText fills used_ as it
        // goes. With "usd" and "eur" declared and only "usd" in a text, the show is refused for
        // "eur".
        for (const std::string& name : declared_) {
            if (std::ranges::find(used_, name) == used_.end()) {
                fields_.Fail("values", Fields::Quoted(name) + ": declared, but no text uses it");
            }
        }
        return show;
    }

  private:
    template <std::size_t N>
    void RefuseUnknown(const Json& object, const std::array<const char*, N>& known) const {
        for (const auto& [key, value] : object.items()) {
            // The key is a std::string, so the characters are compared; two plain char pointers
            // would be compared by address.
            if (std::ranges::find(known, key) == known.end()) {
                fields_.Fail(key, "unknown field", Cause::Unknown(Fields::Excerpt(key)));
            }
        }
    }

    // "canvas": {"columns": 180 × BOARDS, "rows": 8}: boards side by side, 1 to 10 of them.
    std::size_t ReadCanvas(const Json& canvas) const {
        const std::string what = "must be {\"columns\": C, \"rows\": 8} with C a multiple of " +
                                 std::to_string(FrameColumns) + " from " +
                                 std::to_string(FrameColumns) + " to " +
                                 std::to_string(MaxCanvasColumns);
        if (!canvas.is_object()) fields_.Fail("canvas", what, Cause::Type("object"));
        // Does the work of RefuseUnknown by hand so that the message names "canvas" as the field
        // and quotes the stray key inside it.
        for (const auto& [key, value] : canvas.items()) {
            if (std::ranges::find(CanvasFields, key) == CanvasFields.end()) {
                fields_.Fail("canvas", "unknown field " + Fields::Quoted(key),
                             Cause::Unknown(Fields::Excerpt(key)));
            }
        }
        if (!canvas.contains("columns"))
            fields_.Fail("canvas", "\"columns\" missing", Cause::Of(net::RefusalCode::Missing));
        const Json& columns = canvas["columns"];
        // A number written with a decimal point, such as 180.0, is a floating-point value to the
        // JSON library and is refused here.
        if (!columns.is_number_integer()) {
            fields_.Fail("canvas", what + " (found " + Fields::Shown(columns) + ")",
                         Cause::Type("whole number"));
        }
        // A whole number too large for 64 signed bits but not for 64 unsigned ones comes out
        // negative, and the lower bound below then refuses it.
        const auto width = columns.get<std::int64_t>();
        // With 180 columns a board, 360 passes as two boards, while 270 is within the range but
        // leaves 270 % 180 = 90 and is refused.
        if (width < FrameColumns || std::cmp_greater(width, MaxCanvasColumns) ||
            width % FrameColumns != 0) {
            fields_.Fail("canvas", what + " (found " + Fields::Shown(columns) + ")",
                         Cause::Range(FrameColumns, MaxCanvasColumns, columns));
        }
        // The caller may allow less than the format does; 0 sets no limit of its own. This comes
        // after the general check so that the message can give the caller's reason for a width
        // that would otherwise be valid.
        if (const std::size_t most = sources_.mostCanvasColumns;
            most != 0 && std::cmp_greater(width, most)) {
            fields_.Fail("canvas",
                         "\"columns\": " + Fields::Shown(columns) + " is wider than " +
                             std::to_string(most) + ": " + sources_.whyNoWiderCanvas,
                         Cause::Range(FrameColumns, static_cast<double>(most), columns));
        }
        // "rows" may be left out. When given it has to equal the height of one board, and it is
        // checked but not stored.
        if (canvas.contains("rows")) {
            const Json& rows = canvas["rows"];
            if (!rows.is_number_integer()) {
                fields_.Fail("canvas", what + " (found " + Fields::Shown(rows) + ")",
                             Cause::Type("whole number"));
            }
            if (rows.get<std::int64_t>() != DisplayRows) {
                fields_.Fail("canvas",
                             "\"rows\": " + Fields::Shown(rows) +
                                 " means boards stacked, and stacked walls are not played yet: "
                                 "a canvas is 8 rows high",
                             Cause::Range(DisplayRows, DisplayRows, rows));
            }
        }
        return static_cast<std::size_t>(width);
    }

    // Keeps the reader's position up to date while it goes through the list, so that a refusal
    // deep inside an item names that item. Items count from 1 and 0 stands for none. The zone is
    // kept as it is, which lets the same method serve a show's own items and a zone's.
    std::vector<Item> ReadItems(const Json& items) {
        if (!items.is_array()) fields_.Fail("items", "must be a list", Cause::Type("list"));
        std::vector<Item> read;
        for (const Json& item : items) {
            fields_.At(fields_.Zone(), read.size() + 1);
            read.push_back(ReadItem(item));
        }
        // Back to no item, or a later refusal about the zone or the show would name the last item
        // read.
        fields_.At(fields_.Zone(), 0);
        return read;
    }

    // Reads the zones in order and compares each with those before it, so every pair is looked at
    // once. The zone's number is set before its fields are read, for the messages.
    std::vector<Zone> ReadZones(const Json& zones) {
        const std::string what = "must be a list of 1 to " + std::to_string(MaxZones) + " zones";
        if (!zones.is_array()) fields_.Fail("zones", what, Cause::Type("list"));
        if (zones.empty() || zones.size() > MaxZones) {
            fields_.Fail("zones", what, Cause::Range(1, MaxZones, zones.size()));
        }
        std::vector<Zone> read;
        for (const Json& json : zones) {
            fields_.At(read.size() + 1, 0);
            if (!json.is_object()) fields_.Fail("must be a JSON object", Cause::Type("object"));
            RefuseUnknown(json, ZoneFields);
            Zone zone = ZoneColumns(json);
            for (std::size_t other = 0; other < read.size(); ++other) {
                // Both ends belong to a zone, so two zones overlap when each starts no later than
                // the other ends. 0 to 89 and 90 to 179 pass; 0 to 90 and 90 to 179 share column
                // 90 and are refused.
                if (zone.first <= read[other].last && read[other].first <= zone.last) {
                    fields_.Fail("columns", "overlaps zone " + std::to_string(other + 1) +
                                                " (columns " + std::to_string(read[other].first) +
                                                " to " + std::to_string(read[other].last) + ")");
                }
            }
            if (!json.contains("items"))
                fields_.Fail("items", "missing", Cause::Of(net::RefusalCode::Missing));
            zone.items = ReadItems(json["items"]);
            read.push_back(std::move(zone));
        }
        fields_.At(0, 0);
        return read;
    }

    // "columns": [FIRST, LAST], both on the board, FIRST not after LAST.
    Zone ZoneColumns(const Json& zone) const {
        // Without a canvas the width is that of one board, so the last column is 179; with a
        // canvas of 360 columns it is 359.
        const int lastColumn = static_cast<int>(canvasColumns_) - 1;
        const std::string what = "must be [FIRST, LAST], columns from 0 to " +
                                 std::to_string(lastColumn) + " with FIRST not after LAST";
        if (!zone.contains("columns"))
            fields_.Fail("columns", "missing", Cause::Of(net::RefusalCode::Missing));
        const Json& columns = zone["columns"];
        if (!columns.is_array() || columns.size() != 2)
            fields_.Fail("columns", what, Cause::Type("list"));
        for (const Json& column : columns) {
            if (!column.is_number_integer()) {
                fields_.Fail("columns", what + " (found " + Fields::Shown(column) + ")",
                             Cause::Type("whole number"));
            }
            if (column.get<std::int64_t>() < 0 || column.get<std::int64_t>() > lastColumn) {
                fields_.Fail("columns", what + " (found " + Fields::Shown(column) + ")",
                             Cause::Range(0, lastColumn, column));
            }
        }
        // Both numbers have passed the range check above, so reading them as int loses nothing.
        // Equal ends are allowed and give a zone one column wide.
        const int first = columns[0].get<int>(), last = columns[1].get<int>();
        if (first > last) fields_.Fail("columns", what);
        return Zone{first, last, {}};
    }

    ValueSources ReadValues(const Json& values) const {
        if (!values.is_object()) {
            fields_.Fail("values", "must be an object of values by name", Cause::Type("object"));
        }
        ValueSources read;
        for (const auto& [name, json] : values.items()) {
            read.emplace(name, ReadValue(name, json));
        }
        return read;
    }

    // Each refusal of a value names it first: "values": "usd": ...
    [[noreturn]] void FailValue(const std::string& name, const std::string& what,
                                Cause cause = {}) const {
        fields_.Fail("values", Fields::Quoted(name) + ": " + what, std::move(cause));
    }

    // Reads one named value: where it comes from, then the optional fields, which keep the
    // defaults of ValueSource when absent. The ban on files comes first, so that an order naming a
    // file is told so even if something else about the value is wrong too.
    ValueSource ReadValue(const std::string& name, const Json& json) const {
        if (json.is_object() && json.contains("file") && !sources_.filesAllowed) {
            FailValue(name, "an order may not name a file (values come over MQTT)",
                      Cause::Of(net::RefusalCode::File));
        }
        if (!IsValueName(name)) {
            FailValue(
                name,
                "a value's name is letters, digits, \"_\" and \"-\", from a letter, at most " +
                    std::to_string(MaxValueName) + " characters");
        }
        if (!json.is_object()) FailValue(name, "must be an object", Cause::Type("object"));
        for (const auto& [key, value] : json.items()) {
            if (std::ranges::find(ValueFields, key) == ValueFields.end()) {
                FailValue(name, Fields::Quoted(key) + ": unknown field",
                          Cause::Unknown(Fields::Excerpt(key)));
            }
        }
        // The two are equal when both sources are given or neither is. The cause tells these
        // apart: Missing for none, Other for both.
        if (json.contains("mqtt") == json.contains("file")) {
            FailValue(name, "needs exactly one source, \"mqtt\" or \"file\"",
                      Cause::Of(json.contains("mqtt") ? net::RefusalCode::Other
                                                      : net::RefusalCode::Missing));
        }
        ValueSource value;
        const bool mqtt = json.contains("mqtt");
        value.kind = mqtt ? ValueSource::Kind::Mqtt : ValueSource::Kind::File;
        value.where = ValueText(name, json, mqtt ? "mqtt" : "file");
        // Counted in bytes as the show wrote it, before the folder is put in front of a file name,
        // so the limit does not depend on where the show lies.
        if (value.where.empty() || value.where.size() > MostSourceBytes) {
            FailValue(name,
                      "the source must be 1 to " + std::to_string(MostSourceBytes) + " bytes long",
                      value.where.empty() ? Cause::Of(net::RefusalCode::Empty)
                                          : Cause::TooLong(MostSourceBytes, value.where.size()));
        }
        // In MQTT + and # stand for many topics at once, while a value takes its text from a
        // single one.
        if (mqtt && value.where.find_first_of("+#") != std::string::npos) {
            FailValue(name, "\"mqtt\": one topic, without the wildcards + and #");
        }
        // The caller's own rule for topics, when it gives one: it answers with a reason to refuse,
        // or with an empty string to accept.
        if (mqtt && sources_.whyNotAValueTopic) {
            if (const std::string why = sources_.whyNotAValueTopic(value.where); !why.empty()) {
                FailValue(name, "\"mqtt\": \"" + Fields::Excerpt(value.where, 60) +
                                    "\" is no value's topic: " + why);
            }
        }
        // A relative name is taken from the show's folder and not from the working folder; an
        // absolute one replaces the folder altogether, as path's / operator does.
        if (!mqtt) value.where = (folder_ / std::filesystem::path(value.where)).string();
        if (json.contains("pointer")) {
            value.pointer = ValueText(name, json, "pointer");
            // Checks the form alone. Whether the pointer finds anything depends on the text that
            // arrives later, so that cannot be refused here.
            if (!IsJsonPointer(value.pointer)) {
                FailValue(name, "\"pointer\": must be a JSON pointer such as /rates/usd");
            }
        }
        if (json.contains("format")) {
            value.format = ValueText(name, json, "format");
            if (!IsNumberFormat(value.format)) {
                FailValue(name, "\"format\": " + Fields::Quoted(value.format) +
                                    " is not a number format with one conversion, such as %d or "
                                    "%.2f");
            }
        }
        if (json.contains("stale")) {
            const Json& stale = json["stale"];
            // The type is asked first: get would throw the library's own exception on a string,
            // and the message would no longer name the value. A fraction such as 1.5 is refused as
            // well.
            if (!stale.is_number_integer() || stale.get<std::int64_t>() < 1 ||
                stale.get<std::int64_t>() > MostStaleSeconds) {
                FailValue(name,
                          "\"stale\": must be a whole number of seconds from 1 to " +
                              std::to_string(MostStaleSeconds),
                          stale.is_number_integer() ? Cause::Range(1, MostStaleSeconds, stale)
                                                    : Cause::Type("whole number"));
            }
            value.stale = std::chrono::seconds(stale.get<std::int64_t>());
        }
        if (json.contains("missing"))
            value.missing = SanitizedValue(ValueText(name, json, "missing"));
        return value;
    }

    // The field has to be there: [] on a const JSON object does not add a missing key, and using
    // it on one is undefined. The callers make sure of it with contains.
    std::string ValueText(const std::string& name, const Json& json, const char* field) const {
        const Json& value = json[field];
        if (!value.is_string()) {
            FailValue(name, Fields::Quoted(field) + ": must be a string", Cause::Type("text"));
        }
        return value.get<std::string>();
    }

    // The library has no plain test for this, so the pointer is built and thrown away. An empty
    // string passes and means the whole document; "rates/usd" fails for want of the leading slash.
    static bool IsJsonPointer(const std::string& pointer) {
        try {
            (void)Json::json_pointer(pointer);
            return true;
        } catch (const Json::exception&) {
            return false;
        }
    }

    // Reads one item; fields left out keep the defaults of Item. The source comes first, then the
    // looks and times, and ReadTransitions has to follow the effect, since it is the effect that
    // decides which transitions are allowed.
    Item ReadItem(const Json& json) {
        if (!json.is_object()) fields_.Fail("must be a JSON object", Cause::Type("object"));
        // Has to come before ReadSource, which would otherwise open the named picture or font.
        if (!sources_.filesAllowed) {
            for (const char* field : {"picture", "font"}) {
                if (json.contains(field)) {
                    fields_.Fail(field,
                                 "an order may not name a file (send pictures inline as \"data\")",
                                 Cause::Of(net::RefusalCode::File));
                }
            }
        }
        RefuseUnknown(json, ItemFields);
        Item item;
        ReadSource(json, item);
        if (json.contains("effect")) {
            item.effect = fields_.Choice(
                json, "effect",
                std::array{std::pair{"static", Effect::Static}, std::pair{"scroll", Effect::Scroll},
                           std::pair{"scroll-in", Effect::ScrollIn},
                           std::pair{"blink", Effect::Blink}});
        }
        if (json.contains("align")) {
            item.align = fields_.Choice(
                json, "align",
                std::array{std::pair{"left", Align::Left}, std::pair{"center", Align::Center},
                           std::pair{"right", Align::Right}});
        }
        if (json.contains("seconds"))
            item.duration = fields_.Seconds(json, "seconds", MinItemSeconds, MaxItemSeconds);
        if (json.contains("period"))
            item.period = fields_.Seconds(json, "period", MinItemSeconds, MaxItemSeconds);
        if (json.contains("speed"))
            item.speed = fields_.WholeNumber(json, "speed", MinSpeed, MaxSpeed);
        if (json.contains("repeat"))
            item.repeat = fields_.WholeNumber(json, "repeat", 1, MaxRepeat);
        ReadSchedule(json, item.when);
        ReadTransitions(json, item);
        return item;
    }

    void ReadTransitions(const Json& json, Item& item) const {
        // A running line comes on and goes off by running; a scroll-in comes on by running.
        const bool running = item.effect == Effect::Scroll;
        // The first letter tells the "in" fields from the "out" ones. A scroll item is refused any
        // of the four; a scroll-in item just "in" and "in-seconds", as it stands still once it has
        // arrived and can still go off by a transition.
        for (const char* field : {"in", "in-seconds", "out", "out-seconds"}) {
            const bool in = field[0] == 'i';
            if (json.contains(field) && (running || (in && item.effect == Effect::ScrollIn))) {
                fields_.Fail(field, std::string("a \"") + (running ? "scroll" : "scroll-in") +
                                        "\" item " + (in ? "comes onto" : "goes off") +
                                        " the board by running, so it has no " + field);
            }
        }
        if (json.contains("in")) item.in = TransitionField(json, "in");
        if (json.contains("out")) item.out = TransitionField(json, "out");
        // The limits are kept as durations, and the field is checked in seconds as a fraction, so
        // they are converted at compile time.
        constexpr double low = std::chrono::duration<double>(MinTransitionTime).count();
        constexpr double high = std::chrono::duration<double>(MaxTransitionTime).count();
        if (json.contains("in-seconds"))
            item.inTime = fields_.Seconds(json, "in-seconds", low, high);
        if (json.contains("out-seconds"))
            item.outTime = fields_.Seconds(json, "out-seconds", low, high);
        if (json.contains("invert")) {
            if (!json["invert"].is_boolean()) {
                fields_.Fail("invert", "must be true or false", Cause::Type("boolean"));
            }
            item.invert = json["invert"].get<bool>();
        }
        // The item's number in its list, so the third item gets 3. Reading the same file again
        // gives the same seeds; items in the same place of two zones share one.
        item.seed = static_cast<std::uint32_t>(fields_.Item());
    }

    // A transition's name; "none" only for `out`.
    Transition TransitionField(const Json& json, const char* field) const {
        const std::string name = fields_.Text(json, field);
        const bool out = std::string_view(field) == "out";
        const auto transition = TransitionNamed(name);
        if (!transition) {
            fields_.Fail(field, "unknown transition " + Fields::Quoted(name),
                         Cause::Unknown(Fields::Excerpt(name)));
        }
        // An item always needs a way onto the board, so "none" has no meaning for "in"; the name
        // itself is known, hence a message other than the one for an unknown transition.
        if (*transition == Transition::None && !out) {
            fields_.Fail(field,
                         "\"none\" is for \"out\" only (\"print\" shows the picture at once)");
        }
        return *transition;
    }

    // Fills the item from its one source. Pictures, inline data and texts without live parts
    // become a finished image here; clocks and live texts keep their format or parts together with
    // the font and are set later.
    void ReadSource(const Json& json, Item& item) {
        int sources = 0;
        for (const char* field : {"text", "picture", "data", "clock"})
            sources += json.contains(field);
        if (sources != 1) {
            fields_.Fail(
                "needs exactly one of \"text\", \"picture\", \"data\" or \"clock\"",
                Cause::Of(sources == 0 ? net::RefusalCode::Missing : net::RefusalCode::Other));
        }
        if (json.contains("text")) {
            item.text = fields_.Text(json, "text");
            ReadText(json, item);
        } else if (json.contains("clock")) {
            item.clockFormat = fields_.Text(json, "clock");
            // A limit of 0 means that the caller sets none.
            const std::size_t most = sources_.mostClockFormat;
            if (most > 0 && item.clockFormat->size() > most) {
                fields_.Fail("clock", "at most " + std::to_string(most) + " characters",
                             Cause::TooLong(most, item.clockFormat->size()));
            }
            // Looked up now, though the clock is typeset later by ItemImage, so that a missing
            // font refuses the show before it starts to play.
            item.face = FaceFor(json, "clock");
        } else if (json.contains("picture")) {
            item.image = ReadPicture(fields_.Text(json, "picture"));
        } else {
            const std::string data = fields_.Text(json, "data");
            // A rough size from the length of the text, taken before decoding, so that a hugely
            // oversized picture costs no decoding. The 3 spare bytes leave room for padding, and
            // the decoded size is checked again below.
            if (data.size() / 4 * 3 > MaxPictureColumns + 3) {
                fields_.Fail("data", TooWide(), Cause::TooLong(MaxPictureColumns));
            }
            auto image = DecodeBase64(data);
            if (!image) fields_.Fail("data", "not valid base64");
            if (image->size() > MaxPictureColumns) {
                fields_.Fail("data", TooWide(), Cause::TooLong(MaxPictureColumns, image->size()));
            }
            item.image = std::move(*image);
        }
        // A picture has no letters to set, so a font given with one would do nothing; it is
        // refused to show the mistake.
        for (const char* field : {"font", "font-data"}) {
            if (json.contains(field) && !json.contains("text") && !json.contains("clock")) {
                fields_.Fail(field, "only text and clock items use a font");
            }
        }
    }

    // A text's placeholders: a text that changes by itself is set as it plays, any other once.
    void ReadText(const Json& json, Item& item) {
        // The declared names are passed in so that a placeholder can be matched against them; this
        // is why Read collects them before the items.
        auto live = ReadLiveText(*item.text, declared_);
        if (!live) fields_.Fail("text", live.Message());
        // The same name may be added by several texts. That does no harm, because Read asks only
        // whether a declared name is in the list.
        for (std::string& name : ValuesUsed(*live)) used_.push_back(std::move(name));
        const auto face = FaceFor(json, "text");
        // A live text keeps its parts and font and leaves the image unset. Any other is put
        // together from its parts and typeset once, which saves doing so while the show plays.
        if (live->IsLive()) {
            item.live = std::move(*live);
            item.face = face;
            return;
        }
        std::string plain;
        for (const TextPart& part : live->parts) plain += part.text;
        item.image = Typeset(*face, plain).columns;
    }

    // File names are quoted longer than other texts, as paths are.
    static constexpr std::size_t FileNameCharacters = 120;

    static std::string TooWide() {
        return "a picture may have at most " + std::to_string(MaxPictureColumns) + " columns";
    }

    // A picture file holds one byte a column, so its size on disk is also its width. An absolute
    // name stands by itself; a relative one is taken from the show's folder.
    ColumnImage ReadPicture(const std::string& name) const {
        const std::filesystem::path path = folder_ / std::filesystem::path(name);
        std::error_code error;
        const auto size = std::filesystem::file_size(path, error);
        const std::string shown = Fields::Excerpt(name, FileNameCharacters);
        // Refuses a large file before it is loaded. The error has to be asked first, since on
        // failure file_size gives the largest number there is and a missing file would be called
        // too wide.
        if (!error && size > MaxPictureColumns) {
            fields_.Fail("picture", shown + ": " + TooWide(),
                         Cause::TooLong(MaxPictureColumns, size));
        }
        auto picture = ReadPictureFile(path);
        if (error || !picture) {
            fields_.Fail("picture", "cannot read " + shown, {}, ShowError::MissingFile);
        }
        // Checked again on what was really read, as the file may have grown since its size was
        // asked.
        if (picture->size() > MaxPictureColumns) {
            fields_.Fail("picture", shown + ": " + TooWide(),
                         Cause::TooLong(MaxPictureColumns, picture->size()));
        }
        return std::move(*picture);
    }

    // The item's font, else the show's, else the glyph table (the working folder's, else the
    // installed one).
    std::shared_ptr<const Typeface> FaceFor(const Json& json, const char* sourceField) {
        // The nearest font wins: the item's own, the show's, the default the caller gives, and
        // last the glyph table. An item's font therefore overrides the show's without touching its
        // neighbours.
        if (HasFont(json)) return FontOf(json);
        if (showFace_) return showFace_;
        if (const FontLoad* given = sources_.defaultFont) {
            // A default font that failed to load is refused only here, when a text or clock falls
            // back on it; a show that brings its own fonts plays without it.
            if (!*given) {
                fields_.Fail("font",
                             Fields::Excerpt(sources_.defaultFontName, FileNameCharacters) + ": " +
                                 given->Message(),
                             {},
                             given->ErrorKind() == FontError::CannotOpen ? ShowError::MissingFile
                                                                         : ShowError::BadFont);
            }
            return given->Value();
        }
        // The item names no font in this case, so the message points at its "text" or "clock"
        // field. The path is found already, hence no search in the show's folder.
        return Face(FindGlyphTable().string(), sourceField, false);
    }

    static bool HasFont(const Json& json) {
        return json.contains("font") || json.contains("font-data");
    }

    // The font an item or the show gives: a file ("font") or a BDF font inline ("font-data").
    std::shared_ptr<const Typeface> FontOf(const Json& json) {
        // Refused before either is read, as there is no rule for which of the two would win.
        if (json.contains("font") && json.contains("font-data")) {
            fields_.Fail("font-data", "give either \"font\" or \"font-data\", not both");
        }
        if (json.contains("font")) return Face(fields_.Text(json, "font"), "font", true);
        return InlineFace(fields_.Text(json, "font-data"));
    }

    // A BDF font given as its text, read from memory; one text is read once.
    std::shared_ptr<const Typeface> InlineFace(const std::string& bdf) {
        // Comes before the lookup and the parsing, so an oversized font is neither compared,
        // parsed nor kept.
        if (bdf.size() > MaxInlineFontBytes) {
            fields_.Fail(
                "font-data",
                "a font given inline has at most " + std::to_string(MaxInlineFontBytes) + " bytes",
                Cause::TooLong(MaxInlineFontBytes, bdf.size()));
        }
        // The whole text is the key, so items that repeat the same font inline share one Typeface.
        // A font that fails ends the reading, and so never gets into the map.
        const auto known = inlineFaces_.find(bdf);
        if (known != inlineFaces_.end()) return known->second;
        FontLoad font = TypefaceFromBdfText(bdf);
        if (!font) fields_.Fail("font-data", font.Message(), {}, ShowError::BadFont);
        inlineFaces_.emplace(bdf, *font);
        return *font;
    }

    // The font at `name`, given in `field`.
    std::shared_ptr<const Typeface> Face(const std::string& name, const char* field,
                                         bool fromShowFolder) {
        // Turns the name into a path, then loads it or takes it from faces_. A relative name given
        // by the show is looked for in the show's folder first; if nothing is there it is left as
        // it is and so counts from the working folder.
        std::filesystem::path path(name);
        if (fromShowFolder && path.is_relative() && std::filesystem::exists(folder_ / path)) {
            path = folder_ / path;
        }
        // The search is by the path settled above, so one name used by many items is loaded once.
        // Paths are compared as written: two spellings of the same file are loaded separately.
        const auto known = faces_.find(path);
        if (known != faces_.end()) return known->second;

        // A glyph table of the wrong size is refused, not taken as far as it goes.
        FontLoad font = LoadTypeface(path, TableReading::Exact);
        const std::string shown = Fields::Excerpt(name, FileNameCharacters);
        // A file that cannot be opened is told apart from one that holds no usable font, so that
        // the caller can react to each by the error kind.
        if (!font && font.ErrorKind() == FontError::CannotOpen) {
            fields_.Fail(field, shown + ": " + font.Message(), {}, ShowError::MissingFile);
        }
        if (!font) {
            fields_.Fail(field, shown + ": " + font.Message(), {}, ShowError::BadFont);
        }
        faces_.emplace(path, *font);
        return *font;
    }

    // Fills the times at which an item may show; Schedule::Allows applies them. Each part is
    // optional and leaves its default in place when absent. A "from" later than "to" is accepted
    // on purpose, since Allows reads it as a window over midnight.
    void ReadSchedule(const Json& json, Schedule& when) const {
        if (json.contains("days")) {
            // Sunday has to come first: the place in this list becomes the bit number, and Allows
            // shifts by tm_wday, where Sunday is 0.
            constexpr std::array<const char*, 7> names = {"sun", "mon", "tue", "wed",
                                                          "thu", "fri", "sat"};
            const Json& days = json["days"];
            if (!days.is_array() || days.empty()) {
                fields_.Fail(
                    "days", "must be a list of day names",
                    days.is_array() ? Cause::Of(net::RefusalCode::Empty) : Cause::Type("list"));
            }
            // Starts from no day, or the default would stay set beside the days listed. ["mon",
            // "fri"] sets bits 1 and 5, so days becomes 2 + 32 = 34; a day named twice sets the
            // same bit again.
            when.days = 0;
            for (const Json& day : days) {
                // An entry that is not a string goes straight to "not found", as get would throw
                // on it and lose the message below.
                const auto found = day.is_string()
                                       ? std::ranges::find(names, day.get<std::string>())
                                       : names.end();
                if (found == names.end()) {
                    fields_.Fail(
                        "days",
                        Fields::Shown(day) + " is not one of mon, tue, wed, thu, fri, sat, sun",
                        day.is_string() ? Cause::Unknown(Fields::Excerpt(day.get<std::string>()))
                                        : Cause::Type("text"));
                }
                when.days |= 1u << (found - names.begin());
            }
        }
        // The pairs hold pointers to the two members, so one body reads, stores and checks both.
        // Either may be given alone and then bounds the day on one side.
        for (const auto& [field, minute] :
             {std::pair{"from", &when.fromMinute}, std::pair{"to", &when.toMinute}}) {
            if (!json.contains(field)) continue;
            *minute = ParseTimeOfDay(fields_.Text(json, field));
            if (!*minute) fields_.Fail(field, "must be a time of day as HH:MM");
        }
        if (json.contains("until")) {
            // The last moment itself still counts: Allows refuses only a time later than this one.
            when.until = ParseDateTime(fields_.Text(json, "until"));
            if (!when.until) {
                fields_.Fail("until",
                             "must be a date and time that exists, as YYYY-MM-DDTHH:MM[:SS]");
            }
        }
    }

    FieldReader fields_;
    std::size_t canvasColumns_ = FrameColumns;  // the zones' columns lie on it
    std::filesystem::path folder_;
    // A reference, not a copy: it has to stay valid for as long as the reader is used.
    const ShowSources& sources_;
    std::vector<std::string> declared_;  // the values' names
    std::vector<std::string> used_;      // the values' names the texts use
    // Null when the show names no font; FaceFor then goes on to the default.
    std::shared_ptr<const Typeface> showFace_;
    std::map<std::filesystem::path, std::shared_ptr<const Typeface>> faces_;
    std::map<std::string, std::shared_ptr<const Typeface>, std::less<>> inlineFaces_;
};

// For failures met outside the reader's own refusals. Item and zone 0 mean that the failure
// belongs to no particular one.
ShowLoad Failed(ShowError error, std::string message, std::size_t item = 0, std::string field = {},
                std::size_t zone = 0) {
    return Failure<ShowError>{error, std::move(message), {}, item, std::move(field), zone};
}

}  // namespace

ShowLoad ReadShowJson(const Json& root, const std::string& name, const ShowSources& sources) {
    // Nothing thrown inside gets out: a refusal, the JSON library's, or memory running out.
    try {
        return ReadFields<Show>([&] { return ShowReader(name, sources).Read(root); });
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, from which bad_alloc derives, so that running out of
        // memory gets its own message.
        return Failed(ShowError::Invalid, name + ": too large to read");
    } catch (const std::exception& error) {
        // The library's message may carry a piece of the input, so it is cut to 200 characters.
        return Failed(ShowError::Invalid, name + ": " + Fields::Excerpt(error.what(), 200));
    } catch (...) {
        return Failed(ShowError::Invalid, name + ": cannot be read");
    }
}

// The path gives the name used in messages and the folder for relative files; the show itself is
// not opened here.
ShowLoad ParseShow(std::string_view json, const std::filesystem::path& showPath) {
    // Stands outside the try so that the handler has a name to show even when making the real one
    // is what failed.
    std::string name = "the show";
    try {
        name = ValidUtf8(showPath.filename().string());
        const JsonRead read = ReadJson(json);
        if (!read) {
            return ShowFailure{{ShowError::NotJson, name + ": not valid JSON at " + read.Message()},
                               Cause::Of(net::RefusalCode::Json)};
        }
        ShowSources sources;
        // For shows/a.json this is "shows". For a bare a.json it is empty, and joining a name to
        // it leaves the name relative to the working folder.
        sources.folder = showPath.parent_path();
        return ReadShowJson(*read, name, sources);
    } catch (const std::bad_alloc&) {
        return Failed(ShowError::Invalid, name + ": too large to read");
    }
}

namespace {

// Picks the most telling reason at hand: the message for something that is no regular file, else
// the system's detail, else a general phrase.
std::string WhyUnreadable(const Failure<FileError>& failure) {
    if (failure.kind == FileError::NotRegularFile) return failure.message;
    if (!failure.detail.empty()) return failure.detail;
    return "cannot be read";
}

}  // namespace

// Reads the file whole and passes it to ParseShow. Failures up to that point are CannotRead; those
// of the show's content come from ParseShow with their own kinds, so a caller can tell a bad file
// from a bad show.
ShowLoad LoadShowFile(const std::filesystem::path& path) {
    std::string name = "the show file";
    try {
        name = ValidUtf8(path.string());
        const auto unreadable = [&](const std::string& why) {
            return Failed(ShowError::CannotRead, name + ": cannot read the show file: " + why);
        };
        // A FIFO or a device (/dev/zero) is refused at once, neither waited on nor read.
        const auto opened = OpenRegularFile(path);
        if (!opened) return unreadable(WhyUnreadable(opened.Error()));
        // One byte more than a show may have, so that a larger file shows itself.
        std::string text(MaxShowBytes + 1, '\0');
        // fread gives the number of bytes it got, and the text is cut to it; otherwise the JSON
        // would be followed by zero bytes.
        text.resize(std::fread(text.data(), 1, text.size(), opened->get()));
        // A short count alone does not tell the end of the file from a failed read, so the stream
        // is asked, and errno is taken at once before another call can change it.
        if (std::ferror(opened->get())) {
            return unreadable(WhyUnreadable(FileFailure(FileError::CannotRead, errno)));
        }
        // A text of exactly MaxShowBytes passes; the one spare byte is filled only when the file
        // holds more.
        if (text.size() > MaxShowBytes) {
            return unreadable("larger than " + std::to_string(MaxShowBytes / (1024 * 1024)) +
                              " MiB");
        }
        return ParseShow(text, path);
    } catch (const std::bad_alloc&) {
        return Failed(ShowError::CannotRead, name + ": too large to read");
    } catch (const std::exception& error) {
        return Failed(ShowError::CannotRead, name + ": " + Fields::Excerpt(error.what(), 200));
    }
}

}  // namespace tvk::show
