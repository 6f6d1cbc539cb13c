/*
 * Reads list texts as numbers or dates and streams a titled list into an .xlsx file through
 * libxlsxwriter. The constructor lays down the title, empty and header rows; addRow turns each
 * text into a typed value, trying number before date, and hands the row to addCells, which places
 * it below the last one. close writes the file and gives the workbook up; without it the
 * destructor frees the workbook unwritten. A null workbook_ marks a sheet that is finished, and
 * the formats belong to the workbook, so none is freed on its own.
 */
#include "export/xlsx_list_sheet.h"

#include "export/spreadsheet_text.h"
#include "export/xml_text.h"
#include "platform/errors.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace quarrion {
namespace {

constexpr lxw_row_t kTitleRow = 0;
constexpr lxw_row_t kEmptyRow = 1;
constexpr lxw_row_t kHeaderRow = 2;
constexpr lxw_row_t kFirstDataRow = 3;
constexpr double kTitleFontSize = 14;
constexpr double kListFontSize = 8;
constexpr float kMaxColumnWidth = 40;
constexpr int kMaxExactDigits = 15;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Counts the digits at the front of text.
std::size_t leadingDigits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && isDigit(text[n])) ++n;
    return n;
}

// The number a fixed run of digits stands for; -1 when any is no digit.
int digitsValue(std::string_view text) {
    // Callers pass two or four characters, so the value cannot overflow; -1 then fails their range
    // checks, as each field they read has a lower bound of 0 or more.
    int value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return text.empty() ? -1 : value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

float excelColumnWidth(double widthTwips) {
    const float width = static_cast<float>(widthTwips / 100.0);
    // Written as a negation so that NaN, for which the comparison is false, gives 0 as well.
    if (!(width > 0)) return 0;
    return std::min(width, kMaxColumnWidth);
}

// Walks text from front to back, copying sign, digits and point to plain while dropping
// separators. With "," and "." in format, "-1,234.50" gives plain "-1234.50", six digits, two of
// them decimals, and the number format "#,##0.00".
std::optional<SpreadsheetNumber> spreadsheetNumber(std::string_view text, const NumberFormat& format) {
    std::string plain;  // the number in C notation for from_chars
    std::string_view rest = text;
    if (!rest.empty() && rest.front() == '-') {
        plain += '-';
        rest.remove_prefix(1);
    }
    // Integer part: one run of digits, or groups of three after a first group of one to three.
    std::size_t run = leadingDigits(rest);
    if (run == 0) return std::nullopt;
    const bool zeroLed = rest.front() == '0';
    const std::string_view sep = format.thousandsSeparator;
    bool grouped = false;
    std::size_t integerDigits = run;
    plain.append(rest.substr(0, run));
    rest.remove_prefix(run);
    // run holds the length of the last digit run: above 3 the first run is no group, so in
    // "1234,567" the loop does not start and the leftover ",567" is refused at the end. An empty
    // separator has to be ruled out, since it would match at any position.
    while (!sep.empty() && rest.substr(0, sep.size()) == sep && run <= 3) {
        const std::string_view group = rest.substr(sep.size(), 3);
        if (group.size() != 3 || leadingDigits(group) != 3) return std::nullopt;
        // Counts past the three digits taken above, so that "1,2345" is refused instead of read as
        // 1,234 and a stray 5.
        if (leadingDigits(rest.substr(sep.size())) != 3) return std::nullopt;
        if (!grouped && zeroLed) return std::nullopt;
        grouped = true;
        plain.append(group);
        integerDigits += 3;
        rest.remove_prefix(sep.size() + 3);
        run = 3;
    }
    if (!grouped && run > 1 && zeroLed) return std::nullopt;  // "007"
    std::size_t decimals = 0;
    const std::string_view point = format.decimalPoint;
    if (!point.empty() && rest.substr(0, point.size()) == point) {
        rest.remove_prefix(point.size());
        decimals = leadingDigits(rest);
        // A point needs at least one digit after it, so "5." stays text.
        if (decimals == 0) return std::nullopt;
        plain += '.';
        plain.append(rest.substr(0, decimals));
        rest.remove_prefix(decimals);
    }
    if (!rest.empty()) return std::nullopt;
    if (integerDigits + decimals > static_cast<std::size_t>(kMaxExactDigits)) return std::nullopt;
    SpreadsheetNumber number{};
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), number.value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    // A text without separators leaves the format empty, and dataFormat then falls back to the
    // column's.
    if (grouped) {
        number.numberFormat = "#,##0";
        if (decimals > 0) number.numberFormat += "." + std::string(decimals, '0');
    }
    return number;
}

std::optional<SheetDateTime> spreadsheetDate(std::string_view text) {
    // "mm/dd/yyyy" is 10 characters, " hh:nn:ss AM" 12 more.
    if (text.size() != 10 && text.size() != 22) return std::nullopt;
    if (text[2] != '/' || text[5] != '/') return std::nullopt;
    SheetDateTime date;
    date.month = digitsValue(text.substr(0, 2));
    date.day = digitsValue(text.substr(3, 2));
    date.year = digitsValue(text.substr(6, 4));
    // The order matters: daysInMonth runs last, once the month is known to be valid, because it
    // indexes a table by month. A field that was not all digits is -1 and fails its lower bound.
    if (date.year < 1900 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month))
        return std::nullopt;
    if (text.size() == 10) {
        date.numberFormat = "mm/dd/yyyy";
        return date;
    }
    const std::string_view time = text.substr(10);
    if (time[0] != ' ' || time[3] != ':' || time[6] != ':' || time[9] != ' ' || time[11] != 'M')
        return std::nullopt;
    const int hour = digitsValue(time.substr(1, 2));
    date.minute = digitsValue(time.substr(4, 2));
    date.second = digitsValue(time.substr(7, 2));
    if (hour < 1 || hour > 12 || date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59)
        return std::nullopt;
    // hour % 12 turns 12 into 0, the start of each half day: 12 AM is hour 0, 12 PM is 12 and 03
    // PM is 15.
    if (time[10] == 'A')
        date.hour = hour % 12;
    else if (time[10] == 'P')
        date.hour = hour % 12 + 12;
    else
        return std::nullopt;
    // In a spreadsheet format, mm right after hh means minutes; the first mm here is the month.
    date.numberFormat = "mm/dd/yyyy hh:mm:ss AM/PM";
    return date;
}

XlsxListSheet::XlsxListSheet(std::string path, const std::string& title, const std::vector<SheetColumn>& columns,
                             const NumberFormat& numbers, std::int64_t maxDataRows, const std::string& sheetName)
    : path_(std::move(path)), columnCount_(columns.size()), numbers_(numbers),
      maxDataRows_(std::clamp<std::int64_t>(maxDataRows, 0, kListSheetMaxDataRows)) {
    for (const SheetColumn& column : columns) columnNumberFormats_.push_back(column.numberFormat);
    lxw_workbook_options options{};
    // In this mode libxlsxwriter keeps only the current row in memory, so a row cannot be gone
    // back to once a later one is started.
    options.constant_memory = LXW_TRUE;  // rows go to a scratch file as they come
    workbook_ = workbook_new_opt(path_.c_str(), &options);
    if (!workbook_) throw AppError(kErrGeneric, "Cannot start the workbook " + path_);
    const std::string shownSheetName = xmlSafeText(sheetName);
    sheet_ = workbook_add_worksheet(workbook_, sheetName.empty() ? nullptr : shownSheetName.c_str());
    if (!sheet_) {
        // The destructor does not run for an object whose constructor throws, so the workbook is
        // freed here, and likewise in the catch block below.
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
        throw AppError(kErrGeneric, "Cannot add a sheet to the workbook " + path_);
    }
    try {
        lxw_format* titleFormat = workbook_add_format(workbook_);
        format_set_bold(titleFormat);
        format_set_font_size(titleFormat, kTitleFontSize);
        format_set_align(titleFormat, LXW_ALIGN_CENTER);
        format_set_align(titleFormat, LXW_ALIGN_VERTICAL_BOTTOM);
        lxw_format* boldFormat = workbook_add_format(workbook_);
        format_set_bold(boldFormat);
        lxw_format* headerFormat = workbook_add_format(workbook_);
        format_set_bold(headerFormat);
        format_set_font_size(headerFormat, kListFontSize);
        cellFormat_ = workbook_add_format(workbook_);
        format_set_font_size(cellFormat_, kListFontSize);

        for (std::size_t k = 0; k < columns.size(); ++k) {
            const auto col = static_cast<lxw_col_t>(k);
            lxw_format* columnFormat = nullptr;
            if (!columns[k].numberFormat.empty()) {
                columnFormat = workbook_add_format(workbook_);
                format_set_num_format(columnFormat, columns[k].numberFormat.c_str());
            }
            check(worksheet_set_column(sheet_, col, col, excelColumnWidth(columns[k].widthTwips), columnFormat),
                  "column width");
        }
        // Rows are written in order: the sheet streams them to its scratch file.
        const std::string titleText = xmlSafeText(title);
        // libxlsxwriter refuses to merge a single cell, so one column gets a plain title cell. No
        // columns must take that branch too, as size() - 1 would wrap around.
        if (columns.size() > 1)
            check(worksheet_merge_range(sheet_, kTitleRow, 0, kTitleRow, static_cast<lxw_col_t>(columns.size() - 1),
                                        titleText.c_str(), titleFormat),
                  "title");
        else
            check(worksheet_write_string(sheet_, kTitleRow, 0, titleText.c_str(), titleFormat), "title");
        check(worksheet_set_row(sheet_, kEmptyRow, LXW_DEF_ROW_HEIGHT, boldFormat), "empty row");
        for (std::size_t k = 0; k < columns.size(); ++k) {
            lxw_format* format = headerFormat;
            if (!columns[k].numberFormat.empty()) {
                format = workbook_add_format(workbook_);
                format_set_bold(format);
                format_set_font_size(format, kListFontSize);
                format_set_num_format(format, columns[k].numberFormat.c_str());
            }
            check(worksheet_write_string(sheet_, kHeaderRow, static_cast<lxw_col_t>(k),
                                         xmlSafeText(columns[k].header).c_str(), format),
                  "header");
        }
    } catch (...) {
        lxw_workbook_free(workbook_);
        workbook_ = nullptr;
        throw;
    }
}

XlsxListSheet::~XlsxListSheet() {
    if (workbook_) lxw_workbook_free(workbook_);
}

// error is an int, not lxw_error, because the header only forward-declares the library's structs
// and does not include it.
void XlsxListSheet::check(int error, const char* what) const {
    if (error == LXW_NO_ERROR) return;
    throw AppError(kErrGeneric, std::string("Cannot write the ") + what + " of the workbook " + path_ + ": " +
                                    lxw_strerror(static_cast<lxw_error>(error)));
}

// One format object per distinct number format, made at first use and reused for later cells;
// without the map a long list would add a format to the workbook for each such cell. The pointers
// stay valid as long as the workbook does.
lxw_format* XlsxListSheet::numberCellFormat(const std::string& numberFormat) {
    if (numberFormat.empty()) return cellFormat_;
    auto found = numberFormats_.find(numberFormat);
    if (found != numberFormats_.end()) return found->second;
    lxw_format* format = workbook_add_format(workbook_);
    format_set_font_size(format, kListFontSize);
    format_set_num_format(format, numberFormat.c_str());
    numberFormats_.emplace(numberFormat, format);
    return format;
}

// column must be below columnCount_, which the loop in addCells ensures. Dates pass a fallback
// because a date without a date format would show as its serial number; numbers pass "", which
// ends in the plain cell format.
lxw_format* XlsxListSheet::dataFormat(std::size_t column, const std::string& own, std::string_view fallback) {
    if (!own.empty()) return numberCellFormat(own);
    if (!columnNumberFormats_[column].empty()) return numberCellFormat(columnNumberFormats_[column]);
    return numberCellFormat(std::string(fallback));
}

void XlsxListSheet::addRow(const std::vector<std::string>& cells) {
    std::vector<SheetValue> values;
    values.reserve(cells.size());
    for (const std::string& text : cells) {
        if (text.empty())
            values.emplace_back();
        else if (const auto number = spreadsheetNumber(text, numbers_))
            values.emplace_back(*number);
        else if (auto date = spreadsheetDate(text))
            values.emplace_back(std::move(*date));
        else
            values.emplace_back(text);
    }
    addCells(values);
}

void XlsxListSheet::addCells(const std::vector<SheetValue>& cells) {
    if (!workbook_) throw AppError(kErrGeneric, "The workbook " + path_ + " is already closed");
    if (full()) throw AppError(kErrGeneric, "The sheet of " + path_ + " holds no more rows");
    // Library rows count from 0: with rows_ at 0 the first list row is index 3, shown as row 4.
    const auto row = static_cast<lxw_row_t>(kFirstDataRow + rows_);
    const std::size_t count = std::min(cells.size(), columnCount_);
    for (std::size_t k = 0; k < count; ++k) {
        const auto col = static_cast<lxw_col_t>(k);
        // A std::monostate matches none of the branches, so nothing is written and the cell stays
        // blank.
        if (const auto* text = std::get_if<std::string>(&cells[k])) {
            // workbookCellText also keeps the text within the length libxlsxwriter accepts; a
            // longer string would be refused and fail the row.
            check(worksheet_write_string(sheet_, row, col, workbookCellText(*text).c_str(), cellFormat_), "cell");
        } else if (const auto* number = std::get_if<SpreadsheetNumber>(&cells[k])) {
            check(worksheet_write_number(sheet_, row, col, number->value, dataFormat(k, number->numberFormat, "")),
                  "cell");
        } else if (const auto* date = std::get_if<SheetDateTime>(&cells[k])) {
            if (date->year < 1900 || date->year > 9999)
                throw AppError(kErrGeneric, "The date of year " + std::to_string(date->year) +
                                                " does not fit a sheet cell of " + path_);
            lxw_datetime value{date->year, date->month, date->day, date->hour, date->minute,
                               static_cast<double>(date->second)};
            check(worksheet_write_datetime(sheet_, row, col, &value, dataFormat(k, date->numberFormat, kSpreadsheetDateFormat)),
                  "cell");
        }
    }
    // Reached only when no cell threw, so rowsWritten leaves out a row that failed part way.
    ++rows_;
}

void XlsxListSheet::close() {
    if (!workbook_) throw AppError(kErrGeneric, "The workbook " + path_ + " is already closed");
    lxw_workbook* workbook = workbook_;
    workbook_ = nullptr;  // workbook_close frees it whatever the outcome
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::remove(path_.c_str());
        throw AppError(kErrGeneric, "Cannot write the workbook " + path_ + ": " + lxw_strerror(error));
    }
}

}  // namespace quarrion
