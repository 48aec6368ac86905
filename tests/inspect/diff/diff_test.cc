// zentrel-inspect --diff: pairs of indexes made with the fixture builder, each with what the comparison must
// say of them; the plan of a save held against what zentrel-hdr's save writes, read back; the entries' data.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BuilderEntry;
using testing::CacheBuilder;
using testing::Printed;
using testing::ProgramResult;
using testing::RunInspect;
using testing::Shown;
using testing::StoredName;
using testing::TempDir;
using testing::WriteBytes;

// The tag gives each row words of its own, so a pairing of the wrong rows would also show as
// changed words. Tag 0 gives lead word 100 (0x64), preserved 0x1111111111111111 and trail word
// 200. From tag 15 on the product wraps modulo 2^64, which is well defined for unsigned types, and
// the odd factor keeps the results distinct.
BuilderEntry Entry(std::uint32_t tag, std::u16string_view name, std::uint32_t firstBlock, std::uint32_t byteLength) {
  return {.leadWord = 100 + tag,
          .preserved = 0x1111111111111111ull * (tag + 1),
          .trimmedWords = {0xAA00 + tag, 0xBB00 + tag},
          .byteLength = byteLength,
          .firstBlock = firstBlock,
          .name = StoredName(name),
          .trailWord = 200 + tag};
}

// Four entries and three extents, which each case changes on one side or both.
CacheBuilder Base() {
  // With blocks of 4096 bytes the entries cover block 10, blocks 20-21, block 30 and blocks 40-41,
  // and the extents cover 5-7, 60-61 and 70-73. The gaps leave room for a case to move or lengthen
  // a row without touching another.
  CacheBuilder cache;
  cache.saveCount = 41;
  cache.usagePercent = 3;
  cache.entries = {Entry(0, u"a.txt", 10, 4096), Entry(1, u"b.txt", 20, 8192), Entry(2, u"c.txt", 30, 100),
                   Entry(3, u"d.txt", 40, 5000)};
  cache.extents = {{5, 3}, {60, 2}, {70, 4}};
  return cache;
}

// A row of the comparison as its JSON document gives it.
struct Row {
  std::string change;
  // Empty for an added row, as newIndex is for a removed one; a changed row has both, and they
  // differ when rows before it came or went.
  std::optional<std::size_t> oldIndex;
  std::optional<std::size_t> newIndex;
  std::vector<std::string> changes;
  // Compares the change words as a sequence, so a case must list them in the order the program
  // gives them, such as "moved" before "resized".
  bool operator==(const Row&) const = default;
  // Lets gtest print a mismatch as, for example, "changed 1 -> 0 moved resized" instead of raw
  // bytes.
  friend std::ostream& operator<<(std::ostream& os, const Row& row) {
    os << row.change << " " << (row.oldIndex ? std::to_string(*row.oldIndex) : "-") << " -> "
       << (row.newIndex ? std::to_string(*row.newIndex) : "-");
    for (const std::string& change : row.changes) os << " " << change;
    return os;
  }
};

// Keeps the document's order, so comparing the result with a case's rows checks the order of the
// rows too. The side a row lacks must be there as null: operator[] on a const json needs the key
// to exist.
std::vector<Row> RowsOf(const json& rows) {
  std::vector<Row> out;
  for (const json& row : rows) {
    Row parsed{.change = row["change"]};
    if (!row["old"].is_null()) parsed.oldIndex = row["old"]["rowIndex"].get<std::size_t>();
    if (!row["new"].is_null()) parsed.newIndex = row["new"]["rowIndex"].get<std::size_t>();
    for (const json& change : row["changes"]) parsed.changes.push_back(change);
    out.push_back(parsed);
  }
  return out;
}

Row Removed(std::size_t old) { return {"removed", old, std::nullopt, {}}; }
Row Added(std::size_t now) { return {"added", std::nullopt, now, {}}; }
// Takes the old index first, then the new one; they part when an earlier row was removed, as in
// Changed(3, 2, {"moved"}).
Row Changed(std::size_t old, std::size_t now, std::vector<std::string> changes) {
  return {"changed", old, now, std::move(changes)};
}

struct DiffCase {
  // Becomes the suffix of the test's name through the generator at the end of the suite, so it
  // must be unique and hold only characters that gtest allows there.
  const char* name;
  friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }
  // Receives two equal builders, both from Base(), and alters either one. As a plain function
  // pointer it accepts only lambdas without captures.
  void (*edit)(CacheBuilder& older, CacheBuilder& newer);
  // 0 when the two indexes are the same, 1 when they differ; the test also derives the expected
  // "same" member from it. Status 2, for trouble, has a test of its own further down.
  int exitStatus;
  // The first line of the text report without its newline, which is also the "summary" member of
  // the JSON document.
  std::string summary;
  std::vector<Row> entries;
  std::vector<Row> extents;
};

class DiffTest : public ::testing::TestWithParam<DiffCase> {};

// Writes both edited builders to files and runs the comparison twice, once as JSON for the details
// and once as text for the summary line, so that the two forms are held to the same verdict.
TEST_P(DiffTest, SaysWhatDiffersAndNothingElse) {
  const DiffCase& c = GetParam();
  CacheBuilder older = Base();
  CacheBuilder newer = Base();
  c.edit(older, newer);
  TempDir dir;
  WriteBytes(dir / "old.zcache", older.Bytes());
  WriteBytes(dir / "new.zcache", newer.Bytes());

  const ProgramResult result = RunInspect({"--diff", "--json", dir / "old.zcache", dir / "new.zcache"});
  // Stops the test here on a wrong status, since the output may then be no JSON document and
  // json::parse would throw instead of showing the program's error.
  ASSERT_EQ(result.exitStatus, c.exitStatus) << result.errors << result.output;
  const json document = json::parse(result.output);
  EXPECT_EQ(document["summary"], c.summary);
  EXPECT_EQ(document["same"], c.exitStatus == 0);
  EXPECT_EQ(document["old"], Shown(dir / "old.zcache"));
  EXPECT_EQ(RowsOf(document["entries"]), c.entries);
  EXPECT_EQ(RowsOf(document["extents"]), c.extents);

  const ProgramResult text = RunInspect({"--diff", dir / "old.zcache", dir / "new.zcache"});
  EXPECT_EQ(text.exitStatus, c.exitStatus);
  // Takes the first line with its newline. If the output had no newline, npos + 1 would wrap to 0
  // and give an empty string, which fails the comparison.
  EXPECT_EQ(text.output.substr(0, text.output.find('\n') + 1), Printed(c.summary + "\n")) << text.output;
}

// A summary names entries, then extents, then the header. The header's counts follow the tables,
// so adding one entry also gives "entry count 4 → 5". In the case "Extents", 5-7 becomes 5-8 and
// pairs by its start, 60-61 becomes 61 and pairs by its end, and 70-73 and 80 share neither, so
// they count as one removed and one added.
INSTANTIATE_TEST_SUITE_P(
    Diff, DiffTest,
    ::testing::Values(
        DiffCase{"Identical", [](CacheBuilder&, CacheBuilder&) {}, 0, "no differences", {}, {}},
        DiffCase{"EntryAdded",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries.push_back(Entry(4, u"e.txt", 50, 1)); },
                 1,
                 "1 entry added; header: entry count 4 \u2192 5",
                 {Added(4)},
                 {}},
        DiffCase{"EntryRemoved",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries.pop_back(); },
                 1,
                 "1 entry removed; header: entry count 4 \u2192 3",
                 {Removed(3)},
                 {}},
        // Every later row moves up one place, and none of them is changed.
        DiffCase{"RemovalInTheMiddleShiftsNoLaterRow",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries.erase(newer.entries.begin() + 1); },
                 1,
                 "1 entry removed; header: entry count 4 \u2192 3",
                 {Removed(1)},
                 {}},
        DiffCase{"Moved",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries[2].firstBlock = 35; },
                 1,
                 "1 entry moved",
                 {Changed(2, 2, {"moved"})},
                 {}},
        DiffCase{"Resized",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries[1].byteLength = 9000; },
                 1,
                 "1 entry resized",
                 {Changed(1, 1, {"resized"})},
                 {}},
        // Matched by its first block in the same place between the rows matched by name.
        DiffCase{"Renamed",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries[2].name = StoredName(u"z.txt"); },
                 1,
                 "1 entry renamed",
                 {Changed(2, 2, {"renamed"})},
                 {}},
        // Nothing is left to tell that it is the same entry.
        DiffCase{"RenamedAndMovedIsRemovedAndAdded",
                 [](CacheBuilder&, CacheBuilder& newer) {
                   // One row goes and one comes, so both headers count 4 entries and the summary
                   // has no header part.
                   newer.entries[2].name = StoredName(u"z.txt");
                   newer.entries[2].firstBlock = 99;
                 },
                 1,
                 "1 entry added, 1 removed",
                 {Removed(2), Added(2)},
                 {}},
        DiffCase{"NameThatLostItsTerminator",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.entries[1].name = u"b.txt"; },
                 1,
                 "1 entry renamed",
                 {Changed(1, 1, {"renamed"})},
                 {}},
        // The same name twice and empty names: by name and first block, then by name in the same place.
        DiffCase{"RepeatedAndEmptyNames",
                 [](CacheBuilder& older, CacheBuilder& newer) {
                   for (CacheBuilder* cache : {&older, &newer}) {
                     // StoredName adds the terminator, so this name is a lone NUL, while that of
                     // entry 3 below has no units at all. Both sides get the same names, so no row
                     // counts as renamed.
                     cache->entries[0].name = StoredName(u"");
                     cache->entries[1].name = StoredName(u"dup");
                     cache->entries[2].name = StoredName(u"dup");
                     cache->entries[3].name = u"";
                   }
                   // Drops the "dup" at block 20. The other one, at block 30, still agrees in name
                   // and first block and pairs 2 → 1, which leaves old row 1 as the removed one.
                   newer.entries.erase(newer.entries.begin() + 1);
                   // After the erase this is old entry 3, so its first block goes from 40 to 45.
                   // The name alone pairs it then, giving 3 → 2 "moved".
                   newer.entries[2].firstBlock = 45;
                 },
                 1,
                 "1 entry removed, 1 moved; header: entry count 4 \u2192 3",
                 {Removed(1), Changed(3, 2, {"moved"})},
                 {}},
        // As a save treats nameless rows: one inside the area removed, the one across its end shortened to
        // begin there. The shortened row keeps its end, so it is not taken for the removed one before it.
        DiffCase{"NamelessRowsShortenedKeepTheirEnd",
                 [](CacheBuilder& older, CacheBuilder& newer) {
                   // Three rows with the same name, so only their blocks can tell them apart:
                   // block 1, blocks 10-11 and block 30.
                   older.entries = {Entry(0, u"", 1, 4096), Entry(1, u"", 10, 8192), Entry(2, u"", 30, 100)};
                   // The second row goes from blocks 10-11 to block 11 alone: a new start and
                   // length, but the same end. It keeps tag 1, so its words stay equal and the
                   // change is "moved" and "resized" and nothing more.
                   newer.entries = {Entry(1, u"", 11, 4096), Entry(2, u"", 30, 100)};
                 },
                 1,
                 "1 entry removed, 1 moved, 1 resized; header: entry count 3 \u2192 2",
                 {Removed(0), Changed(1, 0, {"moved", "resized"})},
                 {}},
        DiffCase{"TrimmedAndCarriedWords",
                 [](CacheBuilder&, CacheBuilder& newer) {
                   // Trimmed words are a kind of change apart from the carried words, which the
                   // next two lines alter in two different fields; the summary counts those two
                   // rows together.
                   newer.entries[0].trimmedWords = {0, 0};
                   newer.entries[2].preserved = 7;
                   newer.entries[3].trailWord = 7;
                 },
                 1,
                 "1 entry with trimmed words changed, 2 with carried words changed",
                 {Changed(0, 0, {"trimmedWords"}), Changed(2, 2, {"carriedWords"}), Changed(3, 3, {"carriedWords"})},
                 {}},
        DiffCase{"Reordered",
                 [](CacheBuilder&, CacheBuilder& newer) { std::swap(newer.entries[1], newer.entries[2]); },
                 1,
                 "entries in another order",
                 {},
                 {}},
        DiffCase{"Extents",
                 [](CacheBuilder&, CacheBuilder& newer) { newer.extents = {{5, 4}, {61, 1}, {80, 1}}; },
                 1,
                 "1 extent added, 1 removed, 1 moved, 2 resized",
                 {},
                 {Changed(0, 0, {"resized"}), Changed(1, 1, {"moved", "resized"}), Removed(2), Added(2)}},
        // Fields in the order of their offsets, with the runs of unnamed bytes between them.
        DiffCase{"HeaderOnly",
                 [](CacheBuilder& older, CacheBuilder& newer) {
                   // The value 2 is the bit that the report names FlagSaveInProgress; the newer
                   // side has no flags set and is shown as "none".
                   older.flags = 2;
                   newer.saveCount = 42;
                   newer.usagePercent = 6;
                   // Changes the header bytes that have no field name. The named fields split them
                   // into runs: the flags stand between bytes 35 and 40, and the save count and
                   // usage between 43 and 52.
                   newer.patternedHeader = false;
                 },
                 1,
                 "header: bytes 28-35, flags FlagSaveInProgress \u2192 none, bytes 40-43, save count 41 \u2192 42, "
                 "usage 3% \u2192 6%, bytes 52-131",
                 {},
                 {}},
        // A short header ends at byte 63: its bytes 64-131 are the tables' first bytes, not header bytes.
        DiffCase{"ShortHeaderAgainstCurrent",
                 [](CacheBuilder& older, CacheBuilder&) {
                   // The version and the short layout are set together. The tables of this file
                   // begin at byte 64 and those of the other at byte 132, yet their rows must
                   // compare equal.
                   older.version = 0x10016;
                   older.shortHeader = true;
                 },
                 1,
                 "header: version 0x10016 \u2192 0x10017",
                 {},
                 {}}),
    [](const auto& info) { return info.param.name; });

// The report for people, on the sample and what a save would make of it.
TEST(Diff, TextOfTheSampleAndItsSave) {
  // The save grows the index area to 413696 bytes, which is 101 blocks of 4096, so blocks 0-100
  // are taken. Entry 0 in blocks 1-3 lies inside and goes. Entry 1 in blocks 100-103 is cut to
  // begin at 101, leaving 3 blocks or 12288 bytes, with its trimmed words zeroed. The extents
  // follow the same rule: 5-7 goes, and 99-103 becomes 101-103.
  const ProgramResult result = RunInspect({"--diff", "--plan", testing::Sample()});
  EXPECT_EQ(result.exitStatus, 1);
  // Holds the whole output, so a line too many or a change in the alignment fails as well.
  EXPECT_EQ(result.output,
            Printed("1 entry removed, 1 moved, 1 resized, 1 with trimmed words changed; 1 extent removed, 1 moved, "
                    "1 resized; header: index area 2048 \u2192 413696 bytes, entry count 4 \u2192 3, extent count "
                    "3 \u2192 2, save count 41 \u2192 42, usage 3% \u2192 6%\n"
                    "  old            " +
                    Shown(testing::Sample()) +
                    "\n"
                    "  new            what a save of the old index would write\n"
                    "  header:\n"
                    "    index area     2048 \u2192 413696 bytes\n"
                    "    entry count    4 \u2192 3\n"
                    "    extent count   3 \u2192 2\n"
                    "    save count     41 \u2192 42\n"
                    "    usage          3% \u2192 6%\n"
                    "  entries:\n"
                    "    entry 0 removed: \"readme.txt\", blocks 1-3, 10000 bytes\n"
                    "    entry 1 \u2192 0 \"photos/cat.jpg\": moved: first block 100 \u2192 101; resized: 16384 "
                    "\u2192 12288 bytes, 4 \u2192 3 blocks; trimmed words: 0xAAAA0002 0xBBBB0002 \u2192 0x00000000 "
                    "0x00000000\n"
                    "  extents:\n"
                    "    extent 0 removed: blocks 5-7\n"
                    "    extent 1 \u2192 0: moved: first block 99 \u2192 101; resized: 5 \u2192 3 blocks\n"));
}

// Every kind of row line, the header's flags and bytes, and the order.
TEST(Diff, TextNamesEveryChange) {
  CacheBuilder older = Base();
  CacheBuilder newer = Base();
  older.flags = 2;
  // Keeps bit 2 and adds 0x10, for which the report has no name and which it must show as "other
  // bits".
  newer.flags = 0x12;
  // The text of the name stays the same and just its terminator goes, so the report must say so or
  // both sides would read alike.
  newer.entries[0].name = u"a.txt";
  // Lead word 0x64 becomes 0xFF, and the next line clears the preserved bytes. Both are carried
  // words, so they share one part of the row's line and count as one entry in the summary.
  newer.entries[0].leadWord = 0xFF;
  newer.entries[0].preserved = 0;
  // Neither row changes in itself, so no row line is expected for them, just the line on the
  // order: old 2 is now at 1, before old 1 at 2.
  std::swap(newer.entries[1], newer.entries[2]);
  newer.entries[3].firstBlock = 44;
  // A length of 0 gives "no blocks" even though a first block is stored. The newline in the name
  // must come out as \x0A, or it would break the row's line in two.
  newer.entries.push_back(Entry(9, u"n\u00e9w\n", 80, 0));
  // Old extents 1 and 2 move up to 0 and 1 unchanged and are not listed. With the push below there
  // are again 3 extents, so the header shows no change of extent count.
  newer.extents.erase(newer.extents.begin());
  newer.extents.push_back({90, 1});
  TempDir dir;
  WriteBytes(dir / "old.zcache", older.Bytes());
  WriteBytes(dir / "new.zcache", newer.Bytes());
  const ProgramResult result = RunInspect({"--diff", dir / "old.zcache", dir / "new.zcache"});
  EXPECT_EQ(result.exitStatus, 1);
  const std::string lines[] = {
      "1 entry added, 1 moved, 1 renamed, 1 with carried words changed, in another order; 1 extent added, 1 "
      "removed; header: entry count 4 \u2192 5, flags FlagSaveInProgress \u2192 FlagSaveInProgress, other bits "
      "0x00000010",
      "  new            " + Shown(dir / "new.zcache"),
      "    flags          0x00000002 (FlagSaveInProgress) \u2192 0x00000012 (FlagSaveInProgress, other bits "
      "0x00000010)",
      "    entry 0 \u2192 0 \"a.txt\": renamed: \"a.txt\" \u2192 \"a.txt\" (no terminating NUL); carried words: lead "
      "word 0x00000064 \u2192 0x000000FF, record bytes 0-7 1111111111111111 \u2192 0000000000000000",
      "    entry 3 \u2192 3 \"d.txt\": moved: first block 40 \u2192 44",
      "    entry 4 added: \"n\u00e9w\\x0A\", no blocks, at block 80, 0 bytes",
      "    in another order: entry 2 \u2192 1 now stands before entry 1 \u2192 2",
      "    extent 0 removed: blocks 5-7",
      "    extent 2 added: block 90",
  };
  // The newline put before the output lets its first line match too, and the newlines around the
  // text sought make it match a whole line, not part of a longer one.
  for (const std::string& line : lines) {
    EXPECT_NE((Printed("\n") + result.output).find(Printed("\n" + line + "\n")), std::string::npos) << line << "\nin\n"
                                                                                                    << result.output;
  }
}

// The document without what names the files, which differ between a plan and a saved file by design.
json WithoutFiles(json document) {
  // Works on its own copy, so the caller's document keeps these members. Erasing a key that is
  // absent does nothing.
  for (const char* member : {"old", "new", "plan"}) document.erase(member);
  return document;
}

// Rows without names, many of them alike, at blocks on both sides of where a save's grown area ends.
CacheBuilder ManyNamelessRows(std::uint32_t count) {
  CacheBuilder cache = testing::SampleCache();
  cache.entries.clear();
  // The first blocks repeat every 40 rows (90 to 129) and the lengths every 3, so block and length
  // together repeat every 120. Rows 0, 120 and 240 are thus alike but for the words their tags
  // give, which makes the pairing hard to get right.
  for (std::uint32_t i = 0; i < count; ++i) cache.entries.push_back(Entry(i, u"", 90 + i % 40, 4096 * (1 + i % 3)));
  return cache;
}

// --diff --plan takes the index a save would write; zentrel-hdr writes it, and the two comparisons agree.
// Both tell the rows that the save removes and shortens, as --plan counts them.
TEST(Diff, PlanIsWhatZentrelHdrWritesReadBack) {
  struct Case {
    const char* what;
    CacheBuilder cache;
  };
  CacheBuilder names = testing::SampleCache();
  // An empty name without even a terminator; together with the two below it covers names that a
  // save does not write back as they are.
  names.entries[0].name = u"";
  names.entries[2].name = u"no terminator";
  // The length is given because construction from the literal alone would stop at the first NUL.
  // The 10 units are "inner", a NUL, "nul" and a NUL.
  names.entries[3].name = std::u16string(u"inner\0nul\0", 10);
  names.flags = 2 | 0x40;
  CacheBuilder shortHeader = testing::SampleCache();
  shortHeader.version = 0x10016;
  shortHeader.shortHeader = true;
  CacheBuilder roomy = testing::SampleCache();
  // 1 MiB is 256 blocks, more than the 101 that the sample's area grows to in a save.
  roomy.indexAreaBytes = 1 << 20;
  CacheBuilder nameless = ManyNamelessRows(300);
  for (const Case& c : {Case{"the sample", testing::SampleCache()}, Case{"names that a save rewrites", names},
                        Case{"a short header", shortHeader}, Case{"an area that needs no growth", roomy},
                        Case{"nameless rows", nameless}}) {
    TempDir dir;
    WriteBytes(dir / "cache.zcache", c.cache.Bytes());
    // Run on the file before the tool saves it, so the plan rests on the old index alone; the
    // comparison with saved.hdr then shows what was really written.
    const ProgramResult planned = RunInspect({"--diff", "--plan", "--json", dir / "cache.zcache"});
    ASSERT_EQ(testing::RunTool({dir / "cache.zcache", dir / "saved.hdr"}).output, Printed("done\n")) << c.what;
    const ProgramResult saved = RunInspect({"--diff", "--json", dir / "cache.zcache", dir / "saved.hdr"});
    EXPECT_EQ(planned.exitStatus, 1) << c.what << planned.errors;
    EXPECT_EQ(saved.exitStatus, 1) << c.what << saved.errors;
    const json plan = json::parse(planned.output);
    EXPECT_EQ(plan["plan"], true);
    // A plan has no second file to name. This is one of the members that WithoutFiles takes out
    // before the documents are compared.
    EXPECT_TRUE(plan["new"].is_null());
    EXPECT_EQ(WithoutFiles(plan), WithoutFiles(json::parse(saved.output))) << c.what;
    // The row counts are checked just where the tables were compared.
    if (plan["tables"]["compared"]) {
      // The document of --plan is a list with one element for each file, hence at(0). The value is
      // copied, so it outlives the parsed temporary.
      const json trims = json::parse(RunInspect({"--plan", "--json", dir / "cache.zcache"}).output).at(0)["plan"];
      const json& counts = plan["counts"];
      EXPECT_EQ(counts["entries"]["removed"], trims["entriesRemoved"]) << c.what;
      // A save moves the start of a row just when it shortens it, so the rows counted as moved
      // must equal those shortened; the same holds for the extents below.
      EXPECT_EQ(counts["entries"]["moved"], trims["entriesShortened"]) << c.what;
      EXPECT_EQ(counts["extents"]["removed"], trims["extentsRemoved"]) << c.what;
      EXPECT_EQ(counts["extents"]["moved"], trims["extentsShortened"]) << c.what;
    }
    // The first line without its newline. The full texts cannot be compared, as their "new" lines
    // name different things.
    const auto summary = [](const std::string& text) { return text.substr(0, text.find('\n')); };
    EXPECT_EQ(summary(RunInspect({"--diff", "--plan", dir / "cache.zcache"}).output),
              summary(RunInspect({"--diff", dir / "cache.zcache", dir / "saved.hdr"}).output))
        << c.what;
  }
}

// With --data, each matched entry's bytes, read a piece at a time from both caches: where they begin to
// differ, or where one side's data ends.
TEST(Diff, DataOfMatchedEntriesIsComparedAsStreams) {
  CacheBuilder older = Base();
  older.withEntryData = true;
  older.entries[3].byteLength = 600000;  // several pieces of reading
  // Copied after the data and the long entry are set, so the two sides begin equal and the edits
  // below are the only differences.
  CacheBuilder newer = older;
  // The new data is the first 50 of the same bytes, so the streams agree until one ends: the
  // result is "newEnds" at offset 50, not differing bytes.
  newer.entries[2].byteLength = 50;
  const std::vector<std::uint8_t> oldBytes = older.Bytes();
  std::vector<std::uint8_t> newBytes = newer.Bytes();
  // Byte 5000 of entry 1, which starts at block 20 and has 8192 bytes. An XOR with a nonzero value
  // changes the byte whatever the builder put there.
  newBytes[20 * 4096 + 5000] ^= 0xFF;
  // Byte 530000 of entry 3, late in its 600000 bytes, so the offset reported must add up over the
  // earlier pieces.
  newBytes[40 * 4096 + 530000] ^= 1;
  CacheBuilder cut = older;
  // The file ends 1000 bytes into the data of entry 3. Entries 0 to 2 lie before that point and
  // still compare equal.
  cut.truncateTo = 40 * 4096 + 1000;
  TempDir dir;
  WriteBytes(dir / "old.zcache", oldBytes);
  WriteBytes(dir / "new.zcache", newBytes);
  WriteBytes(dir / "cut.zcache", cut.Bytes());
  WriteBytes(dir / "copy.zcache", oldBytes);

  const ProgramResult result = RunInspect({"--diff", "--data", "--json", dir / "old.zcache", dir / "new.zcache"});
  ASSERT_EQ(result.exitStatus, 1) << result.errors;
  const json document = json::parse(result.output);
  EXPECT_EQ(document["summary"], "1 entry resized, 3 with other data");
  EXPECT_EQ(RowsOf(document["entries"]),
            (std::vector<Row>{Changed(1, 1, {"data"}), Changed(2, 2, {"resized", "data"}), Changed(3, 3, {"data"})}));
  // Entry 0 is unchanged and has no row, so rows 0, 1 and 2 here are entries 1, 2 and 3.
  const json& rows = document["entries"];
  EXPECT_EQ(rows[0]["data"], json::parse(R"({"offset":5000,"ending":"bytesDiffer","oldCut":false,"newCut":false})"));
  // Neither side is cut: the new file holds all 50 bytes that its entry claims. A cut means that
  // the file itself ends inside the entry's data.
  EXPECT_EQ(rows[1]["data"], json::parse(R"({"offset":50,"ending":"newEnds","oldCut":false,"newCut":false})"));
  EXPECT_EQ(rows[2]["data"], json::parse(R"({"offset":530000,"ending":"bytesDiffer","oldCut":false,"newCut":false})"));
  EXPECT_EQ(document["data"],
            json::parse(R"({"compared":true,"reason":null,"entriesCompared":4,"entriesDiffering":3})"));

  const ProgramResult text = RunInspect({"--diff", "--data", dir / "old.zcache", dir / "cut.zcache"});
  EXPECT_EQ(text.exitStatus, 1);
  for (const std::string line :
       {"1 entry with other data",
        "    entry 3 \u2192 3 \"d.txt\": data: the new data ends at byte 1000, the old goes on (the new file ends "
        "inside the entry's data)",
        "  data: 4 matched entries compared: 1 differs"}) {
    EXPECT_NE((Printed("\n") + text.output).find(Printed("\n" + line + "\n")), std::string::npos) << line << "\nin\n"
                                                                                                  << text.output;
  }

  const ProgramResult same = RunInspect({"--diff", "--data", dir / "old.zcache", dir / "copy.zcache"});
  EXPECT_EQ(same.exitStatus, 0);
  EXPECT_EQ(same.output.substr(0, same.output.find('\n') + 1), Printed("no differences\n"));
  // The count of compared entries is printed even when nothing differs, so the reader can tell
  // that the data was looked at.
  EXPECT_NE(same.output.find(Printed("  data: 4 matched entries compared: all the same\n")), std::string::npos);
  // Without --data the data is not looked at.
  const std::string without = RunInspect({"--diff", dir / "old.zcache", dir / "new.zcache"}).output;
  // Entries 1 and 3 differ in nothing but their data, so just the shorter entry 2 is left to
  // report.
  EXPECT_EQ(without.substr(0, without.find('\n') + 1), Printed("1 entry resized\n"));
}

// An extracted index file holds no data: there is nothing to compare, and the report says so.
TEST(Diff, DataOfAnExtractedIndexIsNotCompared) {
  TempDir dir;
  CacheBuilder cache = testing::SampleCache();
  // Room enough that the save neither grows the area nor trims a row, which keeps the expected
  // summary to header fields and the note on the data.
  cache.indexAreaBytes = 1 << 20;
  WriteBytes(dir / "cache.zcache", cache.Bytes());
  ASSERT_EQ(testing::RunTool({dir / "cache.zcache", dir / "saved.hdr"}).output, Printed("done\n"));
  const ProgramResult result = RunInspect({"--diff", "--data", "--json", dir / "cache.zcache", dir / "saved.hdr"});
  // The status comes from the header's differences; data that could not be compared is noted in
  // the report and is not trouble of status 2.
  EXPECT_EQ(result.exitStatus, 1);
  const json document = json::parse(result.output);
  EXPECT_EQ(document["summary"], "header: save count 41 \u2192 42, usage 3% \u2192 7%; data not compared");
  EXPECT_EQ(document["data"]["compared"], false);
  EXPECT_EQ(document["data"]["reason"],
            Shown(dir / "saved.hdr") +
                ": the file holds its index alone (an extracted index file), so the entries' data is not in it and "
                "was not checked");
}

// Exit status 2, the reason on standard error, and with --json a document that gives it.
TEST(Diff, TroubleIsStatusTwoWithTheReason) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", Base().Bytes());
  CacheBuilder cut = Base();
  // 200 bytes leave the whole header, so its counts can be read and the message can say how long
  // the index should be, but the tables are incomplete.
  cut.truncateTo = 200;
  WriteBytes(dir / "cut.zcache", cut.Bytes());
  CacheBuilder refused = Base();
  // The index is used with --plan below, where the refusal comes from the save that is planned.
  refused.blockSize = 0;
  WriteBytes(dir / "refused.zcache", refused.Bytes());
  CacheBuilder unknown = Base();
  unknown.version = 0x20000;
  WriteBytes(dir / "unknown.zcache", unknown.Bytes());
  struct Case {
    // The arguments after --diff, in order. The first may be the option "--plan" rather than a
    // file, which the check of "old" below allows for.
    std::vector<fs::path> files;
    std::string problem;
    bool document;  // whether the JSON is the failure's document
  };
  for (const Case& c : {
           Case{{dir / "cache.zcache", dir / "missing.zcache"},
                Shown(dir / "missing.zcache") + ": " + testing::CannotOpenTheFile(dir / "missing.zcache"),
                true},
           Case{{dir / "cut.zcache", dir / "cache.zcache"},
                Shown(dir / "cut.zcache") +
                    ": cannot load the index: the file ends after 200 bytes, but its header (4 entries, 3 extents) "
                    "makes the index at least 292 bytes long",
                true},
           Case{{"--plan", dir / "refused.zcache"},
                Shown(dir / "refused.zcache") +
                    ": a save would be refused, writing nothing: the block size is 0, so no figure can be counted in "
                    "blocks",
                true},
           // No figure of a header whose fields are unknown is compared: an index of another version is
           // trouble, as a file that is no index is, not a difference.
           Case{{dir / "cache.zcache", dir / "unknown.zcache"},
                Shown(dir / "unknown.zcache") + ": not a zentrel index (version 0x20000 is not one this program reads)",
                true},
           Case{{"--plan", dir / "unknown.zcache"},
                Shown(dir / "unknown.zcache") + ": not a zentrel index (version 0x20000 is not one this program reads)",
                true},
       }) {
    std::vector<fs::path> arguments = {"--diff"};
    arguments.insert(arguments.end(), c.files.begin(), c.files.end());
    const ProgramResult text = RunInspect(arguments);
    EXPECT_EQ(text.exitStatus, 2) << c.problem;
    // The whole of standard error is compared, so the problem must be told once and with nothing
    // beside it.
    EXPECT_EQ(text.errors, Printed("zentrel-inspect: " + c.problem + "\n"));
    if (c.document) {
      EXPECT_EQ(text.output, "");
    }
    arguments.push_back("--json");
    // This name hides the alias json for the rest of the block, which is why the next line spells
    // out nlohmann::json.
    const ProgramResult json = RunInspect(arguments);
    EXPECT_EQ(json.exitStatus, 2) << c.problem;
    const nlohmann::json document = nlohmann::json::parse(json.output);
    if (c.document) {
      EXPECT_EQ(document["error"], c.problem);
      // "old" names the first file even when the second one is at fault; with "--plan" in front,
      // that file is at index 1.
      EXPECT_EQ(document["old"], Shown(c.files[c.files[0] == "--plan" ? 1 : 0]));
    } else {
      EXPECT_EQ(document["tables"]["compared"], false);
      EXPECT_EQ(document["same"], false);
    }
  }
}

#ifndef _WIN32
// A read of the data that fails answers nothing about it: status 2, naming the file
// (support/unreadable_sector_preload.cc puts a bad sector under it).
TEST(Diff, DataThatCannotBeReadIsTrouble) {
  CacheBuilder cache = Base();
  cache.withEntryData = true;
  TempDir dir;
  WriteBytes(dir / "old.zcache", cache.Bytes());
  WriteBytes(dir / "new.zcache", cache.Bytes());
  // Shell assignments put before the command. Byte 20 * 4096 is where the data of entry 1 begins,
  // so the index and the data of entry 0 can still be read, and the failure comes in the middle of
  // the comparison.
  const std::string setting = "ZENTREL_UNREADABLE_FILE='" + fs::canonical(dir / "new.zcache").string() +
                              "' ZENTREL_UNREADABLE_AT=" + std::to_string(20 * 4096) + " LD_PRELOAD='" +
                              ZENTREL_UNREADABLE_SECTOR_PRELOAD + "'";
  // Under AddressSanitizer the preloaded library comes before the sanitizer's own runtime, which it allows.
  const std::string sanitizer = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"";
  // The "sh" after the script becomes $0, so "$@" starts with the program under test. The exec
  // replaces the shell, which makes the status and output the program's own. ASAN_OPTIONS is
  // extended, not replaced: a value already set is kept, with a colon after it.
  const ProgramResult result = testing::RunProgram(
      {.executable = "/bin/sh",
       .arguments = {"sh", "-c", setting + " " + sanitizer + " exec \"$@\"", "sh", testing::Inspect(), "--diff",
                     "--data", dir / "old.zcache", dir / "new.zcache"}});
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors,
            "zentrel-inspect: " + (dir / "new.zcache").string() + ": a read of the entries' data failed\n");
  // Entry 0 was compared before the failure, yet no part of a report may be printed.
  EXPECT_EQ(result.output, "");
}
#endif

}  // namespace
}  // namespace zentrel
