/*
 * Gives an HTTP response its body, gzip-packed when the body is long enough, the request's
 * Accept-Encoding takes gzip and the packing succeeds, and as it is otherwise. SetPackedContent
 * decides: it asks TakesGzip about the header, calls Gzip, and hands the bytes to the library
 * through a provider that owns them. An empty string from Gzip means "not packed", so a failed
 * deflate and a build without zlib both fall back to the plain body.
 */
#include "tvkagent/packed_answer.h"

#ifdef TVK_PACK_GZIP
#include <zlib.h>
#endif

#include <algorithm>
#include <cctype>
#include <memory>

namespace tvk::agent {

namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool SameWord(std::string_view a, std::string_view b) {
    // The unsigned char parameters matter: std::tolower is undefined for the negative values a
    // plain char can hold.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Whether the parameters after a coding's name (";q=0.5") leave it wanted: any q but zero.
bool Wanted(std::string_view parameters) {
    const auto q = parameters.find("q=");
    if (q == std::string_view::npos) return true;
    const std::string_view value = Trimmed(parameters.substr(q + 2));
    // The number is not parsed: "0" and "0.000" hold only zeros and dots and so refuse, while
    // "0.5" is wanted for its 5.
    return !value.empty() && value.find_first_not_of("0.") != std::string_view::npos;
}

}  // namespace

bool TakesGzip(std::string_view header) {
    while (!header.empty()) {
        const auto comma = std::min(header.find(','), header.size());
        const std::string_view coding = header.substr(0, comma);
        // Of "br, gzip" the first turn takes "br" and leaves " gzip"; the min lets a last coding,
        // with no comma after it, empty the header and end the loop.
        header.remove_prefix(std::min(comma + 1, header.size()));
        const auto semicolon = std::min(coding.find(';'), coding.size());
        const std::string_view name = Trimmed(coding.substr(0, semicolon));
        if ((SameWord(name, "gzip") || name == "*") && Wanted(coding.substr(semicolon))) {
            return true;
        }
    }
    return false;
}

#ifdef TVK_PACK_GZIP
std::string Gzip(std::string_view bytes) {
    z_stream stream{};
    // 15 bits of window, and 16 for a gzip header and trailer rather than zlib's.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    // The bound is the most the packed form can need, so one deflate call with Z_FINISH is enough
    // and no output loop is needed.
    std::string packed(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int result = deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? packed : std::string();
}
#else
// Built without zlib (the Windows build): answers go as they are.
std::string Gzip(std::string_view) {
    return {};
}
#endif

void SetPackedContent(const httplib::Request& request, httplib::Response& response,
                      std::string body, const char* type) {
    // Set on plain answers too, since a cache must keep the two forms apart whichever it sees
    // first.
    response.set_header("Vary", "Accept-Encoding");
    if (body.size() >= PackFromBytes && TakesGzip(request.get_header_value("Accept-Encoding"))) {
        if (std::string packed = Gzip(body); !packed.empty()) {
            body = std::move(packed);
            response.set_header("Content-Encoding", "gzip");
        }
    }
    if (body.empty()) {
        response.set_content(body, type);  // the library packs no empty body
        return;
    }
    // The library leaves an answer given by a provider of known length as it is.
    const auto shared = std::make_shared<const std::string>(std::move(body));
    // The library calls the provider after this function has returned; the captured pointer keeps
    // the bytes alive until then.
    response.set_content_provider(
        shared->size(), type,
        [shared](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(shared->data() + offset, std::min(length, shared->size() - offset));
        });
}

}  // namespace tvk::agent
