/*
 * Refuses every request with one fixed reason, without looking at the path.
 */
#include "platform/system/default_program.h"

namespace zentrel {

bool OpenWithDefaultProgram(const NativePath&, std::string& problem) {
  problem = "this system opens no file for a program started from a terminal";
  return false;
}

}  // namespace zentrel
