#include "export/list_copy_text.h"

namespace quarrion {

std::string getCol(int n) {
    if (n < 1 || n > 256) return {};
    // Letters of a bijective base 26: "z" ends each run of 26 columns.
    int first = n / 26;
    if (n % 26 == 0) --first;
    const int second = n % 26;
    std::string letters;
    if (first > 0) letters += static_cast<char>('a' + first - 1);
    letters += second == 0 ? 'z' : static_cast<char>('a' + second - 1);
    return letters;
}

bool csvNeedsQuotes(std::string_view value) {
    return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

void appendCsvField(TextBuilder& text, std::string_view value) {
    if (!csvNeedsQuotes(value)) {
        text.append(value);
        return;
    }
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

bool readsAsSpreadsheetFormula(std::string_view value) {
    return !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
}

void CsvLines::startLine() {
    if (lines_ > 0) text_.append("\r\n");
    ++lines_;
    atLineStart_ = true;
}

void CsvLines::addField(std::string_view value) {
    if (!atLineStart_) text_.append(",");
    atLineStart_ = false;
    if (readsAsSpreadsheetFormula(value))
        appendCsvField(text_, "'" + std::string(value));
    else
        appendCsvField(text_, value);
}

void CsvLines::addLine(const std::vector<std::string>& values) {
    startLine();
    for (const std::string& value : values) addField(value);
}

}  // namespace quarrion
