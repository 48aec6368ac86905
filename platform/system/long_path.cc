#include "platform/system/long_path.h"

namespace zentrel {
namespace {

bool IsDriveLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

}  // namespace

bool IsVerbatimPath(std::u16string_view path) {
  return path.starts_with(u"\\\\?\\") || path.starts_with(u"\\??\\") || path.starts_with(u"\\\\.\\");
}

std::optional<std::u16string> ExtendedLengthForm(std::u16string_view fullPath) {
  if (IsVerbatimPath(fullPath)) return std::nullopt;
  if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == u':' && fullPath[2] == u'\\') {
    return u"\\\\?\\" + std::u16string(fullPath);
  }
  // \\server\share\...: a server name that is empty or starts like a separator is no UNC path.
  if (fullPath.size() >= 3 && fullPath.starts_with(u"\\\\") && fullPath[2] != u'\\' && fullPath[2] != u'/') {
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  return std::nullopt;
}

}  // namespace zentrel
