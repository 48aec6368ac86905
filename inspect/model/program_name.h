#pragma once

#include <string_view>

namespace zentrel::inspect {

// What every message of zentrel-inspect on standard error begins with: "zentrel-inspect: FILE: why".
inline constexpr std::string_view ProgramName = "zentrel-inspect";

}  // namespace zentrel::inspect
