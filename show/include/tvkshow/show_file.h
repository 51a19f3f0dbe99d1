#pragma once

// Reading a show from its JSON form. Everything an item needs is loaded and checked here, the
// pictures and fonts included, so that a show that loads plays without a failure.
//
// Every message names the place: the show's file name, then the JSON line and column for JSON
// that does not parse (nested too deeply, a number beyond a double, text that is not UTF-8
// included), or the item number (from 1) and the field for a value that is wrong. Messages are
// valid UTF-8 and quote at most a short piece of what they refuse; nothing is thrown.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tvk/fonts.h"
#include "tvk/result.h"
#include "tvkshow/field_reader.h"
#include "tvkshow/show.h"

namespace tvk::show {

// The show, or why it was refused. A refusal's failure names, as its message does, the item
// (from 1; 0 when the refusal is about no one item), the field's JSON name (empty when none),
// and for a show with zones the zone (from 1; 0 when none); and its code and numbers.
using ShowLoad = Result<Show, ShowError, ShowFailure>;

// The largest show file read, pictures given inline included.
inline constexpr std::size_t MaxShowBytes = 8 * 1024 * 1024;

// The largest BDF font given inline ("font-data"): a board's 8-pixel font with every glyph of
// Unicode's first plane fits.
inline constexpr std::size_t MaxInlineFontBytes = 1024 * 1024;

// Reads the show file at `path`: only a regular file, of at most MaxShowBytes (a FIFO or a
// device is refused without being waited on). Relative picture paths are taken from its folder; so
// are relative font paths, before the working directory. The default font is the glyph table
// "chartable.tvk" in the working directory.
ShowLoad LoadShowFile(const std::filesystem::path& path);

// Where a show takes the files its items name.
struct ShowSources {
    // Relative picture and font paths start here (fonts also from the working folder).
    std::filesystem::path folder;
    // The face of texts and clocks that name no font of their own: this one when given (loaded
    // once by the caller, under the name `defaultFontName`); otherwise the show's "font", or the
    // glyph table found as every program of the suite finds it.
    const FontLoad* defaultFont = nullptr;
    std::string defaultFontName;

    // What a show that comes as an order may not do, refused where the field is read.
    // Files: false refuses every field that names one ("font", "picture", a value's "file").
    bool filesAllowed = true;
    // The longest clock format; 0: any.
    std::size_t mostClockFormat = 0;
    // Why a value may not come from `topic`; empty when it may. None: every topic may.
    std::function<std::string(const std::string& topic)> whyNotAValueTopic;
    // The widest canvas, and why a wider one is not played here; 0: any a wall may have.
    std::size_t mostCanvasColumns = 0;
    std::string whyNoWiderCanvas;
};

// Reads a show from JSON already parsed; `name` names it in messages.
ShowLoad ReadShowJson(const nlohmann::json& root, const std::string& name,
                      const ShowSources& sources);

// Reads a show from `json`, as if it were the file at `showPath` (which names it in messages
// and gives the folder that relative paths start from; the file need not exist).
ShowLoad ParseShow(std::string_view json, const std::filesystem::path& showPath);

}  // namespace tvk::show
