#pragma once

// The agent's font for the web console (GET /api/font), so that the page's picture editor sets
// a text stamp exactly as the agent would set the text: every character the font shows, with
// its columns. The answer is the same for the agent's whole life; it carries an ETag and the
// browser asks again with If-None-Match, as it does for the web files.
//
//   {"rows": 8, "glyphs": {"A": "7e11111111117e00", ...}}   (each glyph its column bytes in hex)
//
// A character the font lacks is set as "?" by the agent (or not at all when the font lacks that
// too); the page does the same from the glyphs given.

#include <string>

#include "tvk/typeset.h"

namespace tvk::agent {

class GuardedServer;
class OrderReader;

// The answer for `face`: every character from U+0020 to U+FFFF it has a glyph of.
std::string ConsoleFontJson(const Typeface& face);

// Adds GET /api/font for the reader's font (404 with the reason when the agent has none it can
// use); the reader must outlive the server.
void RouteFontRequest(GuardedServer& server, const OrderReader& reader);

}  // namespace tvk::agent
