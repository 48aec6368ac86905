/*
 * Sorts Windows paths by their text alone, asking the system nothing. ExtendedLengthForm turns
 * down what IsVerbatimPath accepts, then prefixes drive and UNC paths; NamesAPipe parses for
 * itself, since it takes either separator after the host.
 */
#include "platform/system/long_path.h"

namespace zentrel {
namespace {

bool IsDriveLetter(char16_t unit) { return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z'); }

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

}  // namespace

bool IsVerbatimPath(std::u16string_view path) {
  return path.starts_with(u"\\\\?\\") || path.starts_with(u"\\??\\") || path.starts_with(u"\\\\.\\");
}

bool NamesAPipe(std::u16string_view path) {
  std::u16string_view rest;
  if (path.starts_with(u"\\??\\")) {
    rest = path.substr(4);
  } else if (path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    rest = path.substr(2);
    std::size_t host = 0;
    while (host < rest.size() && !IsSeparator(rest[host])) ++host;
    // An empty host, or a host with nothing after it, names no pipe. For \\.\pipe\a the host is
    // one unit, and pipe\a is left.
    if (host == 0 || host == rest.size()) return false;
    rest.remove_prefix(host + 1);
  } else {
    return false;
  }
  constexpr std::u16string_view Pipe = u"pipe";
  // The size is tested first, so that rest[4] exists. The separator there keeps \\host\pipeline\a
  // from passing as a pipe.
  if (rest.size() <= Pipe.size() || !IsSeparator(rest[Pipe.size()])) return false;
  for (std::size_t i = 0; i < Pipe.size(); ++i) {
    const char16_t unit = rest[i] >= u'A' && rest[i] <= u'Z' ? static_cast<char16_t>(rest[i] - u'A' + u'a') : rest[i];
    if (unit != Pipe[i]) return false;
  }
  return true;
}

std::optional<std::u16string> ExtendedLengthForm(std::u16string_view fullPath) {
  if (IsVerbatimPath(fullPath)) return std::nullopt;
  if (fullPath.size() >= 3 && IsDriveLetter(fullPath[0]) && fullPath[1] == u':' && fullPath[2] == u'\\') {
    return u"\\\\?\\" + std::u16string(fullPath);
  }
  // \\server\share\...: a server name that is empty or starts like a separator is no UNC path.
  if (fullPath.size() >= 3 && fullPath.starts_with(u"\\\\") && fullPath[2] != u'\\' && fullPath[2] != u'/') {
    // The prefix replaces both leading separators: \\server\share becomes \\?\UNC\server\share.
    return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  }
  return std::nullopt;
}

}  // namespace zentrel
