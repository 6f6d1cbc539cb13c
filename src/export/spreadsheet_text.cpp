/*
 * Keeps text from being read by a spreadsheet as something else, in two ways. For plain-text
 * outputs, evaluatesAsSpreadsheetFormula judges the first character, with isPlainNumber sparing
 * signed numbers and sizes, and inertSpreadsheetText puts an apostrophe before what is caught. For
 * workbook cells, workbookCellText makes the bytes XML-safe first, then escapes and measures in a
 * single pass, so the length limit counts the escapes it adds.
 */
#include "export/spreadsheet_text.h"

#include "export/xml_text.h"

namespace quarrion {
namespace {

constexpr std::string_view kNoBreakSpace = "\xC2\xA0", kNarrowNoBreakSpace = "\xE2\x80\xAF";
constexpr std::string_view kCutMark = "\xE2\x80\xA6";  // "…"

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Passes over the letters at the front of text; false when there are none.
bool skipWord(std::string_view& text) {
    size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters])) ++letters;
    text.remove_prefix(letters);
    return letters > 0;
}

// True when text (after its sign) is a plain number or size.
bool isPlainNumber(std::string_view text) {
    // Consumes text from the front in three stages: digits with separators, an optional unit, an
    // optional word in parentheses. In "1,024.0 Kb (removed)" the loop stops at the space before
    // K, skipWord takes Kb, and the rest must be exactly a word in parentheses. Anything left
    // over, as in "1+2", makes it false.
    if (text.empty() || !isDigit(text.front())) return false;
    // Digits and separators; a space ends the number when a letter follows.
    for (;;) {
        if (text.empty()) return true;
        if (isDigit(text.front()) || text.front() == ',' || text.front() == '.' || text.front() == '\'') {
            text.remove_prefix(1);
        } else if (text.substr(0, kNoBreakSpace.size()) == kNoBreakSpace) {
            text.remove_prefix(kNoBreakSpace.size());
        } else if (text.substr(0, kNarrowNoBreakSpace.size()) == kNarrowNoBreakSpace) {
            text.remove_prefix(kNarrowNoBreakSpace.size());
        } else if (text.front() == ' ' && text.size() > 1 && isDigit(text[1])) {
            text.remove_prefix(1);
        } else {
            break;
        }
    }
    // " unit", then " (word)".
    if (text.size() > 1 && text.front() == ' ' && isLetter(text[1])) {
        text.remove_prefix(1);
        skipWord(text);
    }
    if (text.size() > 2 && text.substr(0, 2) == " (") {
        text.remove_prefix(2);
        if (!skipWord(text) || text != ")") return false;
        return true;
    }
    return text.empty();
}

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True when text starts with "_xHHHH_".
bool startsWithCharacterEscape(std::string_view text) {
    if (text.size() < 7 || text[0] != '_' || text[1] != 'x' || text[6] != '_') return false;
    for (size_t i = 2; i < 6; ++i)
        if (!isHexDigit(text[i])) return false;
    return true;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

bool evaluatesAsSpreadsheetFormula(std::string_view value) {
    if (value.empty()) return false;
    switch (value.front()) {
        case '=':
        case '@':
        case '\t':
        case '\r':
            return true;
        case '+':
        case '-':
            return !isPlainNumber(value.substr(1));
        default:
            return false;
    }
}

std::string inertSpreadsheetText(std::string_view value) {
    if (!evaluatesAsSpreadsheetFormula(value)) return std::string(value);
    std::string text = "'";
    text += value;
    return text;
}

std::string workbookCellText(std::string_view bytes) {
    const std::string safe = xmlSafeText(bytes);
    // The text with its escapes, character by character (UTF-8), counted.
    std::string escaped;
    escaped.reserve(safe.size());
    std::size_t characters = 0;
    std::size_t cutAt = std::string::npos;  // where the text stops when it is too long
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const bool startsCharacter = !isContinuationByte(safe[i]);
        // 0 for a continuation byte, which belongs to a character already counted; 7 for an
        // underscore that opens an escape, as _x005F puts six characters before it; else 1.
        const std::size_t adds = startsCharacter ? (startsWithCharacterEscape(std::string_view(safe).substr(i)) ? 7 : 1) : 0;
        // One place is kept for the cut mark: the first character that would bring the count above
        // 32766 sets the cut, before its escape is appended, so the cut never splits a UTF-8
        // sequence.
        if (adds > 0 && cutAt == std::string::npos && characters + adds > kWorkbookCellCharacters - 1)
            cutAt = escaped.size();
        characters += adds;
        if (adds == 7) escaped += "_x005F";
        escaped += safe[i];
    }
    // A text of exactly 32767 characters has set cutAt at its last one but still fits, so the
    // total decides and not cutAt.
    if (characters <= kWorkbookCellCharacters) return escaped;
    escaped.resize(cutAt);
    escaped += kCutMark;
    return escaped;
}

}  // namespace quarrion
