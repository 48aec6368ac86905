// The merge of a table's runs in key order, against a sort of its rows, and the findings' runs that keep
// rows one after another as their first row alone.
#include "inspect/model/key_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "inspect/model/index_check.h"

namespace zentrel::inspect {
namespace {

// The rows that `keys` keeps (a key of 0 is passed over) in order of key, ties by row, as a sort gives them.
std::vector<std::size_t> SortedRows(const std::vector<std::uint64_t>& keys) {
  std::vector<std::size_t> rows;
  for (std::size_t row = 0; row < keys.size(); ++row) {
    if (keys[row] != 0) rows.push_back(row);
  }
  std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  return rows;
}

bool Visit(const std::vector<std::uint64_t>& keys, std::vector<std::size_t>& visited) {
  return VisitInKeyOrder(
      keys.size(), [&](std::size_t row) { return keys[row] != 0; }, [&](std::size_t row) { return keys[row]; },
      [&](std::size_t row) { visited.push_back(row); });
}

TEST(KeyOrder, RunsAreMergedAsASortOrdersThemAndTooManyAreLeftToTheSort) {
  std::mt19937 random(20270101);
  for (int round = 0; round < 2000; ++round) {
    // A few runs of rising keys (equal keys within and across them, rows passed over), or keys at random.
    const bool atRandom = round % 10 == 0;
    const std::size_t runs = 1 + random() % 6;
    std::vector<std::uint64_t> keys;
    for (std::size_t run = 0; run < runs; ++run) {
      std::uint64_t key = 1 + random() % 5;
      for (std::size_t i = random() % 20; i > 0; --i) {
        keys.push_back(random() % 6 == 0 ? 0 : key);
        key += random() % 3;
      }
    }
    if (atRandom) {
      keys.resize(3 * MaxMergedRuns);
      for (std::uint64_t& key : keys) key = random() % 50;
    }
    std::vector<std::size_t> visited;
    const bool merged = Visit(keys, visited);
    if (!merged) {
      EXPECT_TRUE(atRandom);
      EXPECT_TRUE(visited.empty());
      continue;
    }
    EXPECT_EQ(visited, SortedRows(keys)) << "round " << round;
    if (HasFailure()) return;
  }
  // Every row passed over, and no rows at all.
  std::vector<std::size_t> visited;
  EXPECT_TRUE(Visit({0, 0, 0}, visited));
  EXPECT_TRUE(Visit({}, visited));
  EXPECT_TRUE(visited.empty());
  // As many runs as it merges, and one more.
  std::vector<std::uint64_t> falling(MaxMergedRuns);
  std::iota(falling.rbegin(), falling.rend(), 1);
  EXPECT_TRUE(Visit(falling, visited));
  EXPECT_EQ(visited, SortedRows(falling));
  falling.insert(falling.begin(), MaxMergedRuns + 1);
  visited.clear();
  EXPECT_FALSE(Visit(falling, visited));
  EXPECT_TRUE(visited.empty());
}

TEST(KeyOrder, FindingsOfRowsOneAfterAnotherReadAsTheRowsThemselves) {
  // A run of rows in step, one that falls out of step after a few, and a run of one row.
  Findings findings;
  const std::vector<std::uint32_t> inStep = {7, 8, 9, 10};
  const std::vector<std::uint32_t> outOfStep = {3, 4, 5, 9, 10, 2};
  findings.Expect(FindingKind::EntryBeyondEndOfFile, 100);
  for (std::uint32_t row : inStep) findings.Add(FindingKind::EntryBeyondEndOfFile, &Finding::entry, row);
  for (std::uint32_t row : outOfStep) findings.Add(FindingKind::ExtentBeyondEndOfFile, &Finding::extent, row);
  findings.Add(FindingKind::EntryInIndexArea, &Finding::entry, 0xFFFFFFFE);
  std::vector<std::uint32_t> entries, extents;
  for (const Finding finding : findings) {
    if (finding.kind == FindingKind::ExtentBeyondEndOfFile) {
      extents.push_back(finding.extent);
      EXPECT_EQ(finding.entry, Finding::NoRow);
    } else {
      entries.push_back(finding.entry);
      EXPECT_EQ(finding.extent, Finding::NoRow);
    }
  }
  EXPECT_EQ(entries, (std::vector<std::uint32_t>{7, 8, 9, 10, 0xFFFFFFFE}));
  EXPECT_EQ(extents, outOfStep);
  EXPECT_EQ(findings.size(), 11u);
}

}  // namespace
}  // namespace zentrel::inspect
