#pragma once
// Reading back the .xlsx files the list copy writes: a zip member (stored or
// deflated, through zlib, which the workbook library links anyway) and the
// cells, merges, column widths and cell styles of a sheet, found with plain
// patterns over the few element forms the writer produces.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace quarrion::test {

namespace xlsx_detail {
inline std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

inline std::string unescapeXml(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, std::strlen(from), to);
    return text;
}

inline std::string attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    if (std::regex_search(element, m, std::regex("\\b" + name + "=\"([^\"]*)\""))) return m[1];
    return {};
}
}  // namespace xlsx_detail

// The uncompressed bytes of the member `name` of a zip file; nullopt when the
// file is no zip or has no such member.
inline std::optional<std::string> zipMember(const std::string& zipPath, const std::string& name) {
    using xlsx_detail::le;
    std::ifstream in(zipPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string z = all.str();
    if (z.size() < 22) return std::nullopt;
    std::size_t end = z.size() - 22;
    while (le(z, end, 4) != 0x06054b50) {
        if (end == 0) return std::nullopt;
        --end;
    }
    const std::uint32_t entries = le(z, end + 10, 2);
    std::size_t at = le(z, end + 16, 4);
    for (std::uint32_t i = 0; i < entries && at + 46 <= z.size() && le(z, at, 4) == 0x02014b50; ++i) {
        const std::uint32_t method = le(z, at + 10, 2), packed = le(z, at + 20, 4), size = le(z, at + 24, 4);
        const std::uint32_t nameLength = le(z, at + 28, 2), extra = le(z, at + 30, 2), comment = le(z, at + 32, 2);
        const std::uint32_t local = le(z, at + 42, 4);
        if (z.compare(at + 46, nameLength, name) == 0 && nameLength == name.size()) {
            const std::size_t data = local + 30 + le(z, local + 26, 2) + le(z, local + 28, 2);
            if (method == 0) return z.substr(data, size);
            if (method != 8) return std::nullopt;
            std::string out(size, '\0');
            z_stream s{};
            if (inflateInit2(&s, -MAX_WBITS) != Z_OK) return std::nullopt;
            s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(z.data() + data));
            s.avail_in = packed;
            s.next_out = reinterpret_cast<Bytef*>(out.data());
            s.avail_out = size;
            const int status = inflate(&s, Z_FINISH);
            inflateEnd(&s);
            if (status != Z_STREAM_END) return std::nullopt;
            return out;
        }
        at += 46 + nameLength + extra + comment;
    }
    return std::nullopt;
}

// The first place in text that is no XML 1.0 character (#x9, #xA, #xD,
// #x20-#xD7FF, #xE000-#xFFFD, #x10000-#x10FFFF, as well-formed UTF-8), or
// npos when every character is one. A sheet holding such a place cannot be
// opened by a spreadsheet program.
inline std::size_t firstNonXmlCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return i;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next >> 6) != 0x2) return i;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        const bool isChar = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                            (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (code < smallest[length] || !isChar) return i;
        i += static_cast<std::size_t>(length);
    }
    return std::string::npos;
}

struct SheetCell {
    bool isNumber = false;
    std::string text;  // the text, or the number as written in the file
    int style = 0;     // index into the styles' cell formats
};

// The cells of a worksheet's XML by reference ("A1"); empty styled cells too.
inline std::map<std::string, SheetCell> sheetCells(const std::string& sheetXml) {
    std::map<std::string, SheetCell> cells;
    const std::regex cell("<c ([^>]*?)(/>|>(.*?)</c>)");
    for (auto it = std::sregex_iterator(sheetXml.begin(), sheetXml.end(), cell); it != std::sregex_iterator(); ++it) {
        const std::string attributes = (*it)[1], body = (*it)[3];
        SheetCell c;
        const std::string style = xlsx_detail::attribute(attributes, "s");
        c.style = style.empty() ? 0 : std::stoi(style);
        std::smatch m;
        if (std::regex_search(body, m, std::regex("<v>(.*?)</v>"))) {
            c.isNumber = xlsx_detail::attribute(attributes, "t").empty();
            c.text = m[1];
        } else if (std::regex_search(body, m, std::regex("<t[^>]*>(.*?)</t>"))) {
            c.text = xlsx_detail::unescapeXml(m[1]);
        }
        cells[xlsx_detail::attribute(attributes, "r")] = c;
    }
    return cells;
}

// The texts of one row's cells in the given columns ("ABG": A, B and G),
// "" for a cell the row lacks, to compare a row whole.
inline std::vector<std::string> sheetRowTexts(const std::map<std::string, SheetCell>& cells, int row,
                                              const std::string& columns) {
    std::vector<std::string> texts;
    for (const char column : columns) {
        const auto cell = cells.find(std::string(1, column) + std::to_string(row));
        texts.push_back(cell == cells.end() ? std::string() : cell->second.text);
    }
    return texts;
}

// The merged ranges of a worksheet ("A1:C1").
inline std::vector<std::string> mergedRanges(const std::string& sheetXml) {
    std::vector<std::string> ranges;
    const std::regex merge("<mergeCell ref=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(sheetXml.begin(), sheetXml.end(), merge); it != std::sregex_iterator(); ++it)
        ranges.push_back((*it)[1]);
    return ranges;
}

// The width a sheet program shows for each column (1-based in the file, here
// 0-based), in characters. The file stores whole pixels of a 7-pixel digit
// plus 5 pixels of padding, so a shown width is exact to 1/7 character.
inline std::vector<double> shownColumnWidths(const std::string& sheetXml) {
    std::vector<double> widths;
    const std::regex col("<col ([^>]*)/>");
    for (auto it = std::sregex_iterator(sheetXml.begin(), sheetXml.end(), col); it != std::sregex_iterator(); ++it) {
        const double stored = std::stod(xlsx_detail::attribute((*it)[1], "width"));
        const double pixels = static_cast<double>(static_cast<long>(stored * 7 + 0.5));
        widths.push_back((pixels - 5) / 7);
    }
    return widths;
}

struct CellStyle {
    bool bold = false;
    double fontSize = 0;
    std::string horizontal;    // "" = general
    std::string numberFormat;  // "" = general
};

// The cell format number `index` of a styles.xml.
inline CellStyle cellStyle(const std::string& stylesXml, int index) {
    auto elements = [](const std::string& xml, const std::string& section, const std::string& tag) {
        std::vector<std::string> out;
        const std::size_t from = xml.find("<" + section);
        const std::size_t to = xml.find("</" + section + ">");
        if (from == std::string::npos || to == std::string::npos) return out;
        const std::string part = xml.substr(from, to - from);
        const std::regex element("<" + tag + "[ >/](.*?)(?=<" + tag + "[ >/]|$)");
        for (auto it = std::sregex_iterator(part.begin(), part.end(), element); it != std::sregex_iterator(); ++it)
            out.push_back((*it)[0]);
        return out;
    };
    CellStyle style;
    const auto xfs = elements(stylesXml, "cellXfs", "xf");
    const auto fonts = elements(stylesXml, "fonts", "font");
    if (index < 0 || static_cast<std::size_t>(index) >= xfs.size()) return style;
    const std::string& xf = xfs[static_cast<std::size_t>(index)];
    const std::size_t fontId = static_cast<std::size_t>(std::stoi(xlsx_detail::attribute(xf, "fontId")));
    if (fontId < fonts.size()) {
        style.bold = fonts[fontId].find("<b/>") != std::string::npos;
        std::smatch m;
        if (std::regex_search(fonts[fontId], m, std::regex("<sz val=\"([^\"]+)\""))) style.fontSize = std::stod(m[1]);
    }
    style.horizontal = xlsx_detail::attribute(xf, "horizontal");
    const std::string formatId = xlsx_detail::attribute(xf, "numFmtId");
    std::smatch m;
    if (formatId != "0" &&
        std::regex_search(stylesXml, m, std::regex("<numFmt numFmtId=\"" + formatId + "\" formatCode=\"([^\"]*)\"")))
        style.numberFormat = xlsx_detail::unescapeXml(m[1]);
    return style;
}

}  // namespace quarrion::test
