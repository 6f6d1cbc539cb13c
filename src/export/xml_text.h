#pragma once
// The text an XML document may hold, for every file Quarrion writes as XML:
// the XML report and the sheets of the .xlsx workbooks.

#include <string>
#include <string_view>

namespace quarrion {

// Text bytes as text an XML document may hold: invalid UTF-8 and the
// characters XML 1.0 forbids (controls other than tab, line feed and carriage
// return; U+FFFE, U+FFFF) become U+FFFD. For display only.
std::string xmlSafeText(std::string_view bytes);

}  // namespace quarrion
