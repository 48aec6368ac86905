// zentrel-inspect's overlap sweeps, checked against the plain account of what they must find: every pair
// of ranges compared with every other.
#include "inspect/model/block_ranges.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace zentrel::inspect {
namespace {

bool ShareABlock(const BlockRange& a, const BlockRange& b) {
  return a.count != 0 && b.count != 0 && a.first < b.end() && b.first < a.end();
}

// For each row, every range it may be paired with: within one list, those sharing a block with it that
// start before it, or at the same block earlier in the list; between lists, every target sharing a block.
std::vector<std::set<std::size_t>> PartnersWithin(const std::vector<BlockRange>& ranges) {
  std::vector<std::set<std::size_t>> partners(ranges.size());
  for (std::size_t row = 0; row < ranges.size(); ++row) {
    for (std::size_t other = 0; other < ranges.size(); ++other) {
      const bool before =
          ranges[other].first < ranges[row].first || (ranges[other].first == ranges[row].first && other < row);
      if (other != row && before && ShareABlock(ranges[row], ranges[other])) partners[row].insert(other);
    }
  }
  return partners;
}

std::vector<std::set<std::size_t>> PartnersBetween(const std::vector<BlockRange>& probes,
                                                   const std::vector<BlockRange>& targets) {
  std::vector<std::set<std::size_t>> partners(probes.size());
  for (std::size_t row = 0; row < probes.size(); ++row) {
    for (std::size_t target = 0; target < targets.size(); ++target) {
      if (ShareABlock(probes[row], targets[target])) partners[row].insert(target);
    }
  }
  return partners;
}

// The sweep reports exactly the rows that have a partner, once each and in row order, each with one of
// its partners.
void ExpectAccountedFor(const std::vector<Overlap>& found, const std::vector<std::set<std::size_t>>& partners) {
  std::vector<std::size_t> rows, expectedRows;
  for (const Overlap& overlap : found) {
    rows.push_back(overlap.row);
    ASSERT_LT(overlap.row, partners.size());
    EXPECT_TRUE(partners[overlap.row].count(overlap.other))
        << "row " << overlap.row << " paired with " << overlap.other;
  }
  for (std::size_t row = 0; row < partners.size(); ++row) {
    if (!partners[row].empty()) expectedRows.push_back(row);
  }
  EXPECT_EQ(rows, expectedRows);
}

std::string Shown(const std::vector<BlockRange>& ranges) {
  std::ostringstream text;
  for (const BlockRange& range : ranges) text << '[' << range.first << '+' << range.count << "] ";
  return text.str();
}

// Many small lists on few blocks, so that ranges meet, nest, touch end to start, repeat and take no
// blocks; some of them at the top of the block numbers, where an end passes 2^32.
std::vector<BlockRange> RandomRanges(std::mt19937& random) {
  const std::uint64_t base = random() % 4 == 0 ? 0xFFFFFFF0 : 0;
  std::vector<BlockRange> ranges(random() % 12);
  for (BlockRange& range : ranges) range = {base + random() % 30, random() % 7};
  return ranges;
}

// Between two lists, the partner a probe is shown with: of the targets that start before its end, the one
// that reaches furthest, the first by start (then by row) of those that reach as far.
void ExpectFurthestPartners(const std::vector<Overlap>& found, const std::vector<BlockRange>& probes,
                            const std::vector<BlockRange>& targets) {
  for (const Overlap& overlap : found) {
    std::optional<std::size_t> furthest;
    for (std::size_t target = 0; target < targets.size(); ++target) {
      const BlockRange& t = targets[target];
      if (t.count == 0 || t.first >= probes[overlap.row].end()) continue;
      const bool earlier = furthest && (targets[*furthest].first < t.first ||
                                        (targets[*furthest].first == t.first && *furthest < target));
      if (!furthest || t.end() > targets[*furthest].end() || (t.end() == targets[*furthest].end() && !earlier)) {
        furthest = target;
      }
    }
    EXPECT_EQ(overlap.other, furthest.value_or(SIZE_MAX)) << "probe " << overlap.row;
  }
}

TEST(BlockRanges, OverlapSweepsFindWhatComparingEveryPairFinds) {
  std::mt19937 random(20261220);
  for (int round = 0; round < 5000; ++round) {
    const std::vector<BlockRange> ranges = RandomRanges(random), others = RandomRanges(random);
    SCOPED_TRACE("ranges " + Shown(ranges) + "; others " + Shown(others));
    ExpectAccountedFor(OverlapsWithin(ranges), PartnersWithin(ranges));
    const std::vector<Overlap> between = OverlapsBetween(ranges, others);
    ExpectAccountedFor(between, PartnersBetween(ranges, others));
    ExpectFurthestPartners(between, ranges, others);
    if (HasFailure()) return;  // one list that shows the fault is enough
  }
}

// The shapes worth naming, which the random lists reach only by chance.
TEST(BlockRanges, RunOfTheSameBlocksGivesOneOverlapLessThanItsLength) {
  const std::vector<BlockRange> same(5, BlockRange{10, 3});
  EXPECT_EQ(OverlapsWithin(same), (std::vector<Overlap>{{1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  const std::vector<BlockRange> touching = {{10, 3}, {13, 2}, {0, 10}};
  EXPECT_TRUE(OverlapsWithin(touching).empty());
  EXPECT_TRUE(OverlapsBetween(touching, std::vector<BlockRange>{{15, 1}, {0, 0}, {12, 0}}).empty());
}

}  // namespace
}  // namespace zentrel::inspect
