#pragma once
// Letter case folded the Unicode way: the simple case folding of
// CaseFolding.txt (one code point for one), so that names that differ only
// in case ("ÄB", "äb", "Äb") have one folded form. The same fold serves the
// walk's stored totals and SQL (the function casefold(x) of every connection,
// store/database.h).

#include <string>
#include <string_view>

namespace quarrion {

// The text (UTF-8 bytes) with every code point replaced by its simple case
// folding. Bytes that are not valid UTF-8 stay as they are; ASCII text is
// only lower-cased.
std::string foldCase(std::string_view text);

}  // namespace quarrion
