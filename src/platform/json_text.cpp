/*
 * Writes text as a quoted JSON literal in one pass over its bytes, appending to what the caller
 * has already built.
 */
#include "platform/json_text.h"

namespace quarrion {

void appendJsonString(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would compare as below 0x20 and be
        // escaped; the unsigned copy prevents that.
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (c == '\n') {
            out.append("\\n");
        } else if (c == '\t') {
            out.append("\\t");
        } else if (c == '\r') {
            out.append("\\r");
        } else if (b < 0x20 || b == 0x7f) {
            out.append("\\u00");
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

}  // namespace quarrion
