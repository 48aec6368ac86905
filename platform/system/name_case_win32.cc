#include <windows.h>

#include "platform/name_case.h"

// ntdll's upper-case table, the one the system's ordinal comparisons and its file systems use; no locale
// changes it (the Turkish dotted I folds as everywhere else).
extern "C" __declspec(dllimport) WCHAR NTAPI RtlUpcaseUnicodeChar(WCHAR unit);

namespace zentrel {
namespace {

char16_t UpperCaseOf(char16_t unit) { return static_cast<char16_t>(::RtlUpcaseUnicodeChar(static_cast<WCHAR>(unit))); }

}  // namespace

CaseFold SystemNameFold() { return &UpperCaseOf; }

}  // namespace zentrel
