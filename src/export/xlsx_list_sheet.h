#pragma once
// XlsxListSheet: a whole result list written as a one-sheet .xlsx workbook.
//
// Layout, 1-based rows: row 1 the title, merged over the list's columns,
// centred, bottom-aligned, bold, size 14; row 2 empty and bold; row 3 the
// column headers, bold, size 8; from row 4 one row per list row, size 8.
// Each column is as wide as its list column: twips / 100 characters, at most
// 40. Cells that read as plain numbers or as the lists' dates are written as
// numbers and dates, every other text as text (never as a formula, whatever
// it begins with). The size
// report writes the same layout with typed cells (addCells): numbers, dates
// and texts, and a number format per column.

#include "display/display_formats.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace quarrion {

// Rows of the xlsx sheet format, and of those the rows left for list rows
// below the title, the empty row and the header row.
inline constexpr std::int64_t kSheetRowLimit = 1048576;
inline constexpr std::int64_t kListSheetMaxDataRows = kSheetRowLimit - 3;

struct SheetColumn {
    std::string header;  // UTF-8
    double widthTwips;   // the list column's width; 1440 twips = 1 inch
    // The column's number format ("" general): the column, its header and
    // its number and date cells carry it (a number's own format wins).
    std::string numberFormat = {};
};

// The sheet column width (characters of the standard font) of a list column:
// twips / 100 as a single-precision value, capped at 40 (3120 gives 31.2;
// 4000 and more give 40); negative widths give 0.
float excelColumnWidth(double widthTwips);

// A cell text that reads as a number, and the number format that shows it as
// it was written.
struct SpreadsheetNumber {
    double value;
    std::string numberFormat;  // "" general; "#,##0", "#,##0.0", ... for grouped texts
};

// The number a cell text stands for when it is a plain number in format:
// an optional "-", digits (grouped in threes by the thousands separator, or
// not at all), an optional decimal point with digits. Anything else is no
// number: units ("1.5 Kb"), dates, spaces, exponents, leading zeros ("007",
// which would lose its zeros) and texts of more than 15 digits (which a
// spreadsheet number cannot hold exactly).
std::optional<SpreadsheetNumber> spreadsheetNumber(std::string_view text,
                                                   const NumberFormat& format = currentNumberFormat());

// A local date and time as a sheet cell holds it (a date serial number).
struct SheetDateTime {
    int year = 1900, month = 1, day = 1;  // year 1900 to 9999
    int hour = 0, minute = 0, second = 0;
    std::string numberFormat = {};  // "" the column's number format
};

// The date a cell text stands for when it is written as the result lists
// write dates: "mm/dd/yyyy hh:nn:ss AM" (or PM) or "mm/dd/yyyy", with the
// number format that shows it so. Any other form, a day or time that does
// not exist, and a year outside 1900 to 9999 are no date.
std::optional<SheetDateTime> spreadsheetDate(std::string_view text);

// One typed cell: blank, text (bytes, shown as xmlSafeText gives them:
// invalid UTF-8 and characters XML forbids become U+FFFD),
// number, or date (shown in the column's number format, by default
// kSpreadsheetDateFormat).
using SheetValue = std::variant<std::monostate, std::string, SpreadsheetNumber, SheetDateTime>;

class XlsxListSheet {
public:
    // Starts the workbook that close() writes to path; the title and the
    // headers are UTF-8 (shown as xmlSafeText gives them). Throws AppError
    // when the workbook cannot be started. A list of no columns gets a title
    // cell only. maxDataRows (at most, and by default, kListSheetMaxDataRows)
    // is the number of rows the sheet takes. sheetName "" gives the sheet
    // the workbook's default name ("Sheet1").
    XlsxListSheet(std::string path, const std::string& title, const std::vector<SheetColumn>& columns,
                  const NumberFormat& numbers = currentNumberFormat(),
                  std::int64_t maxDataRows = kListSheetMaxDataRows, const std::string& sheetName = {});
    // Abandons a workbook that was not closed: no file is written.
    ~XlsxListSheet();
    XlsxListSheet(const XlsxListSheet&) = delete;
    XlsxListSheet& operator=(const XlsxListSheet&) = delete;

    // Appends the next row: cells[k] goes to column k+1 (a number when it
    // reads as spreadsheetNumber, a date when it reads as spreadsheetDate,
    // else text); cells beyond the columns are ignored, missing ones stay
    // blank. Throws AppError when the
    // sheet is full or a cell is refused.
    void addRow(const std::vector<std::string>& cells);
    // Appends the next row of typed cells, placed as addRow places texts.
    // Throws AppError as addRow does, and for a date outside 1900 to 9999.
    void addCells(const std::vector<SheetValue>& cells);
    std::int64_t rowsWritten() const { return rows_; }
    std::int64_t maxDataRows() const { return maxDataRows_; }
    bool full() const { return rows_ >= maxDataRows_; }

    // Writes the file. Throws AppError when it cannot be written (no file is
    // left behind then). Call once; later rows are refused.
    void close();

private:
    lxw_format* numberCellFormat(const std::string& numberFormat);
    // The data cell format of a number or date in column: its own number
    // format when it has one, else the column's, else fallback.
    lxw_format* dataFormat(std::size_t column, const std::string& own, std::string_view fallback);
    void check(int error, const char* what) const;

    std::string path_;
    std::size_t columnCount_;
    std::vector<std::string> columnNumberFormats_;
    NumberFormat numbers_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* cellFormat_ = nullptr;
    std::map<std::string, lxw_format*> numberFormats_;
    std::int64_t maxDataRows_;
    std::int64_t rows_ = 0;
};

}  // namespace quarrion
