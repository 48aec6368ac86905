// zentrel-inspect --html and the page of a dropped cache, run in-process on a file system and a console of
// the test's own: where the page goes and what it never replaces, and what the page's data holds. What the
// page draws from that data is tested in a real browser (tests/browser/).
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspect/inspection.h"
#include "inspect/model/script_json.h"
#include "inspect/page/shared_blocks.h"
#include "platform/page_memory.h"
#include "platform/path_text.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"
#include "text/name_text.h"

namespace zentrel::inspect {
namespace {

using nlohmann::json;
using testing::CacheBuilder;
using testing::SampleCache;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

// The three share one folder, and Page is Cache with its extension changed: the first name tried
// for the page of a dropped cache.
const NativePath Folder = "caches";
const NativePath Cache = Folder / "sample.zcache";
const NativePath Page = Folder / "sample.html";

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The JSON text of one of the page's data elements, parsed: "data" (what the page shows at once) or "rows"
// (every row).
json PageData(const std::string& page, const std::string& element = "data") {
  const std::string open = "<script type=\"application/json\" id=\"zentrel-" + element + "\">";
  const std::size_t start = page.find(open);
  // The first closing tag after the opening one ends the element, which works only because the
  // data never contains that text itself. Without the element the result is JSON null, so the
  // callers' is_object() checks fail; text that is not JSON makes parse throw.
  const std::size_t end = page.find("</script>", start);
  if (start == std::string::npos || end == std::string::npos) return nullptr;
  return json::parse(page.substr(start + open.size(), end - start - open.size()));
}

// A page is no index: it is written in pieces of any length.
// On `desktop` when given, else as from a command line, with no window of its own.
int Inspect(TestFileSystem& files, TestConsole& console, std::vector<NativePath> arguments,
            TestDesktop* desktop = nullptr) {
  TestDesktop commandLine;
  files.readsInWholeSectors = false;
  arguments.insert(arguments.begin(), "/tools/zentrel-inspect");
  return RunInspection(arguments, {files, console, desktop ? *desktop : commandLine, SystemPageMemory()});
}

TEST(InspectPage, SharedBlocksAreTheBlocksOfTwoRowsOrMore) {
  struct Case {
    const char* what;
    std::vector<BlockRange> ranges;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shared;  // [first, end)
  };
  // In "a third over the join of two" the ranges cover 0-9, 5-14 and 8-27. The first two share 5-9
  // and the last two share 8-14, and the parts that meet are given as one range, 5 up to 15.
  // Ranges that only touch, or take no blocks, share nothing.
  for (const Case& c : std::vector<Case>{
           {"apart, touching, empty", {{10, 5}, {15, 5}, {0, 3}, {12, 0}}, {}},
           {"one over another's end", {{10, 5}, {13, 5}}, {{13, 15}}},
           {"inside a longer one, out of order", {{20, 3}, {10, 30}, {25, 1}}, {{20, 23}, {25, 26}}},
           {"a third over the join of two", {{0, 10}, {5, 10}, {8, 20}}, {{5, 15}}},
           {"the same blocks three times", {{7, 2}, {7, 2}, {7, 2}}, {{7, 9}}},
           {"past 2^32", {{0xFFFFFFFFull, 0xFFFFFFFFull}, {0x100000000ull, 2}}, {{0x100000000ull, 0x100000002ull}}},
           {"a run of 2^32 blocks and more, then one after it",
            {{0, 0xFFFFFFFFull},
             {0x10, 0xFFFFFFFFull},
             {0x20, 0xFFFFFFFFull},
             {0x200000000ull, 4},
             {0x200000001ull, 1}},
            {{0x10, 0x10000000Full}, {0x200000001ull, 0x200000002ull}}},
           {"two runs in order, the entries' and the extents'",
            {{0, 4}, {10, 4}, {20, 4}, {3, 2}, {12, 1}, {30, 1}},
            {{3, 4}, {12, 13}}},
       }) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shared;
    // Ends are compared and not counts, so sums past 2^32 must keep their 64-bit value: 0xFFFFFFFF
    // + 0xFFFFFFFF ends at 0x1FFFFFFFE, and the other range of that case, two blocks from
    // 0x100000000, lies wholly inside.
    for (const BlockRange& range : SharedBlocks(c.ranges)) shared.emplace_back(range.first, range.end());
    EXPECT_EQ(shared, c.shared) << c.what;
  }
}

TEST(InspectPage, NamesAreWrittenInOnePassAsQuotingThenEscapingWrote) {
  // Names of the units that every rule of either step meets, and random runs of them.
  const std::u16string units = std::u16string(
                                   u"a\\\"<>&/ "
                                   u"\x7f\x80\x9f\u00e9\u200e\u2028\u2029\u202e\u2066\u6771\xd800\xdc00\xd83d\xde00\x1b"
                                   u"\t\u00a0\u07ff\u0800\uffff") +
                               u'\0';
  std::vector<std::u16string> names = {u"", u"plain/name.txt", u"</script><b>", units};
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int i = 0; i < 2000; ++i) {
    std::u16string name;
    for (int n = 0; n < 1 + i % 12; ++n) {
      // A xorshift generator with a fixed seed: the test makes the same 2000 names, of 1 to 12
      // units, whenever it runs. The state must not start at 0, where it would stay. Units are
      // drawn singly, so surrogate halves can come out paired or alone.
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      name += units[state % units.size()];
    }
    names.push_back(name);
  }
  for (const std::u16string& name : names) {
    const std::string quoted = QuotedName(name);
    std::string twoPasses;
    // The expected text is made the long way: quote the name, drop the outer quotes, then escape
    // the rest for a script. An empty name is two quotes alone and leaves an empty string to
    // escape.
    AppendScriptJsonString(twoPasses, std::string_view(quoted).substr(1, quoted.size() - 2));
    std::string onePass;
    AppendQuotedNameAsScriptString(onePass, name);
    EXPECT_EQ(onePass, twoPasses) << quoted;
  }
}

TEST(InspectPage, ScriptJsonStringsCannotEndTheElementAndParseBack) {
  for (const std::string& text : std::vector<std::string>{
           "plain", "</script><script>alert(1)</script>", "<!-- -->", "a & b > c", "\"quoted\" \\ back",
           std::string("nul\0tab\tline\n", 13), "\u2028\u2029 line seps", "m\u00fcsic/\u6771\u4eac \U0001F600"}) {
    std::string out;
    AppendScriptJsonString(out, text);
    // Without a raw < no text can close the script element or open a comment in it. The parser
    // below turns the escapes back, which shows that nothing of the text is lost.
    EXPECT_EQ(out.find_first_of("<>&"), std::string::npos) << out;
    EXPECT_EQ(out.find("\u2028"), std::string::npos) << out;
    EXPECT_EQ(out.find("\u2029"), std::string::npos) << out;
    EXPECT_EQ(json::parse(out).get<std::string>(), text) << out;
  }
}

TEST(InspectPage, NamesReachTheDataAsTheTextReportShowsThem) {
  CacheBuilder cache = SampleCache();
  cache.entries[0].name = u"<img src=x onerror=alert(1)>";  // no terminating NUL
  // The count of 20 keeps the NUL in the middle. The last of the 20 units is half of a surrogate
  // pair, and the NUL added after them ends the name.
  cache.entries[1].name = std::u16string(u"</script><b>\0\x1b[31m\u202e\xd800", 20) + u'\0';
  cache.entries[2].name = u"\"><svg onload=alert(2)>&amp;\u2028";
  cache.entries[2].name += u'\0';
  TestFileSystem files;
  files.Add(Cache, cache.Bytes());
  TestConsole console;
  // The sample has findings, which the page lists, and the status is still 0: findings of these
  // kinds do not fail a run that writes a page.
  ASSERT_EQ(Inspect(files, console, {"--html", Page, Cache}), 0) << console.errors;
  EXPECT_EQ(console.output, "");
  const std::string page = Text(files.Bytes(Page));

  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  // default-src 'none' bars what the policy does not name, and the hash lets only a script with
  // matching text run, so script text that came in with a name would not run.
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-"),
            std::string::npos);
  // The data element and the script: no name ends an element or opens one.
  std::size_t scripts = 0;
  // The search leaves out the closing > because a browser also ends the element at this text
  // followed by a space or a slash. The three are the data, the rows and the page's own script.
  for (std::size_t at = page.find("</script"); at != std::string::npos; at = page.find("</script", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 3u);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);

  const json data = PageData(page);
  ASSERT_TRUE(data.is_object());
  EXPECT_EQ(data["file"], PathText(Cache));
  EXPECT_EQ(data["fileBytes"], cache.Bytes().size());
  EXPECT_EQ(data["first"]["entries"], PageData(page, "rows")["entries"]) << "the first rows are the rows";
  const json rows = PageData(page, "rows");
  ASSERT_TRUE(rows.is_object());
  // Fields are stored as columns, arrays indexed by row, while `unterminated` is a list of row
  // numbers: [0] means entry 0 alone.
  const json& entries = rows["entries"];
  ASSERT_EQ(entries["name"].size(), cache.entries.size());
  for (std::size_t row = 0; row < cache.entries.size(); ++row) {
    const std::string quoted = QuotedName(NameUnits(cache.entries[row].name));
    EXPECT_EQ(entries["name"][row], quoted.substr(1, quoted.size() - 2)) << row;
    EXPECT_EQ(entries["firstBlock"][row], cache.entries[row].firstBlock) << row;
    EXPECT_EQ(entries["byteLength"][row], cache.entries[row].byteLength) << row;
  }
  EXPECT_EQ(entries["unterminated"], json::array({0}));
  ASSERT_EQ(rows["extents"]["blockCount"].size(), cache.extents.size());
  EXPECT_EQ(rows["extents"]["firstBlock"][2], cache.extents[2].firstBlock);
  // The sample's save removes entry 0 (blocks 1-3) and extent 0 (5-7) and cuts entry 1 (100-103) and extent
  // 1 (99-103) down to blocks 101-103; extent 1 overlaps entry 1 on blocks 100-103.
  EXPECT_EQ(rows["planEntries"]["row"], json::array({0, 1}));
  // A flag for each planned row: 0 for entry 0, which goes whole, and 1 for entry 1, which is cut
  // down.
  EXPECT_EQ(rows["planEntries"]["shortened"], json::array({0, 1}));
  // The entries' cuts come first, then the extents': blocks 1-3 of entry 0, block 100 of entry 1,
  // blocks 5-7 of extent 0 and 99-100 of extent 1. The list is therefore not in block order.
  EXPECT_EQ(rows["trimmedBlocks"]["first"], json::array({1, 100, 5, 99}));
  EXPECT_EQ(rows["trimmedBlocks"]["count"], json::array({3, 1, 3, 2}));
  EXPECT_EQ(rows["sharedBlocks"]["first"], json::array({100}));
  EXPECT_EQ(rows["sharedBlocks"]["count"], json::array({4}));
  // The findings by kind, each stored once as its rows; only the header's carry their sentences.
  const json& groups = rows["findings"]["groups"];
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0]["kind"], "save-grows-area");
  EXPECT_EQ(groups[0]["message"].size(), 1u);
  // The whole object is compared, so a message in this group would fail the test. The same
  // position in the two lists pairs entry 1 with extent 1.
  EXPECT_EQ(groups[1], json::parse(R"({"kind":"extent-overlaps-entry","count":1,"entry":[1],"extent":[1]})"));
  EXPECT_EQ(groups[2], json::parse(R"({"kind":"entry-beyond-end-of-file","count":4,"entry":[0,1,2,3]})"));
  EXPECT_EQ(groups[3], json::parse(R"({"kind":"extent-beyond-end-of-file","count":3,"extent":[0,1,2]})"));
  // The whole map, a block a cell: the index area, what the save cuts away and grows over, the overlap,
  // the rows, and past the end of the file (which holds 1924 bytes, all in block 0).
  const json& map = data["map"];
  EXPECT_EQ(map["lastBlock"], 512);
  EXPECT_EQ(map["blocksPerCell"], 1);
  EXPECT_EQ(map["pastEndBlock"], 1);
  const std::string cells = map["cells"];
  ASSERT_EQ(cells.size(), 512u);
  // A cell is one digit, an index into `kinds`. With one block a cell, a block's number is also
  // its position in `cells`; lastBlock, 512, is one past the last of them.
  const auto kindAt = [&](std::size_t block) { return map["kinds"][cells[block] - '0'].get<std::string>(); };
  // Where several kinds meet, one is shown. Block 100 is cut by the save and shared by two rows,
  // and shows the overlap; block 99 is cut and past the file's end, and shows the cut. Block 200
  // is past the end too but belongs to an entry, so "beyond" is left for blocks such as 104 that
  // no row takes.
  for (const auto& [block, kind] : std::vector<std::pair<std::size_t, std::string>>{{0, "index"},
                                                                                    {1, "trim"},
                                                                                    {4, "growth"},
                                                                                    {6, "trim"},
                                                                                    {99, "trim"},
                                                                                    {100, "overlap"},
                                                                                    {103, "overlap"},
                                                                                    {104, "beyond"},
                                                                                    {200, "entry"},
                                                                                    {330, "entry"},
                                                                                    {331, "beyond"},
                                                                                    {409, "extent"},
                                                                                    {511, "beyond"}}) {
    EXPECT_EQ(kindAt(block), kind) << "block " << block;
  }
  EXPECT_EQ(data["headerSpans"].size(), 16u);
  EXPECT_EQ(data["headerBytes"].get<std::string>().size(), 2 * 132u);
}

// What the page's file is, and what is never written over.
TEST(InspectPage, TheNamedFileIsCreatedOrReplacedButNeverAnIndex) {
  const NativePath Other = Folder / "old.html";
  const std::vector<std::uint8_t> earlier(100000, 'x');
  struct Case {
    const char* what;
    // Runs when the cache is already in the file system, so it can alias the cache or set faults
    // on it.
    std::function<void(TestFileSystem&)> arrange;
    NativePath out;
    int status;
    std::string errors;  // after "zentrel-inspect: OUT: "
    bool written;        // the page is there; otherwise the file keeps what it held, or is not there
  };
  // The builder comes by value, so the caller's cache keeps its version. 0x10018 is one above the
  // current 0x10017, and a file of that version is kept whether it is a cache or an extraction.
  const auto laterVersion = [](CacheBuilder cache) {
    cache.version = 0x10018;
    return cache.Bytes();
  };
  std::vector<std::uint8_t> cut = SampleCache().Bytes();
  cut.resize(300);
  const std::string never = "the page is not written there: it is ";
  // The last case alone has both status 1 and a written page: the page is already in place when
  // making its name durable fails, so it stays and the failure is reported.
  const std::vector<Case> cases = {
      {"a new file", [](TestFileSystem&) {}, Page, 0, "", true},
      {"a longer file of something else", [&](TestFileSystem& fs) { fs.Add(Other, earlier); }, Other, 0, "", true},
      {"another cache", [](TestFileSystem& fs) { fs.Add(Page, SampleCache().Bytes()); }, Page, 1,
       never + "a zentrel cache, which a page never replaces", false},
      {"an extraction", [](TestFileSystem& fs) { fs.Add(Page, testing::SavedSampleCache().Bytes()); }, Page, 1,
       never + "an index that zentrel-hdr extracted, which a page never replaces", false},
      {"a cache of a later version", [&](TestFileSystem& fs) { fs.Add(Page, laterVersion(SampleCache())); }, Page, 1,
       never + "a zentrel index of version 0x10018, which this program does not read, which a page never replaces",
       false},
      {"an extraction of a later version",
       [&](TestFileSystem& fs) { fs.Add(Page, laterVersion(testing::SavedSampleCache())); }, Page, 1,
       never + "a zentrel index of version 0x10018, which this program does not read, which a page never replaces",
       false},
      {"a cut cache", [&](TestFileSystem& fs) { fs.Add(Page, cut); }, Page, 1,
       never + "a zentrel cache cut short inside its index (a copy that did not finish?), which a page never replaces",
       false},
      {"the cache by another name", [](TestFileSystem& fs) { fs.Alias(Page, Cache); }, Page, 1,
       "the page is not written there: it may be the cache itself, or where this run's output goes", false},
      {"the file standard output goes to",
       [](TestFileSystem& fs) {
         // An empty file is no index and could be replaced; what bars this one is that its
         // identity is among the standard streams'. It must exist before it can be opened for that
         // identity.
         fs.Add(Page, {});
         fs.standardStreams = {fs.OpenForReading(Page)->Identity().value()};
       },
       Page, 1, "the page is not written there: it may be the cache itself, or where this run's output goes", false},
      {"a file that cannot be told from the cache", [](TestFileSystem& fs) { fs.Faults(Cache).identityUnknown = true; },
       Page, 1, "the page is not written there: it may be the cache itself, or where this run's output goes", false},
      {"a folder that takes no new file", [](TestFileSystem& fs) { fs.outputsCanBeCreated = false; }, Page, 1,
       "cannot create the page: Injected failure", false},
      {"a full disk over an earlier page",
       [&](TestFileSystem& fs) {
         // The next case fails at write 0, this one at a later write, when part of the page is
         // already in the temporary file. The earlier page must still be whole.
         fs.Add(Other, earlier);
         fs.staging.temporaryFile.failingWrite = 3;
       },
       Other, 1, "the page could not be written (a full disk, an I/O error); the file is left as it was", false},
      {"a full disk, a new page", [&](TestFileSystem& fs) { fs.staging.temporaryFile.failingWrite = 0; }, Page, 1,
       "the page could not be written (a full disk, an I/O error), so no file is made", false},
      {"a folder that takes no new file, over an earlier page: written in place",
       [&](TestFileSystem& fs) {
         // With no temporary file to be had, the page goes straight over the old, longer file, so
         // what remains of that file past the page's end has to be cut off.
         fs.Add(Other, earlier);
         fs.staging.temporaryRefused = true;
       },
       Other, 0, "", true},
      {"a page whose new name cannot be made to stay", [](TestFileSystem& fs) { fs.namesCanBeMadeDurable = false; },
       Page, 1, "the page could not be put in its place: Injected failure", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    c.arrange(files);
    // Taken after `arrange` and before the run: it decides whether a run that writes no page must
    // leave the old bytes or no file.
    const bool existed = files.Exists(c.out);
    const std::vector<std::uint8_t> before = existed ? files.Bytes(c.out) : std::vector<std::uint8_t>{};
    TestConsole console;
    TestDesktop desktop;
    EXPECT_EQ(Inspect(files, console, {"--html", c.out, Cache}, &desktop), c.status);
    EXPECT_EQ(console.output, "");
    EXPECT_EQ(console.errors, c.errors.empty() ? "" : "zentrel-inspect: " + PathText(c.out) + ": " + c.errors + "\n");
    EXPECT_EQ(files.Bytes(Cache), SampleCache().Bytes()) << "the cache is never written";
    if (c.written) {
      ASSERT_TRUE(files.Exists(c.out));
      const std::string page = Text(files.Bytes(c.out));
      EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
      EXPECT_EQ(page.substr(page.size() - 8), "</html>\n") << "nothing of the longer file after the page";
      EXPECT_TRUE(PageData(page).is_object());
    } else if (existed) {
      ASSERT_TRUE(files.Exists(c.out));
      EXPECT_EQ(files.Bytes(c.out), before);
    } else {
      EXPECT_FALSE(files.Exists(c.out));
    }
    EXPECT_TRUE(desktop.opened.empty()) << "a command line opens nothing";
    // Two paths are the cache and the page's file, one is the cache alone; a temporary file would
    // add another.
    EXPECT_EQ(files.Paths().size(), existed || c.written ? 2u : 1u) << "no temporary file is left";
  }
}

TEST(InspectPage, StandardOutputTakesThePageAsItIs) {
  TestFileSystem files;
  files.Add(Cache, SampleCache().Bytes());
  TestConsole console;
  EXPECT_EQ(Inspect(files, console, {"--html", "-", Cache}), 0);
  // The page starts at the first byte, so no summary or notice comes before it on the same stream.
  EXPECT_EQ(console.output.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(PageData(console.output).is_object());
  EXPECT_EQ(console.errors, "");

  TestConsole lost;
  lost.outputLost = true;
  EXPECT_EQ(Inspect(files, lost, {"--html", "-", Cache}), 1);
  EXPECT_EQ(lost.errors, "zentrel-inspect: the output could not be written\n");
}

TEST(InspectPage, ADroppedCacheGetsANewPageBesideItOpenedInTheBrowser) {
  const NativePath Second = Folder / "sample (2).html";
  const NativePath Third = Folder / "sample (3).html";
  struct Case {
    const char* what;
    bool ownConsole;
    std::vector<NativePath> arguments;
    std::function<void(TestFileSystem&)> arrange;
    std::string openProblem;
    NativePath page;  // empty: no page
    int status;
    std::string errors;
  };
  // A page is made when the console belongs to this process and the only argument is a cache. The
  // last three cases each break one part of that and get the ordinary report, with status 0 and no
  // page.
  const std::vector<Case> cases = {
      {"dropped", true, {Cache}, [](TestFileSystem&) {}, "", Page, 0, ""},
      {"dropped again, twice",
       true,
       {Cache},
       [&](TestFileSystem& fs) {
         // The 'a' marks the earlier page and is compared after the run. Both names are taken, so
         // the search for a free one goes on to (3).
         fs.Add(Page, {'a'});
         fs.Add(Second, {'b'});
       },
       "",
       Third,
       0,
       ""},
      {"a folder and a dangling link where the first names would be",
       true,
       {Cache},
       [&](TestFileSystem& fs) {
         // Neither name is an ordinary file, yet both are taken. The link points at nothing, so a
         // test that followed it would find the name free and create elsewhere.html through it.
         fs.AddFolder(Page);
         fs.AddLink(Second, Folder / "elsewhere.html");
       },
       "",
       Third,
       0,
       ""},
      {"no file can be created there",
       true,
       {Cache},
       [](TestFileSystem& fs) { fs.outputsCanBeCreated = false; },
       "",
       {},
       1,
       "zentrel-inspect: " + PathText(Page) + ": cannot create the page: Injected failure\n"},
      {"the disk fills up",
       true,
       {Cache},
       [](TestFileSystem& fs) { fs.staging.temporaryFile.failingWrite = 0; },
       "",
       {},
       1,
       "zentrel-inspect: " + PathText(Page) +
           ": the page could not be written (a full disk, an I/O error), so no file is made\n"},
      {"no browser",
       true,
       {Cache},
       [](TestFileSystem&) {},
       "no program is set to open files of this kind",
       Page,
       1,
       "zentrel-inspect: " + PathText(Page) +
           ": the page could not be opened in a browser: no program is set to open files of this kind\n"},
      {"the same file from a command line", false, {Cache}, [](TestFileSystem&) {}, "", {}, 0, ""},
      {"an option with it", true, {"--entries", Cache}, [](TestFileSystem&) {}, "", {}, 0, ""},
      {"two files dropped", true, {Cache, Cache}, [](TestFileSystem&) {}, "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.Add(Cache, SampleCache().Bytes());
    c.arrange(files);
    TestConsole console;
    TestDesktop desktop;
    desktop.ownedByThisProcess = c.ownConsole;
    desktop.openProblem = c.openProblem;
    EXPECT_EQ(Inspect(files, console, c.arguments, &desktop), c.status);
    EXPECT_EQ(console.errors, c.errors);
    // The summary is shown with the page, or without one from a command line; a page that fails shows none.
    const bool summarised =
        console.output.find(PathText(Cache) + ": cache\n  version        0x10017 (current)\n") != std::string::npos;
    // With no browser the status is 1 but the page exists, so the summary is still printed and
    // tells where it is. When the page cannot be created or written, the summary is left out.
    EXPECT_EQ(summarised, c.status == 0 || !c.page.empty());
    if (c.page.empty()) {
      EXPECT_TRUE(desktop.opened.empty());
      EXPECT_FALSE(files.Exists(Page));
      continue;
    }
    // One attempt is made to open the page, and it is recorded even where it fails: the page is
    // kept then, and the status and the message tell of the failure.
    EXPECT_EQ(desktop.opened, std::vector<NativePath>{c.page});
    ASSERT_TRUE(files.Exists(c.page));
    EXPECT_TRUE(PageData(Text(files.Bytes(c.page))).is_object());
    EXPECT_NE(console.output.find("  page           " + PathText(c.page) + "\n"), std::string::npos) << console.output;
    // Only the case with two earlier pages gets past this test, where Page is the file holding
    // 'a'. A folder of that name has no bytes to compare.
    if (c.page != Page && !files.IsFolder(Page)) {
      EXPECT_EQ(files.Bytes(Page), std::vector<std::uint8_t>{'a'}) << "an earlier page is kept";
    }
    if (files.IsLink(Second)) {
      EXPECT_FALSE(files.Exists(Folder / "elsewhere.html")) << "nothing is written through a link";
    }
  }
}

}  // namespace
}  // namespace zentrel::inspect
