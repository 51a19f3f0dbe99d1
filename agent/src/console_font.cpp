/*
 * Serves the board's font to the console page as JSON, each character with its columns in hex. The
 * answer and its tag are built once, when the route is set up, and every request gets that same
 * text or a 304 if the browser already holds it.
 */
#include "tvkagent/console_font.h"

#include <httplib.h>

#include <cstdint>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "tvkagent/guarded_server.h"
#include "tvkagent/orders.h"
#include "tvkagent/packed_answer.h"

namespace tvk::agent {

namespace {

// Handles codes up to 0xFFFF, the most ConsoleFontJson asks for. 0x416 takes two bytes: 0xC0 |
// 0x10 is D0 and 0x80 | 0x16 is 96.
std::string Utf8Of(char32_t code) {
    std::string text;
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

std::string HexOf(std::span<const ColumnByte> columns) {
    std::string hex;
    char pair[3];
    for (const ColumnByte column : columns) {
        // Always two digits, so column n starts at character 2n; the third char of the buffer is
        // for the terminator.
        std::snprintf(pair, sizeof pair, "%02x", column);
        hex += pair;
    }
    return hex;
}

// A strong validator of the answer's bytes (FNV-1a), quoted as an ETag is.
std::string TagOf(std::string_view body) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : body) {
        // Without the cast, a byte above 0x7F could be sign-extended and change the upper bits of
        // the hash.
        hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
    }
    char tag[32];
    std::snprintf(tag, sizeof tag, "\"font-%016llx\"", static_cast<unsigned long long>(hash));
    return tag;
}

}  // namespace

std::string ConsoleFontJson(const Typeface& face) {
    nlohmann::json glyphs = nlohmann::json::object();
    for (char32_t code = 0x20; code <= 0xFFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF) continue;  // not characters: UTF-16's halves
        const Typeface::Glyph glyph = face.GlyphFor(code);
        // A character the font lacks is left out, so the page can tell it from one that is drawn.
        if (!glyph.replaced) glyphs[Utf8Of(code)] = HexOf(glyph.columns);
    }
    return nlohmann::json{{"rows", DisplayRows}, {"glyphs", std::move(glyphs)}}.dump();
}

void RouteFontRequest(GuardedServer& server, const OrderReader& reader) {
    const FontLoad& font = reader.Font();
    // An empty body stands for "no font"; the JSON is never empty, as it holds at least the rows.
    const std::string body = font ? ConsoleFontJson(**font) : std::string();
    // The handler keeps its own copies and does not touch the reader later.
    server.Get("/api/font", [body, tag = TagOf(body), why = font ? std::string() : font.Message()](
                                const httplib::Request& request, httplib::Response& response) {
        if (body.empty()) {
            response.status = 404;
            response.set_content(RefusalJson("no font: " + why), "application/json");
            return;
        }
        // The browser may keep the answer but must ask again before using it, which is what the
        // tag is for.
        response.set_header("Cache-Control", "no-cache");
        response.set_header("ETag", tag);
        // The tag is ours and unlike any other: found in If-None-Match, the browser has it.
        if (request.get_header_value("If-None-Match").find(tag) != std::string::npos) {
            response.status = 304;
            return;
        }
        SetPackedContent(request, response, body, "application/json");
    });
}

}  // namespace tvk::agent
