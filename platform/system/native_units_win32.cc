#include "platform/native_units.h"

namespace zentrel {

NativeString NativeComponent(std::u16string_view units) { return NativeString(units.begin(), units.end()); }

std::u16string Utf16OfArgument(const NativePath& argument) {
  return std::u16string(argument.native().begin(), argument.native().end());
}

}  // namespace zentrel
