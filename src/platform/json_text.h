#pragma once
// Text for JSON documents written one object per line (`--json` output).

#include <string>
#include <string_view>

namespace quarrion {

// Appends text as a JSON string literal: quotes, backslashes and control
// characters escaped, every other byte as it is (give it valid UTF-8 for a
// valid document).
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quarrion
