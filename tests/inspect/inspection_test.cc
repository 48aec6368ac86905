// zentrel-inspect's driver, run in-process on a file system whose faults the test chooses: files that do not
// open, load or read, output that is lost, and what the console is asked beyond printing. The CLI tests
// prove the real program on real files.
#include "inspect/inspection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/page_memory.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"

namespace zentrel::inspect {
namespace {

using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Cache = "cache.zcache";
const NativePath Other = "other.zcache";

struct InspectionCase {
  const char* what;
  std::function<void(TestFileSystem&, TestConsole&)> arrange;
  std::vector<NativePath> arguments;  // after argument 0
  std::string errors;                 // all of standard error
  int status;
  std::string outputStart;  // what standard output begins with
};

TEST(Inspection, EveryFailurePathHasItsMessageAndStatus) {
  testing::CacheBuilder builder;
  builder.entries.resize(2);
  const std::vector<std::uint8_t> sound = builder.Bytes();
  const std::vector<std::uint8_t> cut(sound.begin(), sound.begin() + 150);

  const std::vector<InspectionCase> cases = {
      {"a sound index", [](TestFileSystem&, TestConsole&) {}, {Cache}, "", 0, "cache.zcache: "},
      {"a file that does not open, with the system's reason",
       [](TestFileSystem& fs, TestConsole&) { fs.Faults(Cache).opens = false; },
       {Cache},
       "zentrel-inspect: cache.zcache: cannot open the file: Injected failure\n",
       1,
       ""},
      {"a file that does not open, in the JSON report as well",
       [](TestFileSystem& fs, TestConsole&) { fs.Faults(Cache).opens = false; },
       {"--json", Cache},
       "zentrel-inspect: cache.zcache: cannot open the file: Injected failure\n",
       1,
       "[\n{\n  \"file\": \"cache.zcache\",\n  \"error\": \"cannot open the file: Injected failure\""},
      {"an empty file",
       [](TestFileSystem& fs, TestConsole&) { fs.Add(Other, {}); },
       {Other},
       "zentrel-inspect: other.zcache: cannot load the index: the file is empty\n",
       1,
       ""},
      {"a file that ends inside its tables",
       [&](TestFileSystem& fs, TestConsole&) { fs.Add(Other, cut); },
       {Other},
       "zentrel-inspect: other.zcache: cannot load the index: the file ends after 150 bytes, but its header (2 "
       "entries, 0 extents) makes the index at least 200 bytes long\n",
       1,
       ""},
      {"a read that fails",
       [](TestFileSystem& fs, TestConsole&) { fs.Faults(Cache).unreadableFrom = 0; },
       {Cache},
       "zentrel-inspect: cache.zcache: cannot load the index: a read failed: Injected failure\n",
       1,
       ""},
      {"one bad file among good ones: the others are still reported",
       [](TestFileSystem& fs, TestConsole&) { fs.Add(Other, {}); },
       {Other, Cache},
       "zentrel-inspect: other.zcache: cannot load the index: the file is empty\n",
       1,
       ""},
      {"output that is lost",
       [](TestFileSystem&, TestConsole& console) { console.outputLost = true; },
       {Cache},
       "zentrel-inspect: the output could not be written\n",
       1,
       ""},
      {"bad usage", [](TestFileSystem&, TestConsole&) {}, {"--frobnicate", Cache}, "", 2, ""},
  };
  for (const InspectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    TestConsole console;
    TestDesktop desktop;
    files.Add(Cache, sound);
    c.arrange(files, console);
    std::vector<NativePath> arguments = {"zentrel-inspect"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunInspection(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    if (c.status == 2) {
      EXPECT_TRUE(console.errors.starts_with("zentrel-inspect: ")) << console.errors;
      EXPECT_NE(console.errors.find("Try 'zentrel-inspect --help' for more.\n"), std::string::npos);
    } else {
      EXPECT_EQ(console.errors, c.errors);
    }
    EXPECT_TRUE(console.output.starts_with(c.outputStart)) << console.output;
    EXPECT_EQ(files.Bytes(Cache), sound);  // only read
  }
}

// Where the system does not tell the file's length, the rows cannot be checked against the file's end: the
// check says so as a finding of its own and its status says that nothing showed the index sound, the page
// as well. Rows without data need no such check, and a summary makes none.
TEST(Inspection, ChecksThatNeedTheFileLengthFailClosedWithoutIt) {
  testing::CacheBuilder withData;
  withData.blockSize = 512;
  withData.indexAreaBytes = 4096;
  withData.withEntryData = true;
  withData.entries.resize(2);
  withData.entries[0].firstBlock = 8;
  withData.entries[0].byteLength = 100;
  withData.entries[1].firstBlock = 9;
  withData.entries[1].byteLength = 700;
  testing::CacheBuilder withoutData;
  withoutData.entries.resize(2);
  for (testing::BuilderEntry& entry : withoutData.entries) entry.firstBlock = 300;  // past the index area
  const std::string notMade =
      "the file's length is unknown (a pipe or a device), so no row was checked against the end of the file: the "
      "index is not shown sound";
  const NativePath Page = "cache.html";
  struct Case {
    const char* what;
    const testing::CacheBuilder& cache;
    bool lengthUnknown;
    std::vector<NativePath> arguments;  // after argument 0
    int status;
    std::string errors;
    std::string shown;  // in standard output, or in the page; empty: the finding is nowhere
  };
  const std::vector<Case> cases = {
      {"the text report", withData, true, {"--check", Cache}, 1, "", "    " + notMade + "\n"},
      {"the JSON report",
       withData,
       true,
       {"--json", "--check", Cache},
       1,
       "",
       "{\"kind\":\"file-length-unknown\",\"message\":\"" + notMade + "\"}"},
      {"the page",
       withData,
       true,
       {"--html", Page, Cache},
       1,
       "zentrel-inspect: cache.zcache: " + notMade + "\n",
       "\"file-length-unknown\""},
      {"the page on standard output",
       withData,
       true,
       {"--html", "-", Cache},
       1,
       "zentrel-inspect: cache.zcache: " + notMade + "\n",
       "\"file-length-unknown\""},
      {"rows without data", withoutData, true, {"--check", Cache}, 0, "", ""},
      {"a summary, which checks nothing", withData, true, {Cache}, 0, "", ""},
      {"a file of known length", withData, false, {"--check", Cache}, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    TestConsole console;
    TestDesktop desktop;
    files.Add(Cache, c.cache.Bytes());
    files.Faults(Cache).lengthUnknown = c.lengthUnknown;
    files.readsInWholeSectors = false;  // the page's file
    std::vector<NativePath> arguments = {"zentrel-inspect"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunInspection(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    EXPECT_EQ(console.errors, c.errors);
    const std::string shown =
        files.Exists(Page) ? std::string(files.Bytes(Page).begin(), files.Bytes(Page).end()) : console.output;
    if (c.shown.empty()) {
      EXPECT_EQ(shown.find("file-length-unknown"), std::string::npos);
      EXPECT_EQ(shown.find("the index is not shown sound"), std::string::npos);
    } else {
      EXPECT_NE(shown.find(c.shown), std::string::npos) << shown.substr(0, 2000);
    }
  }
}

// A CSV listing ends its records itself: the console is asked to keep line feeds as given before any of
// it, and only for CSV.
TEST(Inspection, OnlyCsvAsksTheConsoleToKeepLineFeedsAsGiven) {
  for (const char* option : {"--csv", "--ndjson", "--json"}) {
    SCOPED_TRACE(option);
    TestFileSystem files;
    TestConsole console;
    TestDesktop desktop;
    testing::CacheBuilder builder;
    builder.entries.resize(1);
    files.Add(Cache, builder.Bytes());
    EXPECT_EQ(RunInspection({"zentrel-inspect", option, Cache}, {files, console, desktop, SystemPageMemory()}), 0);
    EXPECT_EQ(console.lineFeedsAsGiven, std::string_view(option) == "--csv");
    EXPECT_FALSE(console.output.empty());
  }
}

}  // namespace
}  // namespace zentrel::inspect
