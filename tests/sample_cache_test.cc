#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/cache_builder.h"

namespace zentrel {
namespace {

// The sample in the repository is what the fixture builder makes; regenerate it with make-sample-cache
// after changing the builder's sample.
TEST(SampleCache, RepositoryCopyIsCurrent) {
  std::ifstream in(ZENTREL_SAMPLE_CACHE, std::ios::binary);
  ASSERT_TRUE(in) << ZENTREL_SAMPLE_CACHE;
  const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, testing::SampleCache().Bytes());
}

}  // namespace
}  // namespace zentrel
