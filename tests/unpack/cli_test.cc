#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "tests/support/unpack_under_test.h"
#include "zentrel/version.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BuilderEntry;
using testing::CacheBuilder;
using testing::CannotOpenTheFile;
using testing::Entry;
using testing::Printed;
using testing::ProgramResult;
using testing::ReadBytes;
using testing::RunUnpack;
using testing::Shown;
using testing::TempDir;
using testing::WriteBytes;

// A small cache with real data behind its entries: 512-byte blocks, the index in the first two, entries
// that span several blocks, end inside a block, take none, and lie out of index order.
CacheBuilder DataCache(std::vector<BuilderEntry> entries = {}) {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  cache.entries = entries.empty()
                      ? std::vector<BuilderEntry>{Entry(u"readme.txt", 40, 1000), Entry(u"photos/cat.jpg", 8, 5000),
                                                  Entry(u"photos/empty", 30, 0), Entry(u"notes.md", 20, 512),
                                                  Entry(u"m\u00fcsic/\u6771\u4eac.ogg", 50, 70000)}
                      : std::move(entries);
  return cache;
}

// The bytes that entry `row` of the built file holds.
std::vector<std::uint8_t> DataOf(const std::vector<std::uint8_t>& file, const CacheBuilder& cache, std::size_t row) {
  const std::size_t start = std::size_t{cache.entries[row].firstBlock} * cache.blockSize;
  return {file.begin() + static_cast<std::ptrdiff_t>(start),
          file.begin() + static_cast<std::ptrdiff_t>(start + cache.entries[row].byteLength)};
}

fs::path Written(const TempDir& dir, const fs::path& name, const CacheBuilder& cache) {
  WriteBytes(dir / name, cache.Bytes());
  return dir / name;
}

// Every file below `root` (links included, not followed), as paths relative to it with '/' separators.
std::set<std::string> FilesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_directory() || it->is_symlink()) {
      const std::u8string relative = it->path().lexically_relative(root).generic_u8string();
      files.insert(std::string(relative.begin(), relative.end()));
    }
  }
  return files;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(UnpackCli, ExtractsEveryEntryByteForByte) {
  TempDir dir;
  const CacheBuilder cache = DataCache();
  const fs::path input = Written(dir, "fixture.zcache", cache);
  const std::vector<std::uint8_t> file = ReadBytes(input);

  // By default into a new folder in the current directory, named after the cache.
  const ProgramResult result = RunUnpack({input}, dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, Printed("written: 5 of 5 entries (76512 bytes) into fixture\n"));
  const fs::path out = dir / "fixture";
  EXPECT_EQ(FilesBelow(out), (std::set<std::string>{"readme.txt", "photos/cat.jpg", "photos/empty", "notes.md",
                                                    "m\xC3\xBCsic/\xE6\x9D\xB1\xE4\xBA\xAC.ogg"}));
  const fs::path paths[] = {out / "readme.txt", out / "photos" / "cat.jpg", out / "photos" / "empty", out / "notes.md",
                            out / fs::path(u8"m\u00fcsic") / fs::path(u8"\u6771\u4eac.ogg")};
  for (std::size_t row = 0; row < cache.entries.size(); ++row) {
    EXPECT_EQ(ReadBytes(paths[row]), DataOf(file, cache, row)) << row;
  }
  EXPECT_EQ(fs::file_size(out / "photos" / "empty"), 0u);
  EXPECT_EQ(ReadBytes(input), file);  // the cache is only read
}

TEST(UnpackCli, HostileNamesAreWrittenInsideTheFolderOnly) {
  TempDir dir;
  const std::u16string hostile[] = {
      u"../escaped.txt",
      u"../../escaped2.txt",
      u"/etc/absolute.txt",
      u"C:\\Windows\\drive.txt",
      u"\\\\server\\share\\unc.txt",
      u"\\\\?\\C:\\long.txt",
      u"a/../../../up.txt",
      u"stream.txt:hidden",
      u"CON",
      u"nul.txt",
      u"Com1.log",
      u"ctrl\x01\x1b[2J.txt",
      u"dots...",
      u"spaces   ",
      u"dup.txt",
      u"dup.txt",
      u"Case.txt",
      u"CASE.txt",
      u"..",
      u"dir\\sub\\back.txt",
  };
  std::vector<BuilderEntry> entries;
  for (std::size_t i = 0; i < std::size(hostile); ++i) {
    entries.push_back(Entry(hostile[i], static_cast<std::uint32_t>(10 + i), static_cast<std::uint32_t>(100 + i)));
  }
  const CacheBuilder cache = DataCache(entries);
  fs::create_directories(dir / "deep" / "er");
  const fs::path input = Written(dir, "hostile.zcache", cache);
  const fs::path out = dir / "deep" / "er" / "out";

  const ProgramResult result = RunUnpack({"-d", out, "--json", input});
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  // Nothing beside the cache and the folder tree that leads to the output.
  EXPECT_EQ(FilesBelow(dir.path()).size(), std::size(hostile) + 1);
  std::set<std::string> expected = {"escaped.txt",
                                    "escaped2.txt",
                                    "etc/absolute.txt",
                                    "Windows/drive.txt",
                                    "server/share/unc.txt",
                                    "long.txt",
                                    "a/up.txt",
                                    "stream.txt_hidden",
                                    "_CON",
                                    "_nul.txt",
                                    "_Com1.log",
                                    "ctrl__[2J.txt",
                                    "dots",
                                    "spaces",
                                    "dup.txt",
                                    "dup (2).txt",
                                    "Case.txt",
                                    "_",
                                    "dir/sub/back.txt"};
#ifdef _WIN32
  expected.insert("CASE (2).txt");  // names that differ only in case are one name on Windows
#else
  expected.insert("CASE.txt");
#endif
  EXPECT_EQ(FilesBelow(out), expected);

  const json manifest = json::parse(result.output);
  ASSERT_EQ(manifest["entries"].size(), std::size(hostile));
  const std::vector<std::uint8_t> file = ReadBytes(input);
  for (std::size_t row = 0; row < std::size(hostile); ++row) {
    const json& entry = manifest["entries"][row];
    EXPECT_EQ(entry["status"], "written") << row;
    EXPECT_EQ(ReadBytes(fs::u8path(entry["written"].get<std::string>())), DataOf(file, cache, row)) << row;
  }
  EXPECT_EQ(manifest["entries"][0]["path"], "escaped.txt");
  EXPECT_TRUE(manifest["entries"][0]["renamed"]);
  EXPECT_EQ(manifest["entries"][15]["path"], "dup (2).txt");
  EXPECT_TRUE(manifest["entries"][15]["renamed"]);
  EXPECT_FALSE(manifest["entries"][14]["renamed"]);

  // The text report names each entry that went under another name.
  TempDir again;
  const ProgramResult text = RunUnpack({"-d", again / "out", input});
  EXPECT_TRUE(Contains(text.output, Printed("entry 0 \"../escaped.txt\" written as \"escaped.txt\"\n")));
  EXPECT_TRUE(Contains(text.output, Printed("entry 11 \"ctrl\\x01\\x1B[2J.txt\" written as \"ctrl__[2J.txt\"\n")));
  EXPECT_FALSE(Contains(text.output, "entry 14 "));
}

// Names that differ only in case are one name where the system folds case (Windows), whatever the
// script: the later entry of each pair takes a suffix rather than finding the earlier one's file. Elsewhere
// each keeps its own name.
TEST(UnpackCli, NamesAlikeButForCaseEachGetAFile) {
  struct Pair {
    std::u16string first, second;
    std::string firstFile, secondFile, secondOnWindows;
  };
  const Pair pairs[] = {
      {u"\u0100x", u"\u0101x", "\xC4\x80x", "\xC4\x81x", "\xC4\x81x (2)"},
      {u"\uFF21.txt", u"\uFF41.txt", "\xEF\xBC\xA1.txt", "\xEF\xBD\x81.txt", "\xEF\xBD\x81 (2).txt"},
      {u"\u0531\u0532", u"\u0561\u0562", "\xD4\xB1\xD4\xB2", "\xD5\xA1\xD5\xA2", "\xD5\xA1\xD5\xA2 (2)"},
      {u"\u0393/a", u"\u03B3/b", "\xCE\x93/a", "\xCE\xB3/b", "\xCE\x93/b"},  // one folder, spelt as first met
  };
  std::vector<BuilderEntry> entries;
  std::set<std::string> expected;
  for (const Pair& pair : pairs) {
    entries.push_back(Entry(pair.first, static_cast<std::uint32_t>(10 + entries.size()), 10));
    entries.push_back(Entry(pair.second, static_cast<std::uint32_t>(10 + entries.size()), 20));
    expected.insert(pair.firstFile);
#ifdef _WIN32
    expected.insert(pair.secondOnWindows);
#else
    expected.insert(pair.secondFile);
#endif
  }
  TempDir dir;
  const CacheBuilder cache = DataCache(entries);
  const fs::path input = Written(dir, "pairs.zcache", cache);
  for (const char* option : {"-n", "-o"}) {  // neither keeps an entry out nor replaces another's file
    const ProgramResult result = RunUnpack({option, "-d", dir / option, input});
    EXPECT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(FilesBelow(dir / option), expected);
    for (std::size_t row = 0; row < entries.size(); row += 2) {
      const fs::path first = dir / option / fs::u8path(pairs[row / 2].firstFile);
      EXPECT_EQ(ReadBytes(first), DataOf(ReadBytes(input), cache, row)) << row;
    }
  }
}

TEST(UnpackCli, EntriesThatCannotBeRecoveredAreSkippedAndTheRestWritten) {
  TempDir dir;
  CacheBuilder cache = DataCache({Entry(u"first", 8, 600), Entry(u"", 10, 10), Entry(u"past-end", 60, 2000),
                                  Entry(u"far-beyond", 0xFFFFFFFF, 0xFFFFFFFF), Entry(u"last", 20, 100),
                                  Entry(u"empty-beyond", 0xFFFFFFFF, 0)});
  cache.truncateTo = 60 * 512 + 1000;  // "past-end" loses its last 1000 bytes
  const fs::path input = Written(dir, "cut.zcache", cache);
  const std::vector<std::uint8_t> file = ReadBytes(input);

  const ProgramResult result = RunUnpack({"-d", dir / "out", input});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            Printed("zentrel-unpack: entry 2 \"past-end\": skipped: its data runs past the end of the file\n"
                    "zentrel-unpack: entry 3 \"far-beyond\": skipped: its data runs past the end of the file\n"));
  EXPECT_EQ(result.output, Printed("entry 1 \"\" written as \"#1\"\nwritten: 4 of 6 entries (710 bytes) into " +
                                   Shown(dir / "out") + "; 2 skipped\n"));
  // The entry without a name is had under its row, "#1", the pattern that selects it.
  EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"first", "#1", "last", "empty-beyond"}));
  EXPECT_EQ(ReadBytes(dir / "out" / "#1"), DataOf(file, cache, 1));
  EXPECT_EQ(fs::file_size(dir / "out" / "empty-beyond"), 0u);
  EXPECT_EQ(ReadBytes(dir / "out" / "first"), DataOf(file, cache, 0));

  // -t finds the same, and writes nothing.
  const ProgramResult test = RunUnpack({"-t", "-d", dir / "test-out", input});
  EXPECT_EQ(test.exitStatus, 1);
  EXPECT_EQ(test.errors, result.errors);
  EXPECT_EQ(test.output, Printed("tested: 4 of 6 entries (710 bytes); 2 skipped\n"));
  EXPECT_FALSE(fs::exists(dir / "test-out"));

  // A cache of which nothing can be recovered leaves no folder behind.
  CacheBuilder nothing = DataCache({Entry(u"cut", 8, 10000), Entry(u"gone", 1000, 10)});
  nothing.truncateTo = 8 * 512 + 10;
  const ProgramResult none = RunUnpack({"-d", dir / "none", Written(dir, "nothing.zcache", nothing)});
  EXPECT_EQ(none.exitStatus, 1);
  EXPECT_EQ(none.output, Printed("written: 0 of 2 entries (0 bytes) into " + Shown(dir / "none") + "; 2 skipped\n"));
  EXPECT_FALSE(fs::exists(dir / "none"));
}

// --partial keeps what a cut entry has before the end of the file, in every mode, and says so in each
// report; an entry that begins past the end has nothing to keep and is still skipped, and the status
// still says that the run was not whole.
TEST(UnpackCli, PartialKeepsTheBytesACutEntryHas) {
  TempDir dir;
  CacheBuilder cache = DataCache({Entry(u"first", 8, 600), Entry(u"past-end", 60, 2000),
                                  Entry(u"far-beyond", 0xFFFFFFFF, 0xFFFFFFFF), Entry(u"last", 20, 100)});
  cache.truncateTo = 60 * 512 + 1000;  // "past-end" keeps its first 1000 bytes
  const fs::path input = Written(dir, "cut.zcache", cache);
  const std::vector<std::uint8_t> file = ReadBytes(input);
  const std::vector<std::uint8_t> kept(file.begin() + 60 * 512, file.end());
  const std::string messages = Printed(
      "zentrel-unpack: entry 1 \"past-end\": partial: 1000 of 2000 bytes; the rest lies past the end of the "
      "file\n"
      "zentrel-unpack: entry 2 \"far-beyond\": skipped: its data runs past the end of the file\n");

  const ProgramResult result = RunUnpack({"--partial", "-d", dir / "out", input});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors, messages);
  EXPECT_EQ(result.output, Printed("written: 2 of 4 entries (700 bytes) into " + Shown(dir / "out") +
                                   "; 1 partial: 1000 of 2000 bytes; 1 skipped\n"));
  EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"first", "past-end", "last"}));
  EXPECT_EQ(ReadBytes(dir / "out" / "past-end"), kept);

  // -o replaces an earlier file with what there is, as with a whole entry.
  WriteBytes(dir / "out" / "past-end", std::vector<std::uint8_t>(5000, 'x'));
  EXPECT_EQ(RunUnpack({"--partial", "-o", "-q", "-d", dir / "out", input}).errors, messages);
  EXPECT_EQ(ReadBytes(dir / "out" / "past-end"), kept);

  const ProgramResult test = RunUnpack({"--partial", "-t", input});
  EXPECT_EQ(test.exitStatus, 1);
  EXPECT_EQ(test.errors, messages);
  EXPECT_EQ(test.output, Printed("tested: 2 of 4 entries (700 bytes); 1 partial: 1000 of 2000 bytes; 1 skipped\n"));

  const ProgramResult data = RunUnpack({"--partial", "-p", input, "past-end"});
  EXPECT_EQ(data.exitStatus, 1);
  EXPECT_EQ(data.output, std::string(kept.begin(), kept.end()));

  const ProgramResult list = RunUnpack({"--partial", "-l", input, "past-end"});
  EXPECT_EQ(list.exitStatus, 0);  // the listing is whole: the row says what its file would hold
  EXPECT_TRUE(Contains(list.output,
                       Printed("\"past-end\"  partial: 1000 of 2000 bytes; the rest lies past the end of the file\n")))
      << list.output;

  const ProgramResult manifest = RunUnpack({"--partial", "--json", "-d", dir / "json", input});
  EXPECT_EQ(manifest.exitStatus, 1);
  const json document = json::parse(manifest.output);
  const json& entry = document["entries"][1];
  EXPECT_EQ(entry["status"], "partial");
  EXPECT_EQ(entry["byteLength"], 2000);
  EXPECT_EQ(entry["reason"], "1000 of 2000 bytes; the rest lies past the end of the file");
  EXPECT_EQ(ReadBytes(fs::u8path(entry["written"].get<std::string>())), kept);
  EXPECT_EQ(document["counts"]["partial"], 1);
  EXPECT_EQ(document["counts"]["skipped"], 1);
  EXPECT_EQ(document["entries"][2]["status"], "skipped");

  // Without it, a cut entry is skipped as before (EntriesThatCannotBeRecoveredAreSkippedAndTheRestWritten).
  EXPECT_EQ(RunUnpack({"-d", dir / "plain", input}).output,
            Printed("written: 2 of 4 entries (700 bytes) into " + Shown(dir / "plain") + "; 2 skipped\n"));
}

TEST(UnpackCli, ListsAndTestsWithoutWriting) {
  TempDir dir;
  const fs::path input = Written(dir, "fixture.zcache",
                                 DataCache({Entry(u"readme.txt", 40, 1000), Entry(u"../up", 8, 5000), Entry(u"", 9, 1),
                                            Entry(u"m\u00fcsic/\u6771\u4eac.ogg", 50, 70000)}));
  const ProgramResult list = RunUnpack({"-l", input}, dir.path());
  EXPECT_EQ(list.output, Printed("index  first block  length  name\n"
                                 "    0           40    1000  \"readme.txt\"\n"
                                 "    1            8    5000  \"../up\"  as \"up\"\n"
                                 "    2            9       1  \"\"  as \"#2\"\n"
                                 "    3           50   70000  \"müsic/東京.ogg\"\n"
                                 "4 entries, 76001 bytes\n"));
  EXPECT_EQ(list.errors, "");
  EXPECT_EQ(list.exitStatus, 0);  // every row listed, the one that cannot be recovered with its reason

  const ProgramResult test = RunUnpack({"-t", input, "#0", "*.ogg"}, dir.path());
  EXPECT_EQ(test.output, Printed("tested: 2 of 2 entries (71000 bytes)\n"));
  EXPECT_EQ(test.exitStatus, 0) << test.errors;
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"fixture.zcache"}));
}

// A listing plans its entries a block of rows at a time: a path claimed in one block is still taken in
// the next, and the columns fit the widest row of all, wherever it lies.
TEST(UnpackCli, ListingOfManyBlocksOfRowsClaimsPathsAcrossThem) {
  TempDir dir;
  constexpr std::size_t Rows = 70'000;  // more than one block of rows
  CacheBuilder cache;
  cache.indexAreaBytes = 4u << 20;
  cache.entries.assign(Rows, Entry(u"same", 0, 0));
  cache.entries.back().byteLength = 9'000'000;  // past the end of the file, and the widest length
  const fs::path input = Written(dir, "many.zcache", cache);

  const ProgramResult list = RunUnpack({"-l", input}, dir.path());
  EXPECT_EQ(list.exitStatus, 0) << list.errors;  // every row listed, the last with why it cannot be recovered
  const std::string& text = list.output;
  EXPECT_TRUE(
      text.starts_with(Printed("index  first block   length  name\n"
                               "    0            0        0  \"same\"\n"
                               "    1            0        0  \"same\"  as \"same (2)\"\n")));
  EXPECT_TRUE(Contains(text, Printed("\n65536            0        0  \"same\"  as \"same (65537)\"\n")));
  EXPECT_TRUE(
      text.ends_with(Printed("\n69999            0  9000000  \"same\"  skipped: its data runs past the end of "
                             "the file\n70000 entries, 9000000 bytes\n")));

  const ProgramResult manifest = RunUnpack({"-l", "--json", input}, dir.path());
  EXPECT_EQ(manifest.exitStatus, 0) << manifest.errors;
  const json document = json::parse(manifest.output);
  ASSERT_EQ(document["entries"].size(), Rows);
  EXPECT_EQ(document["entries"][65536]["path"], "same (65537)");
  EXPECT_EQ(document["counts"]["listed"], Rows - 1);
  EXPECT_EQ(document["counts"]["skipped"], 1);
}

TEST(UnpackCli, PatternsSelectEntries) {
  TempDir dir;
  const fs::path input = Written(dir, "fixture.zcache", DataCache());
  const ProgramResult result = RunUnpack({"-d", dir / "out", input, "photos/*", "#0", "*.zip"});
  EXPECT_EQ(result.exitStatus, 1);  // a pattern matched nothing
  EXPECT_EQ(result.errors, Printed("zentrel-unpack: no entry matches *.zip\n"));
  EXPECT_EQ(FilesBelow(dir / "out"), (std::set<std::string>{"readme.txt", "photos/cat.jpg", "photos/empty"}));
}

TEST(UnpackCli, ExistingFilesAreLeftAloneKeptOrOverwritten) {
  const CacheBuilder cache = DataCache();
  struct Case {
    std::vector<fs::path> options;
    int exitStatus;
    bool replaced;
    std::string error;
  };
  for (const Case& c : {Case{{},
                             1,
                             false,
                             "zentrel-unpack: entry 3 \"notes.md\": left alone: a file of that name exists "
                             "(-o overwrites, -n keeps quietly)\n"},
                        Case{{"-n"}, 0, false, ""}, Case{{"-o"}, 0, true, ""}}) {
    TempDir dir;
    const fs::path input = Written(dir, "fixture.zcache", cache);
    fs::create_directory(dir / "out");
    WriteBytes(dir / "out" / "notes.md", {'o', 'l', 'd'});
    std::vector<fs::path> arguments = c.options;
    for (const fs::path& argument : {fs::path("-d"), dir / "out", input}) arguments.push_back(argument);
    const ProgramResult result = RunUnpack(arguments);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.errors;
    EXPECT_EQ(result.errors, Printed(c.error));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    EXPECT_EQ(ReadBytes(dir / "out" / "notes.md"), c.replaced ? DataOf(ReadBytes(input), cache, 3) : old);
    EXPECT_EQ(ReadBytes(dir / "out" / "readme.txt"), DataOf(ReadBytes(input), cache, 0));
  }
}

TEST(UnpackCli, NeverOverwritesTheCacheItself) {
  TempDir dir;
  const fs::path input = Written(dir, "victim", DataCache({Entry(u"victim", 8, 100), Entry(u"other", 9, 100)}));
  const std::vector<std::uint8_t> before = ReadBytes(input);
  const ProgramResult result = RunUnpack({"-o", "-d", dir.path(), input});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            Printed("zentrel-unpack: entry 0 \"victim\": failed: that file is the cache itself, which is "
                    "never overwritten\n"));
  EXPECT_EQ(ReadBytes(input), before);
  EXPECT_TRUE(fs::exists(dir / "other"));
}

TEST(UnpackCli, ManifestDescribesEveryEntry) {
  TempDir dir;
  CacheBuilder cache = DataCache({Entry(u"readme.txt", 40, 1000), Entry(u"../up", 8, 5000), Entry(u"", 9, 1)});
  const fs::path input = Written(dir, "fixture.zcache", cache);
  const ProgramResult result = RunUnpack({"--json", input}, dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  const json manifest = json::parse(result.output);
  EXPECT_EQ(manifest["cache"], Shown(input));
  EXPECT_EQ(manifest["mode"], "extract");
  EXPECT_EQ(manifest["directory"], "fixture");
  EXPECT_EQ(manifest["counts"]["written"], 3);
  EXPECT_EQ(manifest["counts"]["skipped"], 0);
  EXPECT_EQ(manifest["unmatchedPatterns"], json::array());
  const json& entries = manifest["entries"];
  ASSERT_EQ(entries.size(), 3u);
  json first = json::parse(R"({"rowIndex": 0, "name": "readme.txt", "firstBlock": 40, "byteLength": 1000,
      "path": "readme.txt", "written": null, "renamed": false, "status": "written"})");
  first["written"] = Shown(fs::path("fixture") / "readme.txt");
  EXPECT_EQ(entries[0], first);
  EXPECT_EQ(entries[1]["path"], "up");
  EXPECT_TRUE(entries[1]["renamed"]);
  EXPECT_EQ(entries[2]["status"], "written");
  EXPECT_EQ(entries[2]["path"], "#2");  // a name with nothing in it goes by its row
  EXPECT_TRUE(entries[2]["renamed"]);
  EXPECT_EQ(ReadBytes(dir / fs::path(entries[1]["written"].get<std::string>())), DataOf(ReadBytes(input), cache, 1));
}

// An entry that cannot be written is named in its message by the start and the end of its name; the
// listing and the manifest, which are there to carry names, keep it whole.
TEST(UnpackCli, LongNamesAreShortenedInMessagesOnly) {
  TempDir dir;
  const std::u16string name = u"blocked/" + std::u16string(200, u'x');
  const std::string whole = "blocked/" + std::string(200, 'x');
  const fs::path input = Written(dir, "long.zcache", DataCache({Entry(name, 300, 10)}));
  fs::create_directory(dir / "out");
  WriteBytes(dir / "out" / "blocked", {'f', 'i', 'l', 'e'});  // a file where the entry needs a folder
  const ProgramResult result = RunUnpack({"--json", "-d", dir / "out", input});
  EXPECT_EQ(result.exitStatus, 1);
  std::string message = "zentrel-unpack: entry 0 \"";
  message += whole.substr(0, 40) + "\"...\"" + std::string(40, 'x');
  message += "\" (208 characters): failed: a file stands where a folder on its path would be\n";
  EXPECT_EQ(result.errors, Printed(message));
  EXPECT_EQ(json::parse(result.output)["entries"][0]["name"], whole);
  const ProgramResult list = RunUnpack({"-l", input});
  EXPECT_TRUE(Contains(list.output, "  \"" + whole + "\"")) << list.output;
}

// A name longer than any path the system takes fails its entry, and nothing is written anywhere else:
// a system that counted such a path short would reach a file beside the folder (Wine does). Neither are
// the folders it made for them left behind, empty: DIR itself and the folders on an entry's path.
TEST(UnpackCli, NameLongerThanAnyPathWritesNothing) {
  TempDir dir;
  const fs::path input = Written(dir, "long.zcache",
                                 DataCache({Entry(std::u16string(65533, u'x'), 300, 10),
                                            Entry(u"deep/er/" + std::u16string(300, u'y'), 301, 10)}));
  fs::create_directory(dir / "there");
  for (const fs::path& out : {dir / "out", dir / "there"}) {
    const ProgramResult result = RunUnpack({"-d", out, input});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_TRUE(Contains(result.errors, Printed(" (65533 characters): failed: its file cannot be created\n")))
        << result.errors.substr(0, 300);
    EXPECT_TRUE(Contains(result.errors, Printed(" (308 characters): failed: its file cannot be created\n")))
        << result.errors.substr(0, 300);
    EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"long.zcache"}));
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_TRUE(fs::is_empty(dir / "there"));  // a folder that was there before stays
}

TEST(UnpackCli, UsageHelpAndCachesThatCannotBeRead) {
  TempDir dir;
  WriteBytes(dir / "empty.zcache", {});
  struct Case {
    std::vector<fs::path> arguments;
    int exitStatus;
    std::string errorStart;
  };
  for (const Case& c :
       {Case{{},
             2,
             "zentrel-unpack: no cache file named: CACHE comes first, then the patterns of the entries to take\nUsage: "
             "zentrel-unpack "},
        Case{{"-l", "-t", "x"}, 2, "zentrel-unpack: -l and -t exclude each other\n"},
        Case{{dir / "missing.zcache"},
             1,
             "zentrel-unpack: " + Shown(dir / "missing.zcache") + ": " + CannotOpenTheFile(dir / "missing.zcache") +
                 "\n"},
        // What zentrel-inspect says of a cache that does not load, word for word.
        Case{{dir / "empty.zcache"},
             1,
             "zentrel-unpack: " + Shown(dir / "empty.zcache") + ": cannot load the index: the file is empty\n"}}) {
    const ProgramResult result = RunUnpack(c.arguments, dir.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.errors.substr(0, Printed(c.errorStart).size()), Printed(c.errorStart));
    EXPECT_EQ(result.output, "");
  }
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"empty.zcache"}));
  const ProgramResult help = RunUnpack({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.output.starts_with(Printed(
      "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n] [-q] [-x PATTERN]... [--partial] [--json] CACHE")));
  EXPECT_EQ(RunUnpack({"--version"}).output, Printed("zentrel-unpack " ZENTREL_VERSION "\n"));
}

// Command lines as people type them, each with what it writes: grouped letters, values attached or
// next, long forms, -q, -x, -p, a cache named like an option after "--", and names the system takes whatever
// their units (bytes that are not UTF-8 on POSIX, a surrogate that stands alone on Windows).
TEST(UnpackCli, CommandLinesAsPeopleTypeThem) {
  const CacheBuilder cache = DataCache();
  const std::set<std::string> all = {"readme.txt", "photos/cat.jpg", "photos/empty", "notes.md",
                                     "m\xC3\xBCsic/\xE6\x9D\xB1\xE4\xBA\xAC.ogg"};
#ifdef _WIN32
  const fs::path odd = std::wstring(L"out \xD83D alone");
  const std::string oddShown = "out \\uD83D alone";
#else
  const fs::path odd = std::string("out caf\xE9 \xFF");
  const std::string oddShown = "out caf\\xE9 \\xFF";
#endif
  const fs::path attachedOdd = fs::path("-x").native() + odd.native();
  struct Case {
    std::vector<fs::path> arguments;  // run in a folder that holds the cache as c.zcache, and as -x
    int status;
    std::string output;  // all of standard output, as printed
    fs::path folder;     // where the entries go; empty when none is made
    std::set<std::string> files;
    std::string errors;
  };
  const std::string written = "written: 5 of 5 entries (76512 bytes) into ";
  const std::string listing = "index  first block  length  name\n";
  const std::vector<Case> cases = {
      {{"-dout", "c.zcache"}, 0, written + "out\n", "out", all},
      {{"c.zcache", "-d", "out"}, 0, written + "out\n", "out", all},
      {{"--directory=out", "c.zcache"}, 0, written + "out\n", "out", all},
      {{"--directory", "out", "c.zcache"}, 0, written + "out\n", "out", all},
      {{"-qd", "out", "c.zcache"}, 0, "", "out", all},
      {{"--quiet", "-o", "--directory=out", "c.zcache"}, 0, "", "out", all},
      {{"-d", "out", "-x", "photos/*", "--exclude=*.ogg", "c.zcache"},
       0,
       "written: 2 of 2 entries (1512 bytes) into out\n",
       "out",
       {"readme.txt", "notes.md"}},
      {{"-dout", "-x#0", "c.zcache", "*.md", "#0"},
       0,
       "written: 1 of 1 entry (512 bytes) into out\n",
       "out",
       {"notes.md"}},
      {{"-tq", "c.zcache"}, 0, "", "", {}},
      {{"--test", "c.zcache"}, 0, "tested: 5 of 5 entries (76512 bytes)\n", "", {}},
      {{"-lq", "c.zcache", "notes.md"},
       0,
       listing + "    3           20     512  \"notes.md\"\n1 entry, 512 bytes\n",
       "",
       {}},
      {{"-ldout", "c.zcache", "notes.md"},
       0,
       listing + "    3           20     512  \"notes.md\"\n1 entry, 512 bytes\n",
       "",
       {}},
      {{"--list", "--", "-x", "notes.md"},
       0,
       listing + "    3           20     512  \"notes.md\"\n1 entry, 512 bytes\n",
       "",
       {}},
      // A pattern reaches the program unit for unit, as its message shows, attached or not.
      {{"-l", "c.zcache", odd},
       1,
       listing + "0 entries, 0 bytes\n",
       "",
       {},
       "zentrel-unpack: no entry matches " + oddShown + "\n"},
      {{"-dout", attachedOdd, "--exclude", odd, "c.zcache"}, 0, written + "out\n", "out", all},
#ifndef _WIN32
      // Wine cannot create a name that holds a surrogate standing alone; POSIX names are bytes.
      {{"-d", odd, "c.zcache"}, 0, written + oddShown + "\n", odd, all},
      {{fs::path("-d").native() + odd.native(), "c.zcache"}, 0, written + oddShown + "\n", odd, all},
#endif
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i));  // its arguments need not print
    TempDir dir;
    const fs::path input = Written(dir, "c.zcache", cache);
    fs::copy_file(input, dir / "-x");
    const ProgramResult result = RunUnpack(c.arguments, dir.path());
    EXPECT_EQ(result.exitStatus, c.status) << result.errors;
    EXPECT_EQ(result.errors, Printed(c.errors));
    EXPECT_EQ(result.output, Printed(c.output));
    // Compared as the system's own names, which need not be UTF-8.
    std::set<fs::path> made;
    for (auto it = fs::recursive_directory_iterator(dir.path()); it != fs::recursive_directory_iterator(); ++it) {
      if (!it->is_directory()) made.insert(it->path().lexically_relative(dir.path()).lexically_normal());
    }
    made.erase("c.zcache");
    made.erase("-x");
    std::set<fs::path> expected;
    for (const std::string& file : c.files) expected.insert((c.folder / fs::u8path(file)).lexically_normal());
    EXPECT_TRUE(made == expected) << made.size() << " files made";  // the names need not print
  }
}

// -p: the selected entries' data one after another, in the order of their data in the cache, and nothing
// else on standard output; the file's name takes no part, so an entry with none is written too.
TEST(UnpackCli, ToStandardOutputWritesTheDataAlone) {
  TempDir dir;
  const CacheBuilder cache = DataCache({Entry(u"readme.txt", 40, 1000), Entry(u"photos/cat.jpg", 8, 5000),
                                        Entry(u"", 30, 77), Entry(u"notes.md", 20, 512)});
  const fs::path input = Written(dir, "c.zcache", cache);
  const std::vector<std::uint8_t> file = ReadBytes(input);
  const auto dataOf = [&](std::vector<std::size_t> rows) {
    std::string data;
    for (const std::size_t row : rows) {
      const std::vector<std::uint8_t> bytes = DataOf(file, cache, row);
      data.append(bytes.begin(), bytes.end());
    }
    return data;
  };
  const ProgramResult every = RunUnpack({"-p", input}, dir.path());
  EXPECT_EQ(every.exitStatus, 0) << every.errors;
  EXPECT_EQ(every.errors, "");
  EXPECT_EQ(every.output, dataOf({1, 3, 2, 0}));
  const ProgramResult some = RunUnpack({"--to-stdout", "-q", input, "#0", "*.md", "#2"}, dir.path());
  EXPECT_EQ(some.output, dataOf({3, 2, 0}));
  const ProgramResult unmatched = RunUnpack({"-p", input, "notes.md", "*.zip"}, dir.path());
  EXPECT_EQ(unmatched.exitStatus, 1);
  EXPECT_EQ(unmatched.errors, Printed("zentrel-unpack: no entry matches *.zip\n"));
  EXPECT_EQ(unmatched.output, dataOf({3}));
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"c.zcache"}));
}

TEST(UnpackCli, BadCommandLinesSayWhyWithStatusTwo) {
  TempDir dir;
  const fs::path input = Written(dir, "c.zcache", DataCache());
  struct Case {
    std::vector<fs::path> arguments;
    std::string problem;
  };
  for (const Case& c : {
           Case{{"-lt", "c.zcache"}, "-l and -t exclude each other"},
           Case{{"c.zcache", "-ld"}, "-d needs a folder"},
           Case{{"-lz", "c.zcache"}, "unknown option -z in -lz"},
           Case{{"--list=1", "c.zcache"}, "--list takes no value"},
           Case{{"-pd", "out", "c.zcache"}, "-p writes to standard output, not into a folder: -d does not go with it"},
           Case{{"-p", "--json", "c.zcache"},
                "-p writes the entries' data alone to standard output: --json does not go with it"},
       }) {
    const ProgramResult result = RunUnpack(c.arguments, dir.path());
    EXPECT_EQ(result.exitStatus, 2) << c.problem;
    EXPECT_TRUE(result.errors.starts_with(Printed("zentrel-unpack: " + c.problem + "\nUsage: zentrel-unpack ")))
        << result.errors;
    EXPECT_EQ(result.output, "");
  }
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"c.zcache"}));
}

// "/?" asks each program for its help on Windows, where no file can be named so; elsewhere it is a path.
TEST(UnpackCli, SlashQuestionMarkAsksForHelpOnWindowsOnly) {
  for (const fs::path& program : {testing::Tool(), testing::Inspect(), testing::Unpack()}) {
    SCOPED_TRACE(program.string());
    const ProgramResult result = testing::RunProgram({.executable = program, .arguments = {program, "/?"}});
#ifdef _WIN32
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_NE(result.output.find("/?"), std::string::npos) << result.output;
    EXPECT_EQ(result.errors, "");
#else
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.output.find("Usage"), std::string::npos) << result.output;
#endif
  }
}

#ifndef _WIN32
// A cache read from a pipe: listed, but refused for extraction before any folder is made.
TEST(UnpackCli, PipeIsListedButNotExtracted) {
  TempDir dir;
  const fs::path input = Written(dir, "c.zcache", DataCache());
  const auto fromPipe = [&](const std::string& options) {
    return testing::RunProgram(
        {.executable = "/bin/sh",
         .arguments = {"sh", "-c", "cat \"$1\" | \"$2\" " + options + " /dev/stdin", "sh", input, testing::Unpack()},
         .workingDirectory = dir.path()});
  };
  const std::string refused =
      "zentrel-unpack: /dev/stdin: is a pipe, which can be read only once: its index can be listed (-l), but the "
      "entries' data cannot be read after it; save the cache to a file first\n";
  for (const char* options : {"-d out", "-t", "-p"}) {
    const ProgramResult result = fromPipe(options);
    EXPECT_EQ(result.exitStatus, 1) << options;
    EXPECT_EQ(result.errors, refused) << options;
    EXPECT_EQ(result.output, "") << options;
  }
  EXPECT_EQ(FilesBelow(dir.path()), (std::set<std::string>{"c.zcache"}));
  const ProgramResult listed = fromPipe("-l");
  EXPECT_EQ(listed.exitStatus, 0) << listed.errors;
  EXPECT_TRUE(listed.output.ends_with("5 entries, 76512 bytes\n")) << listed.output;
}
#endif

#ifndef _WIN32
// Links planted inside the output folder, pointing out of it: none of them redirects a write.
TEST(UnpackCli, PlantedSymbolicLinksAreNotFollowed) {
  TempDir dir;
  const fs::path input = Written(dir, "fixture.zcache", DataCache());
  fs::create_directories(dir / "out");
  fs::create_directories(dir / "elsewhere");
  WriteBytes(dir / "elsewhere" / "target", {'k', 'e', 'e', 'p'});
  fs::create_directory_symlink(dir / "elsewhere", dir / "out" / "photos");
  fs::create_symlink(dir / "elsewhere" / "target", dir / "out" / "readme.txt");
  fs::create_symlink(dir / "elsewhere" / "dangling", dir / "out" / "notes.md");

  const ProgramResult kept = RunUnpack({"-d", dir / "out", input});
  EXPECT_EQ(kept.exitStatus, 1);
  EXPECT_TRUE(Contains(kept.errors,
                       "entry 1 \"photos/cat.jpg\": failed: a folder on its path is a symbolic link or "
                       "junction, which is not followed\n"));
  EXPECT_TRUE(Contains(kept.errors, "entry 0 \"readme.txt\": left alone: a file of that name exists"));
  EXPECT_TRUE(Contains(kept.errors, "entry 3 \"notes.md\": left alone: a file of that name exists"));

  // -o replaces the links themselves with files; what they point to is untouched.
  const ProgramResult replaced = RunUnpack({"-o", "-d", dir / "out", input});
  EXPECT_EQ(replaced.exitStatus, 1);  // the folder link still stands in the way
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "readme.txt"));
  EXPECT_EQ(ReadBytes(dir / "out" / "readme.txt"), DataOf(ReadBytes(input), DataCache(), 0));
  EXPECT_FALSE(fs::is_symlink(dir / "out" / "notes.md"));
  EXPECT_EQ(FilesBelow(dir / "elsewhere"), (std::set<std::string>{"target"}));
  EXPECT_EQ(ReadBytes(dir / "elsewhere" / "target"), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(dir / "out" / "photos"));
}
#endif

}  // namespace
}  // namespace zentrel
