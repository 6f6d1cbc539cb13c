/*
 * Hands the bytes to lossyUtf8 first, then scans the result byte by byte and swaps each character
 * XML 1.0 forbids for the replacement character.
 */
#include "export/xml_text.h"

#include "display/display_formats.h"

namespace quarrion {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string xmlSafeText(std::string_view bytes) {
    const std::string utf8 = lossyUtf8(bytes);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so this test can't hit the
        // middle of one.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            out += kReplacement;
        } else if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xBE || static_cast<unsigned char>(utf8[i + 2]) == 0xBF)) {
            out += kReplacement;  // U+FFFE and U+FFFF are no XML characters
            // With the loop's own step this passes all three bytes, so one forbidden character
            // gives one replacement.
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace quarrion
