#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <string_view>

#include "platform/system/terminal.h"

namespace zentrel {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool StandardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

bool TextTakesUnicode() {
  // The locale is looked at on its own, without making it the process's: nothing else the program does
  // changes with it.
  const locale_t named = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (named == static_cast<locale_t>(nullptr)) return false;  // a locale that is not installed: C's ASCII
  const char* codeset = ::nl_langinfo_l(CODESET, named);
  const bool utf8 = codeset != nullptr && (std::string_view(codeset) == "UTF-8" || std::string_view(codeset) == "utf8");
  ::freelocale(named);
  return utf8;
}

}  // namespace zentrel
