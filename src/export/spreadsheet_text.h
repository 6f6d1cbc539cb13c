#pragma once
// Text that a spreadsheet program shows as the text it is: the one rule for
// every output a spreadsheet may open (CSV reports, the clipboard copy of a
// list, the workbook's cells).

#include <string>
#include <string_view>

namespace quarrion {

// True when a spreadsheet would evaluate value as a formula rather than show
// it: it begins with "=" or "@", with a tab or a carriage return (which can
// hide one), or with "+" or "-" followed by anything but a plain number or
// size. A plain number or size is a sign, digits with the separators of a
// number (",", ".", "'", a space or a no-break space), then at most a unit
// word and a word in parentheses: "-1.5 Mb", "+3", "-1,024.0 Kb (removed)".
bool evaluatesAsSpreadsheetFormula(std::string_view value);

// value as a spreadsheet keeps it text: with a leading apostrophe (which a
// spreadsheet reads as "this is text" and does not show) when
// evaluatesAsSpreadsheetFormula, else unchanged.
std::string inertSpreadsheetText(std::string_view value);

// The longest text a workbook cell holds, in characters.
constexpr std::size_t kWorkbookCellCharacters = 32767;

// Text bytes as a workbook cell's text that shows them literally: XML-safe
// (see xmlSafeText), every "_xHHHH_" (which a workbook reads as the character
// HHHH) written "_x005F_xHHHH_", and a text longer than a cell holds cut to
// fit with "…" as its last character.
std::string workbookCellText(std::string_view bytes);

}  // namespace quarrion
