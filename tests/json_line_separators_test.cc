// U+2028 and U+2029 end a line for readers that split lines as JavaScript and Python's str.splitlines()
// do. Every JSON output of both companions writes them escaped, so that a name or a path holding one
// never breaks a row of NDJSON in two, and the text still parses back to the same characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unpack_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CacheBuilder;
using testing::Entry;
using testing::ProgramResult;
using testing::TempDir;
using testing::WriteBytes;

bool HoldsRawLineSeparator(const std::string& text) {
  return text.find("\xE2\x80\xA8") != std::string::npos || text.find("\xE2\x80\xA9") != std::string::npos;
}

TEST(JsonOutputs, LineSeparatorsAreEscapedInEveryDocumentAndLine) {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  cache.entries = {Entry(u"line\u2028one", 40, 1000), Entry(u"para\u2029two", 20, 512)};
  CacheBuilder other = cache;
  other.entries[1] = Entry(u"para\u2029three", 20, 512);
  TempDir dir;
  WriteBytes(dir / "cache.zcache", cache.Bytes());
  WriteBytes(dir / "other.zcache", other.Bytes());
  const fs::path file = dir / "cache.zcache";
  const fs::path missing = dir / fs::path(u"gone\u2028.zcache");  // a path in an error row

  struct Run {
    bool unpack;
    std::vector<fs::path> arguments;
    bool lines;  // NDJSON: one document a line
  };
  const std::vector<Run> runs = {
      {false, {"--json", "--entries", "--plan", "--check", file}, false},
      {false, {"--ndjson", file, missing}, true},
      {false, {"--diff", "--json", file, dir / "other.zcache"}, false},
      {true, {"--json", "-l", file}, false},
      {true, {"--json", "-t", file}, false},
  };
  for (const Run& run : runs) {
    const ProgramResult result = run.unpack ? testing::RunUnpack(run.arguments) : testing::RunInspect(run.arguments);
    const std::string shown = run.arguments.front().string() + " " + run.arguments[1].string();
    ASSERT_FALSE(result.output.empty()) << shown << "\n" << result.errors;
    EXPECT_FALSE(HoldsRawLineSeparator(result.output)) << shown << "\n" << result.output;
    EXPECT_TRUE(result.output.find("\\u2028") != std::string::npos ||
                result.output.find("\\u2029") != std::string::npos)
        << shown << "\n"
        << result.output;
    std::vector<json> documents;
    if (run.lines) {
      std::size_t start = 0;
      for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
        documents.push_back(json::parse(result.output.substr(start, end - start)));
      }
      EXPECT_EQ(documents.size(), 3u) << result.output;  // two entries and the file that is gone
    } else {
      documents.push_back(json::parse(result.output));
    }
    // Parsed back, the escapes are the characters again.
    EXPECT_TRUE(HoldsRawLineSeparator(json(documents).dump())) << shown;
  }
}

}  // namespace
}  // namespace zentrel
