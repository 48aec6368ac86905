#include "platform/system/process.h"

namespace zentrel {

// The same on every system: the arguments already arrive in the native form.
std::vector<NativePath> CollectArguments(int count, NativeChar** arguments) {
  std::vector<NativePath> collected;
  collected.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (int i = 0; i < count; ++i) collected.emplace_back(NativeString(arguments[i]));
  return collected;
}

}  // namespace zentrel
