#include "platform/system/output_directory.h"

#include <cstdio>
#include <random>

namespace zentrel {

NativeString TemporaryFileName(unsigned attempt) {
  // One random start a run, then one step an attempt: two runs beside each other rarely meet, and a name
  // that is taken costs one more attempt.
  static const unsigned start = std::random_device()();
  char text[32];
  std::snprintf(text, sizeof text, ".zentrel-unpack-%08x.tmp", start + attempt);
  const std::string_view ascii(text);
  return NativeString(ascii.begin(), ascii.end());
}

}  // namespace zentrel
