#include "platform/memory_advice.h"

namespace zentrel {

// Large pages on Windows need a privilege that users do not hold; ordinary pages it is.
void AdviseLargePages(void*, std::size_t) {}

}  // namespace zentrel
