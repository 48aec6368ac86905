/*
 * Compares a CacheIndex with the builder that composed its bytes, table by table and row by row.
 * Header fields are not compared.
 */
#pragma once

#include <gtest/gtest.h>

#include "index/cache_index.h"
#include "tests/support/cache_builder.h"

namespace zentrel::testing {

// Checks that `index` holds exactly the tables that `cache` composed.
inline void ExpectTablesOf(const CacheBuilder& cache, const CacheIndex& index) {
  // The sizes are asserted because the loop indexes all four tables by the same row. A mismatch
  // returns from this function only; the calling test carries on.
  ASSERT_EQ(index.leadWords.size(), cache.entries.size());
  ASSERT_EQ(index.entries.size(), cache.entries.size());
  ASSERT_EQ(index.names.size(), cache.entries.size());
  ASSERT_EQ(index.trailWords.size(), cache.entries.size());
  for (std::size_t i = 0; i < cache.entries.size(); ++i) {
    const auto& want = cache.entries[i];
    const auto& got = index.entries[i];
    std::uint64_t preserved = 0;
    // Joins the bytes from last to first, so byte 0 ends up lowest, matching the little-endian
    // order of ByteSink::U64: 08 07 06 05 04 03 02 01 gives 0x0102030405060708.
    for (int b = 7; b >= 0; --b) preserved = preserved << 8 | got.preserved[static_cast<std::size_t>(b)];
    EXPECT_EQ(index.leadWords[i], want.leadWord) << "row " << i;
    EXPECT_EQ(preserved, want.preserved) << "row " << i;
    EXPECT_EQ(got.trimmedWords[0], want.trimmedWords[0]) << "row " << i;
    EXPECT_EQ(got.trimmedWords[1], want.trimmedWords[1]) << "row " << i;
    EXPECT_EQ(got.byteLength, want.byteLength) << "row " << i;
    EXPECT_EQ(got.firstBlock, want.firstBlock) << "row " << i;
    EXPECT_EQ(index.names[i], want.name) << "row " << i;
    EXPECT_EQ(index.trailWords[i], want.trailWord) << "row " << i;
  }
  ASSERT_EQ(index.extents.size(), cache.extents.size());
  for (std::size_t j = 0; j < cache.extents.size(); ++j) {
    EXPECT_EQ(index.extents[j].firstBlock, cache.extents[j].firstBlock) << "extent " << j;
    EXPECT_EQ(index.extents[j].blockCount, cache.extents[j].blockCount) << "extent " << j;
  }
}

}  // namespace zentrel::testing
