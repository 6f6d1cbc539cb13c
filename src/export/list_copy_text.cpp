/*
 * Builds comma-separated text in one growing buffer: a line start adds the break, and each field
 * is made inert for spreadsheets before it is tested for quoting.
 */
#include "export/list_copy_text.h"

#include "export/spreadsheet_text.h"

namespace quarrion {

bool csvNeedsQuotes(std::string_view value) {
    return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

void appendCsvField(TextBuilder& text, std::string_view value) {
    if (!csvNeedsQuotes(value)) {
        text.append(value);
        return;
    }
    // Each pass copies up to and including a quote, then adds a second one: a"b gives a", then ",
    // then the tail b.
    text.append("\"");
    std::size_t start = 0;
    for (std::size_t quote = value.find('"'); quote != std::string_view::npos;
         quote = value.find('"', start)) {
        text.append(value.substr(start, quote + 1 - start));
        text.append("\"");
        start = quote + 1;
    }
    text.append(value.substr(start));
    text.append("\"");
}

void CsvLines::startLine() {
    // The flag, not the text's length, decides, so an empty first line still gets its break.
    if (anyLine_) text_.append("\r\n");
    anyLine_ = true;
    atLineStart_ = true;
}

void CsvLines::addField(std::string_view value) {
    if (!atLineStart_) text_.append(",");
    atLineStart_ = false;
    appendCsvField(text_, inertSpreadsheetText(value));
}

void CsvLines::addLine(const std::vector<std::string>& values) {
    startLine();
    for (const std::string& value : values) addField(value);
}

}  // namespace quarrion
