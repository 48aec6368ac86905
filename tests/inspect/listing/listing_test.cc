// zentrel-inspect --csv and --ndjson: listings that other programs read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/synthetic_cache.h"
#include "tests/support/temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CacheBuilder;
using testing::Printed;
using testing::ProgramResult;
using testing::RunInspect;
using testing::StoredName;
using testing::TempDir;

using Record = std::vector<std::string>;

// A strict RFC 4180 reader: every record ends in CR LF, a quoted field doubles its quotes and may hold
// commas and line breaks, and an unquoted field holds no quote, CR or LF.
std::vector<Record> ParseCsv(const std::string& text) {
  std::vector<Record> records;
  Record record;
  std::string field;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '"') {
      for (++at;; ++at) {
        // ADD_FAILURE notes the failure and goes on, and a function that returns a value cannot
        // use ASSERT, so the same test is made again to leave with the records read so far.
        if (at >= text.size()) ADD_FAILURE() << "unterminated quoted field";
        if (at >= text.size()) return records;
        if (text[at] == '"') {
          // Inside quotes, two quotes in a row stand for one and a single quote ends the field:
          // "say ""cheese""" reads as say "cheese". A quote at the very end of the text has no
          // next character and counts as the closing one.
          if (at + 1 < text.size() && text[at + 1] == '"') {
            field += '"';
            ++at;
          } else {
            ++at;
            break;
          }
        } else {
          field += text[at];
        }
      }
    } else {
      // A CR ends an unquoted field but a lone LF does not: it is reported and then kept in the
      // field. An empty field takes nothing here and is pushed below as an empty string.
      while (at < text.size() && text[at] != ',' && text[at] != '\r') {
        EXPECT_TRUE(text[at] != '"' && text[at] != '\n') << "bare quote or line feed at " << at;
        field += text[at++];
      }
    }
    record.push_back(std::move(field));
    field.clear();
    // Another field must follow a comma, even an empty one: an extent's row ends in "3,,," and CR
    // LF, and its third empty field is pushed when `at` already stands on the CR.
    if (at < text.size() && text[at] == ',') {
      ++at;
      continue;
    }
    // `at` may equal the text's size here, which compare accepts and finds unequal. Two characters
    // are skipped whether they match or not, so the loop moves on.
    EXPECT_EQ(text.compare(at, 2, "\r\n"), 0) << "a record must end in CR LF, at " << at;
    at += 2;
    records.push_back(std::move(record));
    record.clear();
  }
  return records;
}

struct Name {
  std::u16string stored;
  std::string exact;  // the name as UTF-8, as --ndjson gives it
  std::string inCsv;  // as --csv gives it, after the formula guard
};

const std::vector<Name>& Names() {
  // A name's place here is its row in the cache, and the tests count on it: row 11 has no
  // terminating NUL and row 12 holds half of a surrogate pair. A name inserted before them moves
  // those numbers. The last name is given its length, 10, since the literal would otherwise end at
  // its inner NUL.
  static const std::vector<Name> names = {
      {StoredName(u"plain.txt"), "plain.txt", "plain.txt"},
      {StoredName(u"comma, here"), "comma, here", "comma, here"},
      {StoredName(u"say \"cheese\""), "say \"cheese\"", "say \"cheese\""},
      {StoredName(u"two\r\nlines"), "two\r\nlines", "two\r\nlines"},
      {StoredName(u"=1+2"), "=1+2", "'=1+2"},
      {StoredName(u"+SUM(A1:A9)"), "+SUM(A1:A9)", "'+SUM(A1:A9)"},
      {StoredName(u"-2"), "-2", "'-2"},
      {StoredName(u"@cmd"), "@cmd", "'@cmd"},
      {StoredName(u"\t=tab"), "\t=tab", "'\t=tab"},
      {StoredName(u"a=b"), "a=b", "a=b"},
      {StoredName(u"m\u00fcsic/\u6771\u4eac.ogg"), "m\u00fcsic/\u6771\u4eac.ogg", "m\u00fcsic/\u6771\u4eac.ogg"},
      {u"unterminated", "unterminated", "unterminated"},
      {StoredName(u"\xD800x"), "\uFFFDx", "\uFFFDx"},
      {StoredName(std::u16string(u"nul\0inside", 10)), std::string("nul\0inside", 10), "nul\\0inside"},
  };
  return names;
}

CacheBuilder NamedCache() {
  CacheBuilder cache = testing::SampleCache();
  cache.entries.clear();
  for (std::size_t i = 0; i < Names().size(); ++i) {
    // One byte more than i whole blocks of 4096, so the block count must be rounded up: row 0 has
    // 1 byte in 1 block, row 3 has 12289 bytes in 4.
    cache.entries.push_back({.byteLength = static_cast<std::uint32_t>(4096 * i + 1),
                             .firstBlock = static_cast<std::uint32_t>(1000 + 10 * i),
                             .name = Names()[i].stored});
  }
  cache.extents = {{5, 3}, {400, 10}};
  return cache;
}

// Both forms read back as one table with headings that SQL takes unquoted: the spreadsheet's (the
// default) with formulas disarmed and NULs shown, the exact one with every name and path as it is.
TEST(InspectListing, CsvReadsBackAsOneTableInEitherForm) {
  TempDir dir;
  const CacheBuilder cache = NamedCache();
  // The file's own name starts with an equals sign, so the formula guard is tested in the file
  // column too.
  testing::WriteBytes(dir / "=cache.zcache", cache.Bytes());
  struct Form {
    const char* option;
    bool exact;
  };
  for (const Form& form : {Form{"--csv", false}, Form{"--csv=spreadsheet", false}, Form{"--csv=exact", true}}) {
    SCOPED_TRACE(form.option);
    const ProgramResult result = RunInspect({form.option, "=cache.zcache"}, dir.path());
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    const std::vector<Record> records = ParseCsv(result.output);
    ASSERT_EQ(records.size(), 1 + Names().size() + cache.extents.size());
    EXPECT_EQ(records[0],
              (Record{"file", "kind", "rowIndex", "firstBlock", "blocks", "byteLength", "name", "nameTerminated"}));
    const std::string file = form.exact ? "=cache.zcache" : "'=cache.zcache";
    for (std::size_t i = 0; i < Names().size(); ++i) {
      const std::string blocks = std::to_string(i + 1);  // 4096 i + 1 bytes
      EXPECT_EQ(records[1 + i], (Record{file, "entry", std::to_string(i), std::to_string(1000 + 10 * i), blocks,
                                        std::to_string(4096 * i + 1), form.exact ? Names()[i].exact : Names()[i].inCsv,
                                        i == 11 ? "false" : "true"}))
          << i;
    }
    const std::size_t extents = 1 + Names().size();
    EXPECT_EQ(records[extents], (Record{file, "extent", "0", "5", "3", "", "", ""}));
    EXPECT_EQ(records[extents + 1], (Record{file, "extent", "1", "400", "10", "", "", ""}));
  }
}

// The missing file comes first and the unknown version stands between two good files, so the
// heading cannot depend on the first file, and a failure that left a record would shift the rows.
TEST(InspectListing, CsvOfSeveralFilesHasOneHeadingAndNoRowsForAFailure) {
  TempDir dir;
  testing::WriteBytes(dir / "a.zcache", testing::SampleCache().Bytes());
  CacheBuilder unknown = testing::SampleCache();
  unknown.version = 0x20000;
  testing::WriteBytes(dir / "unknown.zcache", unknown.Bytes());
  const ProgramResult result =
      RunInspect({"--csv", "missing.zcache", "a.zcache", "unknown.zcache", "a.zcache"}, dir.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.errors,
            Printed("zentrel-inspect: missing.zcache: " + testing::CannotOpenTheFile(dir / "missing.zcache") +
                    "\n"
                    "zentrel-inspect: unknown.zcache: not a zentrel index (version 0x20000 is not one this "
                    "program reads)\n"));
  const std::vector<Record> records = ParseCsv(result.output);
  // The sample has 4 entries and 3 extents, so two listings make 14 rows under one heading. Record
  // 8 is the first row of the second listing, right after records 1 to 7.
  ASSERT_EQ(records.size(), 1 + 2 * 7u);
  EXPECT_EQ(records[1][0], "a.zcache");
  EXPECT_EQ(records[8], (Record{"a.zcache", "entry", "0", "1", "3", "10000", "readme.txt", "true"}));
}

TEST(InspectListing, NdjsonGivesOneObjectALineWithExactNames) {
  TempDir dir;
  const CacheBuilder cache = NamedCache();
  testing::WriteBytes(dir / "cache.zcache", cache.Bytes());
  CacheBuilder unknown = cache;
  unknown.version = 0x20000;
  testing::WriteBytes(dir / "unknown.zcache", unknown.Bytes());
  const ProgramResult result = RunInspect({"--ndjson", "cache.zcache", "missing.zcache", "unknown.zcache"}, dir.path());
  EXPECT_EQ(result.exitStatus, 1);

  const std::string lineEnd = Printed("\n");
  std::vector<json> lines;
  for (std::size_t at = 0; at < result.output.size();) {
    const std::size_t end = result.output.find(lineEnd, at);
    ASSERT_NE(end, std::string::npos) << "the last line ends too";
    // A line break inside a name must have been escaped, or the name of row 3 would split its
    // object in two and the parse would throw.
    lines.push_back(json::parse(result.output.substr(at, end - at)));
    at = end + lineEnd.size();
  }
  ASSERT_EQ(lines.size(), Names().size() + cache.extents.size() + 2);
  for (std::size_t i = 0; i < Names().size(); ++i) {
    const json& line = lines[i];
    EXPECT_EQ(line["file"], "cache.zcache");
    EXPECT_EQ(line["kind"], "entry");
    EXPECT_EQ(line["rowIndex"], i);
    EXPECT_EQ(line["name"], Names()[i].exact) << i;
    EXPECT_EQ(line["firstBlock"], 1000 + 10 * i);
    EXPECT_EQ(line["byteLength"], 4096 * i + 1);
    EXPECT_EQ(line["blocks"], i + 1);
  }
  EXPECT_EQ(lines[11]["nameTerminated"], false);
  // The name can only show U+FFFD for the half pair, so the object also gives the stored units as
  // numbers; the 'x' here compares as 120.
  EXPECT_EQ(lines[12]["nameUnits"], json({0xD800, 'x'}));
  EXPECT_EQ(lines[Names().size() + 1], json::parse(R"({"file": "cache.zcache", "kind": "extent", "rowIndex": 1,
      "firstBlock": 400, "blockCount": 10})"));
  EXPECT_EQ(lines[Names().size() + 2],
            json({{"file", "missing.zcache"}, {"error", testing::CannotOpenTheFile(dir / "missing.zcache")}}));
  EXPECT_EQ(lines.back()["error"], "not a zentrel index (version 0x20000 is not one this program reads)");
}

#ifndef _WIN32
class FileOutput : public bench::CacheOutput {
 public:
  explicit FileOutput(const fs::path& path) : out_(path, std::ios::binary) {}
  bool Append(const std::uint8_t* bytes, std::size_t count) override {
    return static_cast<bool>(out_.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count)));
  }

 private:
  std::ofstream out_;
};

// A reader that stops after the first line: the listing of 200,000 rows ends there, and never as if it had
// been written whole.
TEST(InspectListing, EndsWhenItsReaderCloses) {
  TempDir dir;
  const fs::path cache = dir / "large.zcache";
  {
    // The inner block closes the file before a child opens it: the last bytes may stay in the
    // stream's buffer until its destructor runs.
    FileOutput output(cache);
    ASSERT_TRUE(bench::SyntheticCache({.entries = 200000, .extents = 1000}).Write(output));
  }
  for (const char* listing : {"--ndjson", "--csv"}) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string inspect = testing::Inspect().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child becomes the program, with the pipe as its standard output. SIGPIPE gets its
    // default action back because an ignored signal stays ignored across exec. The child closes
    // its copy of the reading end, or the pipe would not break when the parent closes its own.
    // Status 127, for a failed exec, is neither of the outcomes accepted below.
    if (child == 0) {
      ::signal(SIGPIPE, SIG_DFL);
      ::dup2(pipeEnds[1], STDOUT_FILENO);
      ::close(pipeEnds[0]);
      ::close(pipeEnds[1]);
      ::execl(inspect.c_str(), inspect.c_str(), listing, cache.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeEnds[1]);
    char line[256];
    // The parent has closed its writing end, so a child that ends without output gives 0 here and
    // not an endless wait. At most 256 bytes are read, which leaves the child with most of the
    // listing still to write.
    EXPECT_GT(::read(pipeEnds[0], line, sizeof line), 0) << listing;
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Two endings are accepted: killed by the signal at a write to the closed pipe, or exit status
    // 1 where the write returns an error instead. A status of 0 would claim a whole listing.
    const bool stoppedByThePipe = WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE;
    const bool reportedTheLoss = WIFEXITED(status) && WEXITSTATUS(status) == 1;
    EXPECT_TRUE(stoppedByThePipe || reportedTheLoss) << listing << ": status " << status;
  }
}
#endif

}  // namespace
}  // namespace zentrel
