#pragma once
// The text pieces of the whole-list copies: the text builder TextBuilder and
// the comma-separated lines of the clipboard copy.
// Window-free: the window hands in the texts of its lists.

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

// A text builder that appends in place. Growth is geometric, so building a
// text of n characters copies O(n) characters in all however it is split.
class TextBuilder {
public:
    // The text built so far; valid until the next change of the builder.
    const std::string& text() const { return text_; }
    // Appends piece (any bytes; an empty piece changes nothing).
    void append(std::string_view piece) { text_.append(piece); }

private:
    std::string text_;
};

// True when a value must be quoted in a comma-separated line: it holds a
// comma, a double quote, a carriage return or a line feed.
bool csvNeedsQuotes(std::string_view value);

// Appends value as one comma-separated field: unchanged, or, when
// csvNeedsQuotes, inside double quotes with each double quote doubled
// (a"b,c gives "a""b,c").
void appendCsvField(TextBuilder& text, std::string_view value);

// The clipboard text of a list: lines of comma-separated fields, joined by
// carriage return and line feed, with no line break after the last line.
// A value that evaluatesAsSpreadsheetFormula (see spreadsheet_text.h) gets a
// leading apostrophe, which a spreadsheet takes as "this is text" and does
// not show, so a name such as "=1+1" is pasted as that name, never as a live
// formula, while a size such as "-1.5 Mb" is pasted as it is.
class CsvLines {
public:
    // Appends one line (the header or a row); an empty values list gives an
    // empty line.
    void addLine(const std::vector<std::string>& values);
    // Starts a line field by field: the first addField of a line after
    // startLine has no comma before it.
    void startLine();
    void addField(std::string_view value);

    const std::string& text() const { return text_.text(); }

private:
    TextBuilder text_;
    bool anyLine_ = false;
    bool atLineStart_ = true;  // no field yet on the current line
};

}  // namespace quarrion
