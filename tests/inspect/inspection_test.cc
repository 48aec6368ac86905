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
      {"a sound index", [](TestFileSystem&, TestConsole&) {}, {Cache}, "", 0, "cache.zcache\n"},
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
    files.Add(Cache, sound);
    c.arrange(files, console);
    std::vector<NativePath> arguments = {"zentrel-inspect"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunInspection(arguments, {files, console, SystemPageMemory()}), c.status);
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

// A CSV listing ends its records itself: the console is asked to keep line feeds as given before any of
// it, and only for CSV.
TEST(Inspection, OnlyCsvAsksTheConsoleToKeepLineFeedsAsGiven) {
  for (const char* option : {"--csv", "--ndjson", "--json"}) {
    SCOPED_TRACE(option);
    TestFileSystem files;
    TestConsole console;
    testing::CacheBuilder builder;
    builder.entries.resize(1);
    files.Add(Cache, builder.Bytes());
    EXPECT_EQ(RunInspection({"zentrel-inspect", option, Cache}, {files, console, SystemPageMemory()}), 0);
    EXPECT_EQ(console.lineFeedsAsGiven, std::string_view(option) == "--csv");
    EXPECT_FALSE(console.output.empty());
  }
}

}  // namespace
}  // namespace zentrel::inspect
