// The least a streaming text-to-picture converter must do, as the floor tvktext is measured
// against: read the text in pieces, decode UTF-8, look up each character's glyph columns in the
// glyph table and write them. No choice of encoding, no line handling, no safe save.
//
//     minimal_converter CHARTABLE INPUT OUTPUT

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tvk/display.h"
#include "tvk/encoding.h"
#include "tvk/render.h"

namespace {

constexpr std::size_t PieceBytes = 64 * 1024;
constexpr char32_t Looked = 0x2200;  // characters looked up in a table, the rest are '?'

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: minimal_converter CHARTABLE INPUT OUTPUT\n");
        return 2;
    }
    tvk::GlyphTable table{};
    const File tableFile(std::fopen(argv[1], "rb"));
    if (!tableFile || std::fread(table.data(), 1, table.size(), tableFile.get()) != table.size())
        return 1;
    std::vector<unsigned char> codes(Looked);
    for (char32_t c = 0; c < Looked; ++c) codes[c] = tvk::UnicodeToCp1251(c).value_or('?');

    const File input(std::fopen(argv[2], "rb"));
    File output(std::fopen(argv[3], "wb"));
    if (!input || !output) return 1;
    // Whole pieces go straight through; the stream's own buffer would only copy them.
    std::setvbuf(input.get(), nullptr, _IONBF, 0);
    std::setvbuf(output.get(), nullptr, _IONBF, 0);

    std::array<unsigned char, PieceBytes + 4> bytes{};
    std::vector<unsigned char> columns(PieceBytes * tvk::GlyphColumns);
    std::size_t carried = 0;  // the start of a sequence the last piece ended in
    for (;;) {
        const std::size_t got = std::fread(bytes.data() + carried, 1, PieceBytes, input.get());
        if (got == 0) break;
        const std::size_t end = carried + got;
        std::size_t at = 0;
        unsigned char* out = columns.data();
        while (at < end) {
            const unsigned char lead = bytes[at];
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (at + length > end) break;
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i) c = (c << 6) | (bytes[at + i] & 0x3F);
            at += length;
            std::memcpy(out, tvk::GlyphOf(table, c < Looked ? codes[c] : '?').data(),
                        tvk::GlyphColumns);
            out += tvk::GlyphColumns;
        }
        const auto size = static_cast<std::size_t>(out - columns.data());
        if (std::fwrite(columns.data(), 1, size, output.get()) != size) return 1;
        carried = end - at;
        std::memmove(bytes.data(), bytes.data() + at, carried);
    }
    const bool readWell = std::ferror(input.get()) == 0;
    return readWell && std::fclose(output.release()) == 0 ? 0 : 1;
}
