#pragma once

#include <cstdint>

#include "platform/native_path.h"

namespace zentrel {

// The name of a temporary file that an output named `name` is written to before it takes that name
// (StagedOutput): ".NAME.XXXXXX.tmp", so that a person who finds one left by a run that was cut short
// sees what it was to become; XXXXXX is six letters and digits from `random`. A name too long for that
// is shortened, never inside a character, so that the whole fits the 255 units a file system allows for
// a name.
NativeString StagingName(const NativeString& name, std::uint32_t random);

// The random part of the `attempt`th staging name of a run: one random start a run, then one step an
// attempt, so that two runs beside each other rarely meet and a name that is taken costs one attempt more.
std::uint32_t StagingRandom(unsigned attempt);

}  // namespace zentrel
