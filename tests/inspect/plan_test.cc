// zentrel-inspect --plan: what a save would do, set against what zentrel-hdr's save of the same file
// writes, read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/system_kind.h"
#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "tests/support/unpack_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CacheBuilder;
using testing::Printed;
using testing::ProgramResult;
using testing::RunInspect;
using testing::TempDir;

// One row of either table, so that a case can list entries and extents in the same form. The unit
// of length depends on the list it stands in: {100, 16384} among the entries is four blocks of
// 4096 bytes, while {99, 5} among the extents is five blocks.
struct Row {
  std::uint32_t firstBlock;
  std::uint32_t length;  // bytes for an entry, blocks for an extent
};

// One index before a save and what the save must do to it. The expected figures are written out by
// hand and not taken from the plan, so an error made alike by the planner and the save still
// shows.
struct PlanCase {
  // Becomes part of the test's name through the lambda at the end of the instantiation, so it must
  // be unique and made of letters and digits.
  const char* name;
  // googletest finds this by argument-dependent lookup and prints the case by its name; without it
  // a failure would show the raw bytes of the struct.
  friend void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }
  std::uint32_t blockSize;
  std::uint32_t indexAreaBytes;
  // An entry covers its bytes rounded up to whole blocks: 10000 bytes from block 1 take blocks
  // 1-3. Near 4 GiB the rounding needs more than 32 bits: 0xFFFFFFFF + 4095 would wrap to 4094,
  // the entry would count as 0 blocks, and it would be removed instead of shortened.
  std::vector<Row> entries;
  // The end of an extent can pass 32 bits too: 50 + 0xFFFFFFF0 wraps to 34, which is below 101 and
  // would look like an extent wholly inside the area.
  std::vector<Row> extents;
  // Equal to indexAreaBytes where the area must not grow; the test derives the expected areaGrows
  // from that comparison.
  std::uint32_t areaAfter;
  // Rows by their number before the save.
  std::set<std::size_t> entriesRemoved, entriesShortened, extentsRemoved, extentsShortened;
};

// Builds the index of a case. Names are four units long whatever the row, so the estimated size
// depends on the number of rows and not on their content; the refusal test uses this too, with a
// case that has no name.
CacheBuilder Cache(const PlanCase& c) {
  CacheBuilder cache;
  cache.blockSize = c.blockSize;
  cache.indexAreaBytes = c.indexAreaBytes;
  cache.saveCount = 7;
  for (std::size_t i = 0; i < c.entries.size(); ++i) {
    // Gives each row its own words and name: row 1 gets 101, 0xAA01, 0xBB01, "bbbb" and 201. Two
    // rows that change places or mix their fields then fail the comparison of names.
    const auto tag = static_cast<std::uint32_t>(i);
    cache.entries.push_back({.leadWord = 100 + tag,
                             .trimmedWords = {0xAA00 + tag, 0xBB00 + tag},
                             .byteLength = c.entries[i].length,
                             .firstBlock = c.entries[i].firstBlock,
                             .name = testing::StoredName(std::u16string(4, static_cast<char16_t>(u'a' + tag))),
                             .trailWord = 200 + tag});
  }
  for (const Row& extent : c.extents) cache.extents.push_back({extent.firstBlock, extent.length});
  return cache;
}

// Collects the row numbers that the plan lists under one kind of change, "removed" or "shortened".
// Being a set, it ignores the order of the changes and would hide a row listed twice, so the tests
// compare the plan's own counts as well.
std::set<std::size_t> RowsChanged(const json& changes, const std::string& how) {
  std::set<std::size_t> rows;
  for (const json& change : changes) {
    if (change["change"] == how) rows.insert(change["rowIndex"].get<std::size_t>());
  }
  return rows;
}

// The rows as they stand after the plan's changes: the removed ones gone, the shortened ones replaced.
json Applied(const json& rows, const json& changes, const std::vector<std::string>& fields) {
  // Works out by hand what the save should leave, for comparison with the rows read back. The
  // order of the rows is kept, since JSON arrays compare element by element.
  json after = json::array();
  for (const json& row : rows) {
    json kept = json::object();
    for (const std::string& field : fields) kept[field] = row[field];
    bool removed = false;
    for (const json& change : changes) {
      // Changes are matched by row number and not by position, because rows that stay as they are
      // have no change: in the worked example the entry at block 200 is absent from the list.
      if (change["rowIndex"] != row["rowIndex"]) continue;
      // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function
      // that returns json.
      EXPECT_EQ(change["before"]["firstBlock"], row["firstBlock"]);
      removed = change["change"] == "removed";
      if (!removed) {
        // Overwrites just the fields the change gives, so the name of a shortened entry stays. A
        // field outside the requested list would be added here and make the comparison fail.
        for (const auto& [field, value] : change["after"].items()) kept[field] = value;
      }
    }
    if (!removed) after.push_back(kept);
  }
  return after;
}

// Cuts the rows read back to the same fields that Applied keeps. Row numbers must go, as they
// refer to places in the table and a row moves up when one before it is removed.
json Fields(const json& rows, const std::vector<std::string>& fields) {
  json out = json::array();
  for (const json& row : rows) {
    json kept = json::object();
    for (const std::string& field : fields) kept[field] = row[field];
    out.push_back(kept);
  }
  return out;
}

// Carries no state of its own. With B = 101, a row that ends at or before B is removed, one that
// crosses it is cut to start there, and one that starts at B or later stays: (97, 16384) ends at
// block 101 and goes, (98, 16384) ends at 102 and becomes (101, 4096). A row of length 0 at block
// 100 goes, at 101 it stays.
class PlanTest : public ::testing::TestWithParam<PlanCase> {};

// Plans first, then saves, then reads the saved header back with the same inspector, so the plan
// is held against the hand-written figures and against the real result.
TEST_P(PlanTest, PlanIsWhatTheSaveWrites) {
  const PlanCase& c = GetParam();
  TempDir dir;
  testing::WriteBytes(dir / "cache.zcache", Cache(c).Bytes());
  const ProgramResult planned = RunInspect({"--plan", "--json", "--entries", dir / "cache.zcache"});
  ASSERT_EQ(planned.exitStatus, 0) << planned.errors;
  // The output is an array with one element for each file, here one. The element is copied,
  // because the parsed array is a temporary; plan below refers into this copy.
  const json before = json::parse(planned.output).at(0);
  const json& plan = before["plan"];
  EXPECT_EQ(plan["refused"], false);
  EXPECT_EQ(plan["indexAreaBytesAfter"], c.areaAfter);
  // An estimate of 4096 bytes fits an area of 4096, which stays, but not one of 4095, which grows
  // to 413,696.
  EXPECT_EQ(plan["areaGrows"], c.areaAfter != c.indexAreaBytes);
  EXPECT_EQ(RowsChanged(plan["entries"], "removed"), c.entriesRemoved);
  EXPECT_EQ(RowsChanged(plan["entries"], "shortened"), c.entriesShortened);
  EXPECT_EQ(RowsChanged(plan["extents"], "removed"), c.extentsRemoved);
  EXPECT_EQ(RowsChanged(plan["extents"], "shortened"), c.extentsShortened);
  EXPECT_EQ(plan["entriesRemoved"], c.entriesRemoved.size());
  EXPECT_EQ(plan["extentsShortened"], c.extentsShortened.size());

  ASSERT_EQ(testing::RunTool({dir / "cache.zcache", dir / "index.hdr"}).output, Printed("done\n"));
  const ProgramResult saved = RunInspect({"--json", "--entries", dir / "index.hdr"});
  ASSERT_EQ(saved.exitStatus, 0) << saved.errors;
  const json after = json::parse(saved.output).at(0);
  const json& header = after["header"];
  EXPECT_EQ(plan["indexAreaBytesAfter"], header["indexAreaBytes"]);
  EXPECT_EQ(plan["usagePercentAfter"], header["usagePercent"]);
  EXPECT_EQ(plan["entryCountAfter"], header["entryCount"]);
  EXPECT_EQ(plan["extentCountAfter"], header["extentCount"]);
  EXPECT_EQ(plan["saveCountAfter"], header["saveCount"]);
  const std::vector<std::string> entryFields = {"firstBlock", "byteLength", "name"};
  const std::vector<std::string> extentFields = {"firstBlock", "blockCount"};
  // Compares whole rows, so a wrong new start, a wrong length or a row changed without being
  // planned fails here even when the counts agree.
  EXPECT_EQ(Applied(before["entries"], plan["entries"], entryFields), Fields(after["entries"], entryFields));
  EXPECT_EQ(Applied(before["extents"], plan["extents"], extentFields), Fields(after["extents"], extentFields));

  // The check tells of the same growth, with the same counts.
  const json checked = json::parse(RunInspect({"--check", "--json", dir / "cache.zcache"}).output).at(0);
  // JSON null stands for no such finding. The finding must be there exactly when the plan says the
  // area grows, and the counts are compared in that case alone.
  json growth = nullptr;
  for (const json& finding : checked["findings"]) {
    if (finding["kind"] == "save-grows-area") growth = finding;
  }
  ASSERT_EQ(growth.is_null(), !plan["areaGrows"].get<bool>());
  if (!growth.is_null()) {
    for (const char* count : {"entriesRemoved", "entriesShortened", "extentsRemoved", "extentsShortened"}) {
      EXPECT_EQ(growth[count], plan[count]) << count;
    }
  }
}

// With blockSize 4096 and names of four units, an index of three entries and two extents estimates to
// 4096 bytes: an area below that grows to 413,696 bytes (4096 + 100 blocks), whose first block after it
// is B = 101.
INSTANTIATE_TEST_SUITE_P(
    Plan, PlanTest,
    ::testing::Values(
        PlanCase{"WorkedExample",
                 4096,
                 2048,
                 {{1, 10000}, {100, 16384}, {200, 4096}},
                 {{5, 3}, {99, 5}},
                 413696,
                 {0},
                 {1},
                 {0},
                 {1}},
        PlanCase{"EndingAtTheBoundaryIsRemovedOneBlockPastIsShortened",
                 4096,
                 2048,
                 {{97, 16384}, {98, 16384}, {101, 1}},
                 {{96, 5}, {97, 5}},
                 413696,
                 {0},
                 {1},
                 {0},
                 {1}},
        PlanCase{"ZeroLengthEntriesBelowTheBoundaryAreRemoved",
                 4096,
                 2048,
                 {{0, 0}, {100, 0}, {101, 0}},
                 {{100, 0}, {101, 0}},
                 413696,
                 {0, 1},
                 {},
                 {0},
                 {}},
        PlanCase{"ConsecutiveRowsInsideAreAllRemoved",
                 4096,
                 2048,
                 {{1, 4096}, {2, 4096}, {3, 4096}, {500, 1}},
                 {{1, 1}, {2, 1}, {3, 1}, {500, 1}},
                 413696,
                 {0, 1, 2},
                 {},
                 {0, 1, 2},
                 {}},
        PlanCase{"EstimateThatFillsTheAreaExactlyFits", 4096, 4096, {{1, 10000}}, {{1, 1}}, 4096, {}, {}, {}, {}},
        PlanCase{"OneByteShortGrows", 4096, 4095, {{1, 10000}, {101, 1}}, {{1, 1}}, 413696, {0}, {}, {0}, {}},
        PlanCase{"EntryNear4GiBStraddlesRatherThanVanishing",
                 4096,
                 2048,
                 {{1, 0xFFFFFFFF}},
                 {{50, 0xFFFFFFF0}},
                 413696,
                 {},
                 {0},
                 {},
                 {0}}),
    [](const auto& info) { return info.param.name; });

// An index that the store will not save: the plan says why, the check reports it, and the extraction
// fails alike.
TEST(Plan, RefusedSaveIsReportedWithItsReason) {
  struct Case {
    const char* what;
    std::uint32_t blockSize;
    std::uint64_t capacityBytes;
    // A std::string, so that the tests can join it to a literal with +.
    std::string reason;
  };
  TempDir dir;
  // Each case has one cause: the first two set a single figure to 0. In the third the estimate is
  // at least one block of 2^31 bytes, and 100 more make at least 101 × 2^31, far above 2^32 - 1.
  for (const Case& c : {Case{"block size 0", 0, 1 << 20, "the block size is 0, so no figure can be counted in blocks"},
                        Case{"capacity 0", 4096, 0, "the capacity is 0, so there is no usage figure"},
                        Case{"area beyond 32 bits", 0x80000000, 1ull << 40,
                             "the grown index area would not fit the header's 32-bit field"}}) {
    // An area of 0 bytes is too small for any index, so the save has to grow it; that is what
    // brings the third case to its limit.
    CacheBuilder cache = Cache({.blockSize = c.blockSize, .indexAreaBytes = 0, .entries = {{1, 1}}});
    cache.capacityBytes = c.capacityBytes;
    testing::WriteBytes(dir / "cache.zcache", cache.Bytes());
    const json plan = json::parse(RunInspect({"--plan", "--json", dir / "cache.zcache"}).output).at(0)["plan"];
    EXPECT_EQ(plan["refused"], true) << c.what;
    EXPECT_EQ(plan["refusal"], c.reason) << c.what;
    const ProgramResult text = RunInspect({"--plan", dir / "cache.zcache"});
    EXPECT_NE(text.output.find(Printed("  plan: a save would be refused, writing nothing: " + c.reason + "\n")),
              std::string::npos)
        << text.output;
    // The tool still prints "done" after the failure, so the message before it is what tells a
    // refused save from a good one.
    EXPECT_EQ(testing::RunTool({dir / "cache.zcache", dir / "index.hdr"}).output, Printed("Can not save file\ndone\n"))
        << c.what;
    const json checked = json::parse(RunInspect({"--check", "--json", dir / "cache.zcache"}).output).at(0);
    bool reported = false;
    for (const json& finding : checked["findings"]) {
      // Kind and message must match in the same finding; a right kind with another reason does not
      // count.
      reported |= finding["kind"] == "save-refused" &&
                  finding["message"] == "a save would be refused, writing nothing: " + c.reason;
    }
    EXPECT_TRUE(reported) << c.what << "\n" << checked.dump(2);
  }
}

// The arrow is the one --diff draws: "→" where the locale's character set is UTF-8 (always on Windows),
// "->" where it is ASCII.
TEST(Plan, TextOfTheSample) {
  for (const std::string locale : {"C.UTF-8", "C"}) {
    // On Windows both turns of the loop expect the same arrow, so there the "C" locale must not
    // change the text.
    const std::string arrow = locale == "C" && !BuiltForWindows ? " -> " : " \u2192 ";
    // The program's path stands first as argv[0], apart from the executable that is started.
    const std::vector<std::filesystem::path> arguments = {testing::Inspect(), "--plan", testing::Sample()};
    const ProgramResult result =
        testing::RunProgram({.executable = testing::Inspect(), .arguments = arguments, .locale = locale});
    // The figures follow the same rule: 4096 + 100 × 4096 = 413696 bytes, which is 101 blocks,
    // 0-100. Entry 1 loses block 100, so 16384 - 4096 = 12288 bytes are left, and extent 1 loses
    // blocks 99 and 100.
    const std::string plan = Printed(
        "  plan: what a save (an extraction) would do\n"
        "    estimate       4096 bytes: the index as a save counts it, in whole blocks\n"
        "    index area     grows from 2048 bytes (block 0) to 413696 bytes (blocks 0-100): the estimate plus 100 "
        "blocks\n"
        "    entries        4" +
        arrow +
        "3: 1 removed, 1 shortened\n"
        "    extents        3" +
        arrow +
        "2: 1 removed, 1 shortened\n"
        "    usage          3% recorded (the entries take 7% now)" +
        arrow +
        "6%\n"
        "    save count     41" +
        arrow +
        "42\n"
        "    entry 0 (blocks 1-3, 10000 bytes) removed: \"readme.txt\"\n"
        "    entry 1 (blocks 100-103, 16384 bytes) shortened to blocks 101-103, 12288 bytes: \"photos/cat.jpg\"\n"
        "    extent 0 (blocks 5-7) removed\n"
        "    extent 1 (blocks 99-103) shortened to blocks 101-103\n");
    // The plan must close the output, and whatever comes before it is not compared. The size is
    // asserted first because a shorter output would make the subtraction below wrap and substr
    // throw.
    ASSERT_GE(result.output.size(), plan.size()) << locale;
    EXPECT_EQ(result.output.substr(result.output.size() - plan.size()), plan) << locale;
    EXPECT_EQ(result.exitStatus, 0);

    const ProgramResult diff =
        testing::RunProgram({.executable = testing::Inspect(),
                             .arguments = {testing::Inspect(), "--diff", "--plan", testing::Sample()},
                             .locale = locale});
    EXPECT_NE(diff.output.find("save count 41" + arrow + "42"), std::string::npos) << locale << "\n" << diff.output;
    // Where the locale is ASCII, no part of the diff may hold the other arrow, not just the save
    // count line.
    if (arrow == " -> ") {
      EXPECT_EQ(diff.output.find("\u2192"), std::string::npos) << diff.output;
    }
  }
}

}  // namespace
}  // namespace zentrel

namespace zentrel {
namespace {

// Reads a little-endian 32-bit word: bytes 18 00 01 00 give 0x10018. The top byte is widened to
// unsigned before the shift, as 0x80 or more shifted by 24 would not fit an int. The caller must
// make sure that offset + 3 lies inside the bytes.
std::uint32_t WordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t{bytes[offset + 3]} << 24;
}

// Of a later revision of the family, whose tables nothing here reads, --plan and --diff --plan tell what
// zentrel-hdr writes: the header alone, its area grown by the same rule, its counts 0, its save count and
// usage refreshed, every other byte as it stood. The file is still one this program does not read.
TEST(Plan, OfALaterVersionTellsWhatAnExtractionWrites) {
  CacheBuilder later = testing::SampleCache();
  later.version = 0x10018;
  TempDir dir;
  const std::filesystem::path cache = dir / "later.zcache";
  testing::WriteBytes(cache, later.Bytes());
  ASSERT_EQ(testing::RunTool({cache, dir / "later.hdr"}).exitStatus, 0);
  const std::vector<std::uint8_t> before = testing::ReadBytes(cache);
  const std::vector<std::uint8_t> written = testing::ReadBytes(dir / "later.hdr");
  // Guards the reads of the written header below: the words up to offset 48 and the loop over the
  // first 132 bytes.
  ASSERT_GE(written.size(), 132u);

  const ProgramResult planned = RunInspect({"--plan", "--json", cache});
  // The exit status tells of failure and the error names the version, yet the JSON with the plan
  // is still printed and must parse.
  EXPECT_EQ(planned.exitStatus, 1);
  EXPECT_NE(planned.errors.find("not a zentrel index (version 0x10018"), std::string::npos) << planned.errors;
  const json plan = json::parse(planned.output).at(0)["plan"];
  // Here the plan is held against raw words of the two files, since the inspector cannot read the
  // saved header back. The offsets used are 12 for the area, 20 and 24 for the counts, 44 for the
  // save count and 48 for the usage.
  EXPECT_EQ(plan["indexAreaBytesAfter"], WordAt(written, 12));
  EXPECT_EQ(plan["entryCountBefore"], WordAt(before, 20));
  EXPECT_EQ(plan["entryCountAfter"], WordAt(written, 20));
  EXPECT_EQ(plan["extentCountAfter"], WordAt(written, 24));
  EXPECT_EQ(plan["saveCountAfter"], WordAt(written, 44));
  EXPECT_EQ(plan["usagePercentAfter"], WordAt(written, 48));
  // What the plan names are the only fields that change (the flag is clear again once the save is whole).
  std::set<std::size_t> changed;
  for (std::size_t i = 0; i < 132; ++i) {
    // Rounds a differing byte down to the start of its word, so a change in byte 14 is noted as 12
    // and several bytes of one word count once.
    if (before[i] != written[i]) changed.insert(i / 4 * 4);
  }
  EXPECT_TRUE(std::includes(std::set<std::size_t>{12, 20, 24, 44, 48}.begin(),
                            std::set<std::size_t>{12, 20, 24, 44, 48}.end(), changed.begin(), changed.end()));

  const ProgramResult text = RunInspect({"--plan", cache});
  EXPECT_EQ(text.exitStatus, 1);
  // The count falls to 0 although no row is listed as removed or shortened, because the tables are
  // not read and the header is written without them.
  EXPECT_NE(text.output.find(Printed("    entries        4 \u2192 0: 0 removed, 0 shortened\n")), std::string::npos)
      << text.output;
  const ProgramResult diff = RunInspect({"--diff", "--plan", cache});
  EXPECT_EQ(diff.exitStatus, 1) << diff.errors;  // different: the header a save writes is not this one
  EXPECT_NE(diff.output.find("entry count 4 \u2192 0"), std::string::npos) << diff.output;
}

}  // namespace
}  // namespace zentrel

namespace zentrel {
namespace {

// "1,234,567" as the format document writes its figures.
std::string Grouped(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// The worked example of docs/format.md ("The index area"), built from its figures and planned by the
// program: what the document says the save does must be what --plan says, figure for figure.
TEST(Plan, TheWorkedExampleOfTheFormatDocumentIsWhatTheProgramDoes) {
  std::ifstream file(testing::Sample().parent_path().parent_path() / "docs" / "format.md", std::ios::binary);
  ASSERT_TRUE(file) << "docs/format.md";
  // The extra parentheses around the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string document((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t start = document.find("### A worked example");
  ASSERT_NE(start, std::string::npos);
  // Cuts out the section up to the next second-level heading, so a figure elsewhere in the
  // document cannot satisfy the search. "\n## " does not match a "###" heading, and if no heading
  // follows, substr stops at the end of the text.
  const std::string example = document.substr(start, document.find("\n## ", start) - start);

  CacheBuilder cache;
  cache.blockSize = 4096;
  cache.indexAreaBytes = 2048;
  cache.entries = {testing::Entry(u"abcd", 1, 10000), testing::Entry(u"efgh", 100, 16384),
                   testing::Entry(u"ijkl", 200, 4096)};  // five units each, the NUL included
  cache.extents = {{5, 3}, {99, 5}};
  TempDir dir;
  testing::WriteBytes(dir / "example.zcache", cache.Bytes());
  const ProgramResult result = RunInspect({"--plan", "--json", dir / "example.zcache"});
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  const json plan = json::parse(result.output).at(0)["plan"];

  const std::uint64_t area = plan["indexAreaBytesAfter"];
  const std::uint64_t boundary = area / 4096;
  // The sentences are built from the plan and then looked for in the document, with its wording
  // and spacing, so a change of either one fails the test. Lengths in bytes are grouped and block
  // numbers are not: (101, 12,288) for the entry, (101, 3) for the extent. Index 1 is a place in
  // the list of changes, which here equals the row number.
  const std::vector<std::string> said = {
      "one block: " + Grouped(plan["estimateBytes"]),
      "grows to 4,096 + 100 × 4,096 = " + Grouped(area) + " bytes, and B = " + std::to_string(boundary),
      "it becomes (" + std::to_string(plan["entries"][1]["after"]["firstBlock"].get<std::uint64_t>()) + ", " +
          Grouped(plan["entries"][1]["after"]["byteLength"]) + ")",
      "it becomes (" + std::to_string(plan["extents"][1]["after"]["firstBlock"].get<std::uint64_t>()) + ", " +
          std::to_string(plan["extents"][1]["after"]["blockCount"].get<std::uint64_t>()) + ")",
  };
  for (const std::string& sentence : said) EXPECT_NE(example.find(sentence), std::string::npos) << sentence;
  EXPECT_EQ(plan["entries"].size(), 2u);  // the entry at block 200 is left as it is
  EXPECT_EQ(plan["entries"][0]["rowIndex"], 0);
  EXPECT_EQ(plan["entries"][0]["change"], "removed");
  EXPECT_EQ(plan["extents"][0]["change"], "removed");
}

}  // namespace
}  // namespace zentrel
