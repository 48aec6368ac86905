#pragma once

#include <string>
#include <string_view>

namespace zentrel::inspect {

// Appends `utf8` as a JSON string that can stand inside an HTML <script> element as it is: besides the
// quote, the backslash and the controls that JSON escapes, "<", ">" and "&" are written as \u escapes, so
// that no "</script>" or "<!--" can end or change the element whatever a name holds, and so are U+2028
// and U+2029, which older script engines take for line ends. `utf8` must be valid UTF-8.
void AppendScriptJsonString(std::string& out, std::string_view utf8);

}  // namespace zentrel::inspect
