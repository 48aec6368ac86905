// Linked into the test program itself, so that its initializer always runs: a request that breaks the
// whole-sector rule fails the test that made it, wherever the in-memory file was used.
#include <gtest/gtest.h>

#include "tests/support/memory_file.h"

namespace zentrel::testing {
namespace {

const bool installed = [] {
  SectorRuleBreached() = [](const std::string& breach) { ADD_FAILURE() << "whole-sector rule broken: " << breach; };
  return true;
}();

}  // namespace
}  // namespace zentrel::testing
