#include "index/table.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace zentrel {
namespace {

std::vector<std::uint32_t> Rows(const Table<std::uint32_t>& table) { return {table.begin(), table.end()}; }

// The index's tables stand in for vectors throughout the code: every operation must leave a table as it
// leaves a vector.
TEST(Table, BehavesAsAVector) {
  using Operation = std::function<void(Table<std::uint32_t>&, std::vector<std::uint32_t>&, std::uint32_t)>;
  const std::vector<Operation> operations = {
      [](auto& t, auto& v, std::uint32_t x) { t.push_back(x), v.push_back(x); },
      [](auto& t, auto& v, std::uint32_t) {
        if (!v.empty()) t.pop_back(), v.pop_back();
      },
      [](auto& t, auto& v, std::uint32_t x) { t.resize(x % 300), v.resize(x % 300); },
      [](auto& t, auto& v, std::uint32_t x) { t.resize(x % 300, x), v.resize(x % 300, x); },
      [](auto& t, auto& v, std::uint32_t x) { t.assign(x % 50, x), v.assign(x % 50, x); },
      [](auto& t, auto& v, std::uint32_t x) { t.reserve(x % 1000), v.reserve(x % 1000); },
      [](auto& t, auto& v, std::uint32_t) {
        if (!v.empty()) t.push_back(t.back()), v.push_back(v.back());
      },
      [](auto& t, auto& v, std::uint32_t) { t = Table<std::uint32_t>(t), v = std::vector<std::uint32_t>(v); },
      [](auto& t, auto& v, std::uint32_t) { t = Table<std::uint32_t>(std::move(t)), v = std::vector(std::move(v)); },
      [](auto& t, auto& v, std::uint32_t) { t.clear(), v.clear(); },
  };
  std::mt19937 random(15);
  Table<std::uint32_t> table;
  std::vector<std::uint32_t> vector;
  for (int step = 0; step < 5000; ++step) {
    const std::size_t which = random() % operations.size();
    operations[which](table, vector, static_cast<std::uint32_t>(random()));
    ASSERT_EQ(Rows(table), vector) << "after operation " << which << " at step " << step;
    ASSERT_EQ(table.size(), vector.size());
    ASSERT_GE(table.capacity(), table.size());
  }
  EXPECT_EQ(Rows(Table<std::uint32_t>({1, 2, 3})), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(Table<std::uint32_t>({1, 2, 3}), Table<std::uint32_t>({1, 2, 3}));
  EXPECT_NE(Table<std::uint32_t>({1, 2, 3}), Table<std::uint32_t>({1, 2}));
}

// What the loader relies on: rows added for overwriting keep the rows before them, however the table
// grows, and every byte of the new ones can be written.
TEST(Table, ResizeForOverwriteKeepsTheRowsBefore) {
  Table<std::uint64_t> table;
  for (std::size_t rows : {1u, 1000u, 1001u, 300000u, 2000000u, 10u, 3000000u}) {
    const std::size_t before = std::min(table.size(), rows);
    table.ResizeForOverwrite(rows);
    ASSERT_EQ(table.size(), rows);
    for (std::size_t row = 0; row < before; ++row) ASSERT_EQ(table[row], row) << rows;
    for (std::size_t row = before; row < rows; ++row) table[row] = row;
  }
  EXPECT_EQ(table.back(), 2999999u);
}

}  // namespace
}  // namespace zentrel
