/*
 * Supplies a null fold: no case mapping for names here.
 */
#include "platform/name_case.h"

namespace zentrel {

CaseFold SystemNameFold() { return nullptr; }

}  // namespace zentrel
