/*
 * Runs the zentrel-inspect program as a separate process and compares its output, its error
 * messages and its exit status: 0 when all is well, 1 when a file cannot be loaded or a check
 * finds something, 2 when the command line is wrong. Most tests take a builder for the sample
 * cache, change the fields they are about, write the bytes to a temporary directory and pass that
 * path to the program. JSON output is parsed back and holds one array element for each file named.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "zentrel/version.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BuilderEntry;
using testing::CacheBuilder;
using testing::CannotOpenTheFile;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunInspect;
using testing::Sample;
using testing::SampleCache;
using testing::Shown;
using testing::StoredName;
using testing::TempDir;
using testing::WriteBytes;

// The sample with what a check finds in it moved out of the way: an extent across an entry, an area that
// a save would grow, and data that the file is too short to hold (it holds its index alone, as an
// extracted index file does).
CacheBuilder SoundCache() {
  CacheBuilder cache = SampleCache();
  // Moves extent 1 from blocks 99-103, which run across entry 1 at 100-103, to blocks 90-94.
  cache.extents[1] = {90, 5};
  // One whole block, which is what a save reckons this index to need. Tests of the check rely on
  // this cache giving no finding, so that what they change accounts for everything reported.
  cache.indexAreaBytes = 4096;
  cache.trailingData.clear();
  return cache;
}

fs::path Written(const TempDir& dir, const std::string& name, const CacheBuilder& cache) {
  WriteBytes(dir / name, cache.Bytes());
  return dir / name;
}

// Whether `text`, as printed, holds `line` whole, with its line end.
bool HasLine(const std::string& text, const std::string& line) {
  // The line break put in front lets the first line match like the others, and the one behind
  // keeps a longer line that merely begins with `line` from matching.
  return (Printed("\n") + text).find(Printed("\n" + line + "\n")) != std::string::npos;
}

// The lines of `text`, as printed, that start with `prefix`, without their line ends.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  const std::string lineEnd = Printed("\n");
  std::vector<std::string> lines;
  // The step is the length of the printed line end, which need not be one character. Text without
  // a final line end still gives its last line: `end` becomes text.size(), and the next `at` lies
  // past it, which stops the loop.
  for (std::size_t at = 0, end; at < text.size(); at = end + lineEnd.size()) {
    end = text.find(lineEnd, at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, prefix.size(), prefix) == 0) lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Each entry is rounded up to whole blocks: 10000, 16384, 4096 and 123456 bytes take 3, 4, 1 and
// 31, together 39 blocks or 159744 bytes. The recorded 3% is a stored header field, printed as it
// stands beside the figure worked out now, so the two may differ.
TEST(InspectCli, SummaryOfTheSampleInTheRepository) {
  const ProgramResult result = RunInspect({Sample()});
  EXPECT_EQ(result.output,
            Printed(Shown(Sample()) + ": cache\n" +
                    "  version        0x10017 (current)\n"
                    "  capacity       2097152 bytes (2.0 MiB)\n"
                    "  index area     2048 bytes (2.0 KiB), 1 block\n"
                    "  block size     4096 bytes (4.0 KiB)\n"
                    "  entries        4\n"
                    "  extents        3\n"
                    "  flags          0x00000000 (none)\n"
                    "  save count     41\n"
                    "  usage          3% as recorded by the last save; the entries take 7% now\n"
                    "  entry data     153936 bytes (150.3 KiB) in 39 blocks of 159744 bytes (156.0 KiB)\n"
                    "  extent blocks  18 blocks of 73728 bytes (72.0 KiB)\n"
                    "  index size     388 bytes on disk; the file holds 1924 bytes (1.9 KiB)\n"));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exitStatus, 0);
}

TEST(InspectCli, EntriesAndExtentsInAlignedColumns) {
  const ProgramResult result = RunInspect({"--entries", Sample()});
  const std::string tables = Printed(
      "  entries:\n"
      "    index  first block  length  blocks  name\n"
      "        0            1   10000       3  \"readme.txt\"\n"
      "        1          100   16384       4  \"photos/cat.jpg\"\n"
      "        2          200    4096       1  \"notes.md\"\n"
      "        3          300  123456      31  \"m\u00fcsic/\u6771\u4eac.ogg\"\n"
      "  extents:\n"
      "    index  first block  blocks\n"
      "        0            5       3\n"
      "        1           99       5\n"
      "        2          400      10\n");
  // The tables end the report, so only its tail is compared. Without this size check the unsigned
  // subtraction below could wrap.
  ASSERT_GE(result.output.size(), tables.size());
  EXPECT_EQ(result.output.substr(result.output.size() - tables.size()), tables);
  EXPECT_EQ(result.exitStatus, 0);

  TempDir dir;
  const ProgramResult empty = RunInspect({"--entries", Written(dir, "empty.zcache", CacheBuilder())});
  EXPECT_NE(empty.output.find(Printed("  entries: none\n  extents: none\n")), std::string::npos) << empty.output;
}

TEST(InspectCli, NamesAreShownFaithfully) {
  struct Case {
    std::u16string stored;
    std::string shown;  // in the text listing
    std::string text;   // the JSON string
    bool terminated;
    std::vector<std::uint16_t> units;  // "nameUnits" in JSON, only for names a string cannot carry
  };
  // Only a NUL in the last unit counts as the terminator and is left out: x followed by two NULs
  // still shows one, and a name without a final NUL is marked. The listing escapes control
  // characters, quotes, backslashes and characters that would be invisible or turn the text
  // around, while the JSON string holds them as they are. Literals with a NUL inside are given an
  // explicit length, since the constructor would otherwise stop at it.
  const std::vector<Case> cases = {
      {StoredName(u"plain"), "\"plain\"", "plain", true, {}},
      {StoredName(u""), "\"\"", "", true, {}},
      {u"", "\"\" (no terminating NUL)", "", false, {}},
      {u"abc", "\"abc\" (no terminating NUL)", "abc", false, {}},
      {StoredName(std::u16string(u"a\0b", 3)), "\"a\\0b\"", std::string("a\0b", 3), true, {}},
      {std::u16string(u"x\0\0", 3), "\"x\\0\"", std::string("x\0", 2), true, {}},
      {StoredName(u"tab\there\x1B[31m\x7F"), "\"tab\\x09here\\x1B[31m\\x7F\"", "tab\there\x1B[31m\x7F", true, {}},
      {StoredName(u"quote\"back\\slash"), "\"quote\\\"back\\\\slash\"", "quote\"back\\slash", true, {}},
      {StoredName(u"\u0085\u202Eabc\u2028"), "\"\\u0085\\u202Eabc\\u2028\"", "\u0085\u202Eabc\u2028", true, {}},
      {StoredName(u"\U0001F600 \u00e9\u6771"), "\"\U0001F600 \u00e9\u6771\"", "\U0001F600 \u00e9\u6771", true, {}},
      {StoredName(u"\xD800z"), "\"\\uD800z\"", "\uFFFDz", true, {0xD800, 'z'}},
      {StoredName(u"z\xDC00\xDC00\xD83D"),
       "\"z\\uDC00\\uDC00\\uD83D\"",
       "z\uFFFD\uFFFD\uFFFD",
       true,
       {'z', 0xDC00, 0xDC00, 0xD83D}},
  };
  CacheBuilder cache = SoundCache();
  cache.entries.clear();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // First blocks start at 10 so that no entry's prefix equals an extent's: the listing also
    // prints extents 0, 1 and 2, at blocks 5, 90 and 400, and exactly one line may match below.
    cache.entries.push_back(
        {.byteLength = 4096, .firstBlock = static_cast<std::uint32_t>(10 + i), .name = cases[i].stored});
  }
  TempDir dir;
  const fs::path file = Written(dir, "names.zcache", cache);

  const ProgramResult listing = RunInspect({"--entries", file});
  const ProgramResult parsed = RunInspect({"--entries", "--json", file});
  ASSERT_EQ(parsed.exitStatus, 0) << parsed.errors;
  const json document = json::parse(parsed.output).at(0);
  ASSERT_EQ(document["entries"].size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string row = std::to_string(i);
    const std::string block = std::to_string(10 + i);
    // Rebuilds the right-aligned columns: the index ends at character 9 and the first block 13
    // characters later. Row 10 at block 20 gives 7 spaces, 10, 11 spaces and 20.
    const std::string prefix = std::string(9 - row.size(), ' ') + row + std::string(13 - block.size(), ' ') + block;
    const auto lines = LinesStartingWith(listing.output, prefix);
    ASSERT_EQ(lines.size(), 1u) << i << "\n" << listing.output;
    EXPECT_EQ(lines[0].substr(lines[0].find('"')), c.shown) << i;

    const json& entry = document["entries"][i];
    EXPECT_EQ(entry["name"], c.text) << i;
    EXPECT_EQ(entry["nameTerminated"], c.terminated) << i;
    // A surrogate without its partner has no UTF-8 form, so each one becomes U+FFFD in the JSON
    // string and its value is lost there. `nameUnits` keeps the stored units, without the
    // terminator, and is absent when the string already says everything.
    if (c.units.empty()) {
      EXPECT_FALSE(entry.contains("nameUnits")) << i;
    } else {
      EXPECT_EQ(entry["nameUnits"].get<std::vector<std::uint16_t>>(), c.units) << i;
    }
  }
}

TEST(InspectCli, JsonCarriesTheIndexAndParsesBack) {
  TempDir dir;
  const CacheBuilder cache = SampleCache();
  const fs::path file = Written(dir, "cache.zcache", cache);
  const ProgramResult result = RunInspect({"--json", "--entries", "--check", file});
  EXPECT_EQ(result.exitStatus, 1);  // the sample's extent across an entry
  EXPECT_EQ(result.errors, "");
  const json document = json::parse(result.output).at(0);

  EXPECT_EQ(document["file"], Shown(file));
  const json& header = document["header"];
  EXPECT_EQ(header["version"], 0x10017);
  EXPECT_EQ(header["shortHeader"], false);
  EXPECT_EQ(header["knownVersion"], true);
  EXPECT_EQ(header["capacityBytes"], cache.capacityBytes);
  EXPECT_EQ(header["indexAreaBytes"], cache.indexAreaBytes);
  EXPECT_EQ(header["blockSize"], cache.blockSize);
  EXPECT_EQ(header["entryCount"], 4);
  EXPECT_EQ(header["extentCount"], 3);
  EXPECT_EQ(header["flags"], 0);
  EXPECT_EQ(header["saveInProgress"], false);
  EXPECT_EQ(header["saveCount"], cache.saveCount);
  EXPECT_EQ(header["usagePercent"], cache.usagePercent);
  // The 2048-byte area counts as one block because a started block is a whole one. The index takes
  // 132 bytes for the header, 32 for each of 4 entries, 8 for each of 3 extents and 104 for the
  // names: 388.
  EXPECT_EQ(document["figures"], json::parse(R"json({"indexAreaBlocks": 1, "capacityBlocks": 512,
      "entryDataBytes": 153936, "entryBlocks": 39, "entryBlockBytes": 159744, "extentBlocks": 18,
      "extentBytes": 73728, "entryPercent": 7, "indexBytes": 388, "fileBytes": 1924})json"));

  ASSERT_EQ(document["entries"].size(), cache.entries.size());
  for (std::size_t i = 0; i < cache.entries.size(); ++i) {
    const json& entry = document["entries"][i];
    EXPECT_EQ(entry["rowIndex"], i);
    EXPECT_EQ(entry["firstBlock"], cache.entries[i].firstBlock);
    EXPECT_EQ(entry["byteLength"], cache.entries[i].byteLength);
    EXPECT_EQ(entry["blocks"], (cache.entries[i].byteLength + 4095) / 4096);
  }
  EXPECT_EQ(document["entries"][3]["name"], "m\u00fcsic/\u6771\u4eac.ogg");
  EXPECT_EQ(document["extents"], json::parse(R"json([{"rowIndex": 0, "firstBlock": 5, "blockCount": 3},
      {"rowIndex": 1, "firstBlock": 99, "blockCount": 5}, {"rowIndex": 2, "firstBlock": 400, "blockCount": 10}])json"));
  std::vector<std::string> kinds;
  for (const json& finding : document["findings"]) kinds.push_back(finding["kind"]);
  // The order is expected too: the area, the overlap, then the rows past the end of the file,
  // entries before extents. The file holds only 1924 bytes, so even block 1, at byte 4096, lies
  // past its end and all seven rows are reported.
  EXPECT_EQ(kinds, (std::vector<std::string>{"save-grows-area", "extent-overlaps-entry", "entry-beyond-end-of-file",
                                             "entry-beyond-end-of-file", "entry-beyond-end-of-file",
                                             "entry-beyond-end-of-file", "extent-beyond-end-of-file",
                                             "extent-beyond-end-of-file", "extent-beyond-end-of-file"}));
  // An area of 413696 bytes is 101 blocks, 0 to 100. Entry 0 (1-3) and extent 0 (5-7) lie wholly
  // inside it and go; entry 1 (100-103) loses its first block and extent 1 (99-103) its first two.
  EXPECT_EQ(document["findings"][0], json::parse(R"json({"kind": "save-grows-area",
      "message": "a save would grow the index area from 2048 to 413696 bytes (blocks 0-100), removing 1 entry and 1 extent and shortening 1 entry and 1 extent",
      "entriesRemoved": 1, "entriesShortened": 1, "extentsRemoved": 1, "extentsShortened": 1})json"));
  EXPECT_EQ(document["findings"][1], json::parse(R"json({"kind": "extent-overlaps-entry",
      "message": "extent 1 (blocks 99-103) overlaps entry 1 (blocks 100-103)", "entry": 1, "extent": 1})json"));
  EXPECT_EQ(document["dataChecks"]["apply"], true);

  // The sections follow the options; the file itself is never written.
  const json plain = json::parse(RunInspect({file, "--json"}).output).at(0);
  // Sections that were not asked for must be missing rather than empty, so that a reader can tell
  // an unasked check from one that found nothing.
  EXPECT_FALSE(plain.contains("entries") || plain.contains("extents") || plain.contains("findings"));
  EXPECT_EQ(ReadBytes(file), cache.Bytes());
}

TEST(InspectCli, SeveralFilesMakeOneReportEachWithFailuresInPlace) {
  TempDir dir;
  const fs::path good = Written(dir, "good.zcache", SoundCache());
  const fs::path missing = dir / "missing.zcache";

  const ProgramResult text = RunInspect({good, missing, good});
  EXPECT_EQ(LinesStartingWith(text.output, Shown(good)).size(), 2u);
  EXPECT_EQ(text.errors, Printed("zentrel-inspect: " + Shown(missing) + ": " + CannotOpenTheFile(missing) + "\n"));
  EXPECT_EQ(text.exitStatus, 1);

  const ProgramResult result = RunInspect({"--json", good, missing, good});
  EXPECT_EQ(result.exitStatus, 1);
  const json documents = json::parse(result.output);
  ASSERT_TRUE(documents.is_array());
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0]["header"]["saveCount"], 41);
  // The failure takes the file's place in the array, so the element at each position belongs to
  // the argument at that position.
  EXPECT_EQ(documents[1], json({{"file", Shown(missing)}, {"error", CannotOpenTheFile(missing)}}));
  EXPECT_EQ(documents[2], documents[0]);
}

// Enough failures to fill any pipe on both streams while the run goes on: each has its place in both.
TEST(InspectCli, LongRunOfFailuresKeepsEveryReportAndError) {
  constexpr std::size_t Files = 10000;
  TempDir dir;
  std::vector<fs::path> arguments{"--json"};
  // The program runs with `dir` as its working directory, so it finds no `x` there and reports the
  // name as given. The expected system message is asked for by full path, as this process need not
  // work in `dir`.
  arguments.insert(arguments.end(), Files, "x");
  const ProgramResult result = RunInspect(arguments, dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  const json documents = json::parse(result.output);
  ASSERT_EQ(documents.size(), Files);
  EXPECT_EQ(documents.front(), documents.back());
  EXPECT_EQ(documents.back(), json({{"file", "x"}, {"error", CannotOpenTheFile(dir / "x")}}));
  std::string errors;
  for (std::size_t i = 0; i < Files; ++i) errors += "zentrel-inspect: x: " + CannotOpenTheFile(dir / "x") + "\n";
  EXPECT_EQ(result.errors, Printed(errors));
}

TEST(InspectCli, FilesThatCannotBeOpenedOrLoaded) {
  TempDir dir;
  WriteBytes(dir / "empty.zcache", {});
  CacheBuilder overrun = SampleCache();
  // The lower bound in the message, 17179869312, is the 132 header bytes plus four bytes for each
  // of the 4294967295 claimed entries. It does not fit in 32 bits.
  overrun.entryCountOverride = 0xFFFFFFFF;
  WriteBytes(dir / "overrun.zcache", overrun.Bytes());
  // Cut inside the sector that the loader reads last: the read completes, but the index is not all there.
  CacheBuilder tablesCut = SoundCache();
  tablesCut.trailingData.clear();
  std::vector<std::uint8_t> cut = tablesCut.Bytes();
  // Goes from 388 bytes to 384, past the header but short of the tables' end. The 100-byte file
  // made from it ends inside the header and gets the other message.
  cut.resize(cut.size() - 4);
  WriteBytes(dir / "tables-cut.zcache", cut);
  WriteBytes(dir / "header-cut.zcache", {cut.begin(), cut.begin() + 100});
  fs::create_directory(dir / "folder.zcache");

  struct Case {
    fs::path file;
    std::string problem;
  };
  for (const Case& c :
       {Case{dir / "missing.zcache", CannotOpenTheFile(dir / "missing.zcache")},
        Case{dir / "folder.zcache", CannotOpenTheFile(dir / "folder.zcache")},
        Case{dir / "empty.zcache", "cannot load the index: the file is empty"},
        Case{dir / "overrun.zcache",
             "cannot load the index: the file ends after 1924 bytes, but its header (4294967295 entries, 3 extents) "
             "makes the index at least 17179869312 bytes long"},
        Case{dir / "tables-cut.zcache",
             "cannot load the index: the file ends after 384 bytes, but its header (4 entries, 3 extents) makes "
             "the index at least 388 bytes long"},
        Case{dir / "header-cut.zcache",
             "cannot load the index: the file ends after 100 bytes, before the end of a header (132 bytes)"}}) {
    const ProgramResult result = RunInspect({"--check", c.file});
    EXPECT_EQ(result.errors, Printed("zentrel-inspect: " + Shown(c.file) + ": " + c.problem + "\n"));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exitStatus, 1) << c.file;
  }
}

TEST(InspectCli, SummaryNamesTheVersionAndSpellsOutTheFlags) {
  struct Case {
    const char* what;
    std::function<void(CacheBuilder&)> change;
    std::vector<std::string> lines;
  };
  // A short header moves the tables from offset 132 to 64, which takes 68 bytes off both sizes:
  // 388 becomes 320 and 1924 becomes 1856. The bit with value 2 is named, and whatever else is set
  // is printed as a mask: 0x80000006 leaves 0x80000004. With block size 0 nothing can be divided
  // into blocks, so those figures are dropped and the extents keep only their block count.
  const std::vector<Case> cases = {
      {"short header",
       [](CacheBuilder& c) {
         c.version = 0x10016;
         c.shortHeader = true;
       },
       {"  version        0x10016 (short header: the tables begin at offset 64)", "  entries        4",
        "  index size     320 bytes on disk; the file holds 1856 bytes (1.8 KiB)"}},
      {"save in progress",
       [](CacheBuilder& c) { c.flags = 2; },
       {"  flags          0x00000002 (FlagSaveInProgress: the last save did not finish)"}},
      {"other flags too",
       [](CacheBuilder& c) { c.flags = 0x80000006; },
       {"  flags          0x80000006 (FlagSaveInProgress: the last save did not finish; other bits 0x80000004)"}},
      {"other flags alone",
       [](CacheBuilder& c) { c.flags = 1; },
       {"  flags          0x00000001 (other bits 0x00000001)"}},
      {"block size 0",
       [](CacheBuilder& c) { c.blockSize = 0; },
       {"  index area     2048 bytes (2.0 KiB)", "  usage          3% as recorded by the last save",
        "  entry data     153936 bytes (150.3 KiB) (block size 0: blocks unknown)", "  extent blocks  18 blocks"}},
      {"huge figures",
       [](CacheBuilder& c) {
         // Two extents of 4294967295 blocks, at as many bytes a block, come to about twice what 64
         // bits can hold, so the product needs a wider type. One entry of 4294967295 bytes in a
         // capacity of 2097152 is just short of 204800 percent and shows as 204799: the figure is
         // cut, not rounded.
         c.blockSize = 0xFFFFFFFF;
         c.entries.resize(1);
         c.entries[0].byteLength = 0xFFFFFFFF;
         c.extents = {{0, 0xFFFFFFFF}, {1, 0xFFFFFFFF}};
       },
       {"  usage          3% as recorded by the last save; the entries take 204799% now",
        "  extent blocks  8589934590 blocks of 36893488130239234050 bytes (32.0 EiB)"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CacheBuilder cache = SampleCache();
    c.change(cache);
    const ProgramResult result = RunInspect({"--entries", Written(dir, "cache.zcache", cache)});
    // Odd values alone do not fail the program: without --check, even a save marked as unfinished
    // leaves the status at 0.
    EXPECT_EQ(result.exitStatus, 0) << c.what;
    for (const std::string& line : c.lines) {
      EXPECT_TRUE(HasLine(result.output, line)) << c.what << ": no line\n" << line << "\nin\n" << result.output;
    }
  }
}

// Each case starts from a cache without findings and expects the complete list of kinds in order,
// so a side effect of the change would show as an extra kind. The files hold their index alone,
// which keeps findings about the end of the file out of these lists.
TEST(InspectCli, CheckFindsEachFaultOnAFixtureMadeToHaveIt) {
  struct Case {
    const char* what;
    std::function<void(CacheBuilder&)> change;
    std::vector<std::string> kinds;
  };
  const std::vector<Case> cases = {
      {"a sound index", [](CacheBuilder&) {}, {}},
      {"flag set", [](CacheBuilder& c) { c.flags = 2; }, {"save-in-progress"}},
      {"block size 0", [](CacheBuilder& c) { c.blockSize = 0; }, {"zero-block-size", "save-refused"}},
      {"capacity 0", [](CacheBuilder& c) { c.capacityBytes = 0; }, {"zero-capacity", "save-refused"}},
      {"area that cannot grow",
       [](CacheBuilder& c) {
         // A capacity of 2 to the 40th at 2 GiB a block is still 512 blocks, so every row stays
         // within it and the findings concern only the area of 0 bytes.
         c.blockSize = 0x80000000;
         c.indexAreaBytes = 0;
         c.capacityBytes = 1ull << 40;
       },
       {"index-exceeds-area", "save-refused"}},
      {"index longer than its area",
       [](CacheBuilder& c) { c.indexAreaBytes = 300; },
       {"index-exceeds-area", "save-grows-area"}},
      // Stored, the index fits; as a save counts it (each name one unit longer), it takes a whole block.
      {"estimate beyond the area", [](CacheBuilder& c) { c.indexAreaBytes = 4095; }, {"save-grows-area"}},
      {"entry in the index area", [](CacheBuilder& c) { c.indexAreaBytes = 8192; }, {"entry-in-index-area"}},
      {"empty entry in the index area",
       [](CacheBuilder& c) {
         c.entries[0].firstBlock = 0;
         c.entries[0].byteLength = 0;
       },
       {"entry-in-index-area"}},
      {"extent in the index area",
       [](CacheBuilder& c) {
         c.extents[0] = {0, 1};
       },
       {"extent-in-index-area"}},
      {"entries overlapping", [](CacheBuilder& c) { c.entries[2].firstBlock = 103; }, {"entries-overlap"}},
      {"extent across an entry",
       [](CacheBuilder& c) {
         c.extents[1] = {99, 5};
       },
       {"extent-overlaps-entry"}},
      {"extents overlapping",
       [](CacheBuilder& c) {
         // Block 7 is the last of extent 0, which covers 5-7. One shared block is enough, just as
         // entry 2 above shares only block 103 with entry 1.
         c.extents[2] = {7, 1};
       },
       {"extents-overlap"}},
      {"entry beyond the capacity", [](CacheBuilder& c) { c.entries[3].firstBlock = 482; }, {"entry-beyond-capacity"}},
      {"entry at the top of the block numbers",
       [](CacheBuilder& c) {
         // This length takes 1048576 blocks, so the entry's end does not fit in 32 bits; wrapped,
         // it would come before the beginning. The extent in the next case goes past the same
         // limit.
         c.entries[3].firstBlock = 0xFFFFFFFF;
         c.entries[3].byteLength = 0xFFFFFFFF;
       },
       {"entry-beyond-capacity"}},
      {"extent beyond the capacity",
       [](CacheBuilder& c) {
         c.extents[2] = {0xFFFFFFF0, 0xFFFFFFFF};
       },
       {"extent-beyond-capacity"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CacheBuilder cache = SoundCache();
    c.change(cache);
    WriteBytes(dir / "cache.zcache", cache.Bytes());
    const ProgramResult result = RunInspect({"--check", "--json", dir / "cache.zcache"});
    EXPECT_EQ(result.exitStatus, c.kinds.empty() ? 0 : 1) << c.what;
    const json document = json::parse(result.output).at(0);
    std::vector<std::string> kinds;
    for (const json& finding : document["findings"]) kinds.push_back(finding["kind"]);
    EXPECT_EQ(kinds, c.kinds) << c.what;
  }

  // Just within the limits: the last block of the capacity, the first block after the area.
  CacheBuilder edges = SoundCache();
  edges.entries[3].firstBlock = 481;  // 31 blocks, ending with block 511 of 512
  edges.extents[0] = {1, 0};          // no blocks at all
  edges.entries[0].firstBlock = 4;    // beside extent 0 instead of across it
  // Covers blocks 1-3, right up to entry 0 at 4-6, and begins where the empty extent 0 stands.
  // Rows that only touch, and rows without blocks, must not count as overlapping.
  edges.extents[1] = {1, 3};
  const ProgramResult sound = RunInspect({"--check", Written(dir, "edges.zcache", edges)});
  EXPECT_NE(sound.output.find(Printed("\n  check: sound, nothing found\n")), std::string::npos) << sound.output;
  EXPECT_EQ(sound.exitStatus, 0);
}

// A cache file holds the entries' data after its index: each row must lie within the file. The sound
// sample's data ends with extent 2 (blocks 400-409), its entries' with entry 3 (data to byte 1,352,256).
TEST(InspectCli, CheckFindsRowsThatTheCacheFileCannotHold) {
  // Extents are reckoned in whole blocks and entries in bytes: extent 2 ends with block 409, at
  // byte 1679360, while entry 3 begins at byte 1228800 and ends 123456 bytes later, inside its
  // last block.
  constexpr std::uint64_t ExtentsEnd = 410 * 4096;
  constexpr std::uint64_t EntriesEnd = 300 * 4096 + 123456;
  // Extent 2 lies beyond every entry, so a file that ends with entry 3 would be too short for it
  // as well. Without it, the entry's end is the only limit tested.
  const auto withoutLastExtent = [](CacheBuilder& c) { c.extents.pop_back(); };
  struct Case {
    const char* what;
    std::function<void(CacheBuilder&)> change;
    std::uint64_t fileBytes;
    std::vector<std::string> kinds;
  };
  // The first four cases pair each limit with a file one byte shorter, so the exact length must
  // pass and the next one down must fail. The entry moved to block 0 is found twice because it
  // breaks two rules: its block belongs to the index area, and its bytes fall on the index itself.
  const std::vector<Case> cases = {
      {"every row within the file", [](CacheBuilder&) {}, ExtentsEnd, {}},
      {"extent cut short by a byte", [](CacheBuilder&) {}, ExtentsEnd - 1, {"extent-beyond-end-of-file"}},
      {"entry ending with the file, inside its last block", withoutLastExtent, EntriesEnd, {}},
      {"entry cut short by a byte", withoutLastExtent, EntriesEnd - 1, {"entry-beyond-end-of-file"}},
      {"entry whose data begins in the index",
       [](CacheBuilder& c) { c.entries[0].firstBlock = 0; },
       ExtentsEnd,
       {"entry-in-index-area", "entry-overlaps-index"}},
      // Past the capacity, but with no data for the file to hold.
      {"an empty entry and an empty extent past the end",
       [](CacheBuilder& c) {
         c.entries[1].byteLength = 0;
         c.entries[1].firstBlock = 0xFFFFFFFF;
         c.extents[0] = {0xFFFFFFFF, 0};
       },
       ExtentsEnd,
       {"entry-beyond-capacity", "extent-beyond-capacity"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CacheBuilder cache = SoundCache();
    c.change(cache);
    std::vector<std::uint8_t> bytes = cache.Bytes();
    bytes.resize(c.fileBytes, 0x5A);
    WriteBytes(dir / "cache.zcache", bytes);
    const ProgramResult result = RunInspect({"--check", "--json", dir / "cache.zcache"});
    EXPECT_EQ(result.exitStatus, c.kinds.empty() ? 0 : 1) << c.what;
    const json document = json::parse(result.output).at(0);
    EXPECT_EQ(document["dataChecks"]["apply"], true) << c.what;
    std::vector<std::string> kinds;
    for (const json& finding : document["findings"]) kinds.push_back(finding["kind"]);
    EXPECT_EQ(kinds, c.kinds) << c.what;
  }

  CacheBuilder cut = SoundCache();
  // One 8-byte extent fewer makes the index 380 bytes long, so a file of 1352255 bytes holds
  // 1351875 after it. The number 1352255 appears twice in the second message, once as the offset
  // of the entry's last byte and once as the file's length; the file's own last byte is at
  // 1352254.
  cut.extents.pop_back();
  std::vector<std::uint8_t> bytes = cut.Bytes();
  bytes.resize(EntriesEnd - 1);
  WriteBytes(dir / "cut.zcache", bytes);
  const ProgramResult text = RunInspect({"--check", dir / "cut.zcache"});
  EXPECT_TRUE(HasLine(text.output,
                      "  data: checked: the file holds 1351875 bytes after its index: every row was "
                      "checked against its end"))
      << text.output;
  EXPECT_TRUE(HasLine(text.output,
                      "    entry 3 (blocks 300-330) has its data at bytes 1228800-1352255, past the end "
                      "of the file at byte 1352255"))
      << text.output;

  // An extracted index holds no data, padded to a sector or not: nothing is checked against its end, and
  // the report says so.
  CacheBuilder padded = SoundCache();
  padded.padToSector = true;
  // Padding makes the file 512 bytes long, more than its 388-byte index, and it must still count
  // as an index alone rather than as a cache whose data is cut off.
  for (const CacheBuilder& index : {SoundCache(), padded}) {
    const ProgramResult result = RunInspect({"--check", Written(dir, "index.hdr", index)});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(HasLine(result.output,
                        "  data: not checked: the file holds its index alone (an extracted index "
                        "file), so the entries' data is not in it and was not checked"))
        << result.output;
  }
}

#ifndef _WIN32
// A cache read through a pipe has no length that the system tells: its rows are not checked against the
// file's end, and neither the check nor the page shows it sound.
TEST(InspectCli, CacheInAPipeIsNotShownSound) {
  std::vector<std::uint8_t> bytes = SoundCache().Bytes();
  bytes.resize(410 * 4096, 0x5A);  // to the end of the last extent: every row within the file
  TempDir dir;
  const fs::path file = dir / "cache.zcache";
  WriteBytes(file, bytes);
  // The same file passes when named by its path, so the failures below come from reading it
  // through the pipe.
  ASSERT_EQ(RunInspect({"--check", file}).exitStatus, 0);
  const std::string notMade =
      "the file's length is unknown (a pipe or a device), so no row was checked against the end of the file: the "
      "index is not shown sound";
  // The words after the script become $0, $1 and $2: sh, the cache and the program. `options` is
  // pasted into the script as shell text and split at spaces, so a path in it must contain none.
  // The pipeline exits with the status of its last command, which is the program under test.
  const auto throughAPipe = [&](const std::string& options) {
    return testing::RunProgram(
        {.executable = "/bin/sh",
         .arguments = {"sh", "-c", "cat \"$1\" | \"$2\" " + options + " /dev/stdin", "sh", file, testing::Inspect()}});
  };
  const ProgramResult check = throughAPipe("--check");
  EXPECT_EQ(check.exitStatus, 1);
  EXPECT_TRUE(HasLine(check.output, "    " + notMade)) << check.output;
  // The page is still written although the run exits with 1, and it must carry the same finding as
  // the error stream.
  const ProgramResult page = throughAPipe("--html " + (dir / "cache.html").string());
  EXPECT_EQ(page.exitStatus, 1);
  EXPECT_EQ(page.errors, "zentrel-inspect: /dev/stdin: " + notMade + "\n");
  const std::vector<std::uint8_t> written = ReadBytes(dir / "cache.html");
  EXPECT_NE(std::string(written.begin(), written.end()).find("\"file-length-unknown\""), std::string::npos);
}
#endif

TEST(InspectCli, CheckNamesTheRowsOfEachFinding) {
  CacheBuilder cache = SoundCache();
  cache.indexAreaBytes = 8192;        // blocks 0-1: entry 0 begins inside
  cache.entries[2].firstBlock = 101;  // within entry 1
  cache.entries[3].firstBlock = 101;  // within entry 1 too
  cache.extents[2] = {102, 1};        // within entries 1, 2 and 3
  TempDir dir;
  const fs::path file = Written(dir, "cache.zcache", cache);

  const ProgramResult text = RunInspect({"--check", file});
  EXPECT_EQ(text.exitStatus, 1);
  // Each row is reported once, even if it runs into several others, and in these cases the one
  // named is the one that reaches furthest. Entry 3 also covers block 101 of entry 2 but is paired
  // with entry 1, which runs to 103; extent 2 lies in entry 1 as well but is paired with entry 3,
  // which runs to 131.
  const std::string findings = Printed(
      "  check: 4 findings\n"
      "    entry 0 (blocks 1-3) lies in the index area (blocks 0-1)\n"
      "    entry 2 (block 101) overlaps entry 1 (blocks 100-103)\n"
      "    entry 3 (blocks 101-131) overlaps entry 1 (blocks 100-103)\n"
      "    extent 2 (block 102) overlaps entry 3 (blocks 101-131)\n");
  ASSERT_GE(text.output.size(), findings.size());
  EXPECT_EQ(text.output.substr(text.output.size() - findings.size()), findings);

  const json document = json::parse(RunInspect({"--check", "--json", file}).output).at(0);
  EXPECT_EQ(document["findings"][0]["entry"], 0);
  EXPECT_EQ(document["findings"][1]["entry"], 2);
  EXPECT_EQ(document["findings"][1]["otherEntry"], 1);
  EXPECT_EQ(document["findings"][3]["extent"], 2);
  EXPECT_EQ(document["findings"][3]["entry"], 3);
}

TEST(InspectCli, ExtractedIndexFileInspectsLikeACache) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SampleCache().Bytes());
  // The tool loads the cache and saves its index to a file of its own, so what is inspected here
  // has already gone through the changes that a check of the sample foretells.
  ASSERT_EQ(testing::RunTool({dir / "cache.zcache", dir / "index.hdr"}).exitStatus, 0);
  const json document = json::parse(RunInspect({"--json", "--entries", dir / "index.hdr"}).output).at(0);
  // Saved: the area grown to blocks 0-100, entry 0 inside it dropped, entry 1 cut to begin after it.
  EXPECT_EQ(document["header"]["indexAreaBytes"], 413696);
  EXPECT_EQ(document["header"]["saveCount"], 42);
  EXPECT_EQ(document["header"]["entryCount"], 3);
  EXPECT_EQ(document["entries"][0]["firstBlock"], 101);
  EXPECT_EQ(document["entries"][0]["name"], "photos/cat.jpg");
  EXPECT_EQ(document["figures"]["fileBytes"], 512);
  // Three entries of 32 bytes and two extents of 8 are left. A name takes a two-byte count and two
  // bytes for each unit, its NUL included: photos/cat.jpg takes 2 + 15 * 2 = 32, and the others 20
  // and 28. The total of 324 fits in one sector, hence the 512 bytes above.
  EXPECT_EQ(document["figures"]["indexBytes"], 132 + 3 * 32 + 2 * 8 + 32 + 20 + 28);
}

// --header accounts for each of the 132 header bytes once, the named fields with their values and the
// rest as they stand, and places the tables in the file back to back.
TEST(InspectCli, HeaderShowsEveryByteAndWhereTheTablesLie) {
  struct Case {
    const char* what;
    std::function<void(CacheBuilder&)> change;
    std::vector<std::string> tables;
  };
  const std::vector<std::string> all = {"header", "leadWords", "entries", "extents", "names", "trailWords"};
  const std::vector<Case> cases = {
      {"current", [](CacheBuilder&) {}, all},
      {"short header",
       [](CacheBuilder& c) {
         c.version = 0x10016;
         c.shortHeader = true;
       },
       all},
  };
  TempDir dir;
  for (const Case& c : cases) {
    CacheBuilder cache = SampleCache();
    c.change(cache);
    const fs::path file = Written(dir, "cache.zcache", cache);
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const json document = json::parse(RunInspect({"--header", "--json", file}).output).at(0);
    const json& layout = document["layout"];

    // `next` is where the spans so far end. Comparing it with each offset rules out gaps and
    // overlaps, and the 132 after the loop shows that nothing is missing at the end.
    std::size_t next = 0;
    for (const json& span : layout["header"]) {
      const std::size_t offset = span["offset"], width = span["width"];
      EXPECT_EQ(offset, next) << c.what;
      next = offset + width;
      std::string hex;
      for (std::size_t i = offset; i < offset + width; ++i) {
        constexpr char Digits[] = "0123456789abcdef";
        hex += {Digits[bytes[i] >> 4], Digits[bytes[i] & 0xF]};
      }
      EXPECT_EQ(span["hex"], hex) << c.what << " at " << offset;
      // With a short header the tables begin at 64, yet 132 bytes are still shown; those from 64
      // on belong to the tables as well and must be marked so. A span without the key counts as
      // not marked.
      EXPECT_EQ(span.value("tableBytes", false), cache.shortHeader && offset >= 64) << c.what << " at " << offset;
      if (span["field"].is_null()) continue;
      const std::string field = span["field"];
      EXPECT_EQ(span["value"], document["header"][field]) << c.what << ": " << field;
    }
    EXPECT_EQ(next, 132u) << c.what;

    std::vector<std::string> tables;
    std::uint64_t end = 0;
    for (const json& span : layout["tables"]) {
      tables.push_back(span["part"]);
      EXPECT_EQ(span["offset"], end) << c.what;
      // Every part must begin where the one before it ended, and the last must end with the index.
      // For a short header, the header part has to count as 64 bytes here, although 132 are shown
      // above, or the end would come out 68 too high.
      end = span["offset"].get<std::uint64_t>() + span["length"].get<std::uint64_t>();
    }
    EXPECT_EQ(tables, c.tables) << c.what;
    EXPECT_EQ(end, document["figures"]["indexBytes"]) << c.what;
  }

  const ProgramResult text = RunInspect({"--header", Sample()});
  // The names begin at 268, after 132 bytes of header, 28 of each entry's 32 and three extents of
  // 8. Their 104 bytes end at 372, and four more bytes for each of the 4 entries bring the index
  // to 388.
  for (const std::string line :
       {"    offset  width  field           value", "         0      4  version         65559 (0x10017)",
        "        28      8  -               bc bd be bf 80 81 82 83",
        "        36      4  flags           0 (0x00000000)",
        "       116     16  -               d4 d5 d6 d7 d8 d9 da db dc dd de df 20 21 22 23",
        "       268     104     4  names", "  the index ends at byte 388; the file holds 1924 bytes"}) {
    EXPECT_TRUE(HasLine(text.output, line)) << line << "\nin\n" << text.output;
  }
}

TEST(InspectCli, UsageHelpAndVersion) {
  const std::string usageLines =
      "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n"
      "       zentrel-inspect --csv[=exact]|--ndjson FILE...\n"
      "       zentrel-inspect --check --quiet FILE...\n"
      "       zentrel-inspect --diff [--json|--stat|--quiet] [--data] OLD NEW\n"
      "       zentrel-inspect --diff --plan [--json|--stat|--quiet] FILE\n"
      "       zentrel-inspect --diff [--plan] [--data] --html OUT.html|- OLD [NEW]\n"
      "       zentrel-inspect --tree [--depth N] [--json] FILE...\n"
      "       zentrel-inspect --html OUT.html|- FILE\n";
  const std::string usage = usageLines + "Try 'zentrel-inspect --help' for more.\n";
  const std::string alone =
      "zentrel-inspect: --csv and --ndjson each list the tables alone, without any other option\n";
  const std::string pageAlone =
      "zentrel-inspect: --html writes a page that holds every report, without any other option\n";
  const std::string pageOut =
      "zentrel-inspect: --html needs the page's file next: --html OUT.html, or --html - for standard output\n";
  const std::string treeAlone =
      "zentrel-inspect: --tree shows the folders alone, with no other option than --json and --depth\n";
  const std::string depthNeeded =
      "zentrel-inspect: --depth needs the depth of folders to show next: --depth N, 0 for the whole alone\n";
  struct Case {
    std::vector<fs::path> arguments;
    std::string errors;
  };
  // A command line that breaks several rules gets one complaint, and these cases fix which: --tree
  // with --html or --diff is answered by the rule for --tree, and --csv with --html by the rule
  // for --html. An option right after --html is not taken for the page's file, so `--html --json`
  // is missing one.
  for (const Case& c :
       {Case{{}, "zentrel-inspect: no file named: name a cache or an extracted index file\n" + usage},
        Case{{"--json", "--check"},
             "zentrel-inspect: no file named: name a cache or an extracted index file\n" + usage},
        Case{{"--bogus", Sample()}, "zentrel-inspect: unknown option --bogus\n" + usage},
        Case{{Sample(), "-j"}, "zentrel-inspect: unknown option -j\n" + usage},
        Case{{"--csv", "--ndjson", Sample()}, alone + usage},
        Case{{"--ndjson", Sample(), "--json"}, alone + usage},
        Case{{"--csv", "--check", Sample()}, alone + usage},
        Case{{"--html", "-", "--check", Sample()}, pageAlone + usage},
        Case{{"--csv", "--html", "page.html", Sample()}, pageAlone + usage},
        Case{{Sample(), "--html"}, pageOut + usage},
        Case{{"--html", "--json", Sample()}, pageOut + usage},
        Case{{"--html", "-", Sample(), Sample()},
             "zentrel-inspect: --html writes the page of one file, not of 2\n" + usage},
        Case{{"--diff", "--json", "--html", "-", Sample(), Sample()},
             "zentrel-inspect: --diff --html writes the page of the comparison alone, without --json, --stat or "
             "--quiet\n" +
                 usage},
        Case{{"--diff", "--html", "-", "--check", Sample(), Sample()},
             "zentrel-inspect: --diff takes no other option than --json, --data, --plan, --stat, --quiet and "
             "--html\n" +
                 usage},
        Case{{"--diff", "--html", "page.html", Sample()},
             "zentrel-inspect: --diff compares two files: name the old one and the new one\n" + usage},
        Case{{"--diff", Sample()},
             "zentrel-inspect: --diff compares two files: name the old one and the new one\n" + usage},
        Case{{"--diff", Sample(), Sample(), Sample()},
             "zentrel-inspect: --diff compares two files: name the old one and the new one\n" + usage},
        Case{{"--diff", "--plan", Sample(), Sample()},
             "zentrel-inspect: --diff --plan compares one file with what a save of it would write: name one file\n" +
                 usage},
        Case{{"--diff", "--check", Sample(), Sample()},
             "zentrel-inspect: --diff takes no other option than --json, --data, --plan, --stat, --quiet and --html\n" +
                 usage},
        Case{{"--diff", "--csv", Sample(), Sample()},
             "zentrel-inspect: --diff takes no other option than --json, --data, --plan, --stat, --quiet and --html\n" +
                 usage},
        Case{{"--data", Sample(), Sample()}, "zentrel-inspect: --data goes with --diff\n" + usage},
        Case{{"--tree", "--entries", Sample()}, treeAlone + usage},
        Case{{"--tree", "--diff", Sample(), Sample()}, treeAlone + usage},
        Case{{"--tree", "--html", "-", Sample()}, treeAlone + usage},
        Case{{"--depth", "2", Sample()}, "zentrel-inspect: --depth goes with --tree\n" + usage},
        Case{{"--tree", "--depth", "x", Sample()}, depthNeeded + usage},
        Case{{"--tree", "--depth=-1", Sample()}, depthNeeded + usage},
        Case{{"--tree", Sample(), "--depth"}, depthNeeded + usage},
        Case{{"--diff", "--plan", "--data", Sample()},
             "zentrel-inspect: --data compares the data of two caches; --diff --plan has one cache, and a save "
             "writes no data\n" +
                 usage}}) {
    // Status 2 tells wrong usage from a file that fails, and no report is printed even when a
    // readable file is named.
    const ProgramResult result = RunInspect(c.arguments);
    EXPECT_EQ(result.errors, Printed(c.errors));
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.exitStatus, 2);
  }

  const ProgramResult help = RunInspect({"--help"});
  EXPECT_EQ(help.output.rfind(Printed(usageLines), 0), 0u);
  EXPECT_NE(help.output.find("--check"), std::string::npos);
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_EQ(RunInspect({"-h"}).output, help.output);

  // --version takes precedence over a file on the same command line, which then gets no report.
  const ProgramResult version = RunInspect({"--version", Sample()});
  EXPECT_EQ(version.output, Printed("zentrel-inspect " ZENTREL_VERSION "\n"));
  EXPECT_EQ(version.exitStatus, 0);
}

TEST(InspectCli, AnyNameCanBeAFile) {
  TempDir dir;
  WriteBytes(dir / "--json", SoundCache().Bytes());
  WriteBytes(dir / "-", SoundCache().Bytes());
  // "-" alone is standard input: the file of that name is ./-.
  const ProgramResult result = RunInspect({"--", "--json", "./-"}, dir.path());
  EXPECT_TRUE(result.output.starts_with("--json: ") && result.output.find(Printed("\n./-: ")) != std::string::npos)
      << result.output;
  EXPECT_EQ(result.exitStatus, 0) << result.errors;

#ifndef _WIN32
  // A POSIX name is bytes: those that are not UTF-8 are shown as \xHH, so the output stays UTF-8.
  WriteBytes(dir / "caf\xE9-\xFF.zcache", SoundCache().Bytes());
  const std::string shown = (dir / "caf\\xE9-\\xFF.zcache").string();
  EXPECT_EQ(json::parse(RunInspect({"--json", dir / "caf\xE9-\xFF.zcache"}).output).at(0)["file"], shown);
  EXPECT_EQ(RunInspect({dir / "caf\xE9-\xFF.zcache"}).output.rfind(shown + ": ", 0), 0u);
#else
  // A Windows name is UTF-16 units that need not pair their surrogates: one that stands alone is shown as
  // \uHHHH, so the output stays UTF-8; a pair is the character it encodes.
  const ProgramResult lone = RunInspect({"--json", L"lead \xD83D alone \xD83D\xDE00"}, dir.path());
  EXPECT_EQ(json::parse(lone.output).at(0)["file"], "lead \\uD83D alone \U0001F600");
  EXPECT_EQ(lone.errors, Printed("zentrel-inspect: lead \\uD83D alone \U0001F600: " +
                                 CannotOpenTheFile(dir / L"lead \xD83D alone \xD83D\xDE00") + "\n"));
  EXPECT_EQ(lone.exitStatus, 1);
#endif
}

#ifdef _WIN32
// The runtime splits the command line by the standard rules and expands no wildcards.
TEST(InspectCli, ArgumentsAreSplitButNotExpanded) {
  TempDir dir;
  WriteBytes(dir / "cache.zcache", SoundCache().Bytes());
  const fs::path spaced = Written(dir, "two words.zcache", SoundCache());
  // Both patterns would match a file that exists, so expanding them would turn the two errors into
  // reports. They reach the program as typed and cannot be opened, while the path with a space
  // arrives as one argument and is reported once.
  const ProgramResult result = RunInspect({dir / "*.zcache", dir / "cach?.zcache", spaced});
  EXPECT_EQ(result.errors,
            Printed("zentrel-inspect: " + Shown(dir / "*.zcache") + ": " + CannotOpenTheFile(dir / "*.zcache") + "\n" +
                    "zentrel-inspect: " + Shown(dir / "cach?.zcache") + ": " + CannotOpenTheFile(dir / "cach?.zcache") +
                    "\n"));
  EXPECT_EQ(LinesStartingWith(result.output, Shown(spaced)).size(), 1u) << result.output;
  EXPECT_EQ(result.exitStatus, 1);
}
#endif

}  // namespace
}  // namespace zentrel
