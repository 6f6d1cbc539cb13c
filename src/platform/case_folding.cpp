/*
 * Folds UTF-8 text one code point at a time into a new string. foldCase lower-cases ASCII bytes
 * directly; the rest go through decodeUtf8, a binary search of a constant table and appendUtf8.
 * Bytes that do not decode are copied unchanged, so malformed text still gives a result.
 */
#include "platform/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quarrion {
namespace {

struct FoldedCodePoint {
    char32_t from, to;
};

constexpr FoldedCodePoint kSimpleFolding[] = {
#include "case_folding_table.inc"
};

// A short table would still compile and leave letters quietly unfolded, so the build stops here
// instead.
static_assert(std::size(kSimpleFolding) > 1000, "the folding table is empty: CaseFolding.txt was not read");

// The binary search needs the pairs in ascending order of from. A code point without a pair folds
// to itself.
char32_t foldCodePoint(char32_t c) {
    const auto* end = std::end(kSimpleFolding);
    const auto* found = std::lower_bound(std::begin(kSimpleFolding), end, c,
                                         [](const FoldedCodePoint& pair, char32_t value) { return pair.from < value; });
    return found != end && found->from == c ? found->to : c;
}

// The length of the valid UTF-8 sequence at text[at] and its code point; 0
// when the bytes there are no valid sequence (overlong, surrogate, cut short).
std::size_t decodeUtf8(std::string_view text, std::size_t at, char32_t& c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, c = lead & 0x07, least = 0x10000;
    else return 0;
    // Must come before the loop, which reads the bytes after the lead without checking bounds.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = c << 6 | (byte(i) & 0x3F);
    }
    // E0 80 80 gives 0, below the 0x800 where three-byte forms start, and F4 90 80 80 gives
    // 0x110000: both are refused.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return length;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            folded += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead - 'A' + 'a' : lead);
            ++at;
            continue;
        }
        char32_t c = 0;
        const std::size_t length = decodeUtf8(text, at, c);
        if (length == 0) {
            folded += static_cast<char>(lead);  // not UTF-8: kept as it is
            // Steps over one byte only, so the next is judged afresh: C3 41 becomes C3 61.
            ++at;
            continue;
        }
        // The folded form can differ in length: the Kelvin sign U+212A, three bytes, folds to the
        // single byte "k".
        appendUtf8(folded, foldCodePoint(c));
        at += length;
    }
    return folded;
}

}  // namespace quarrion
