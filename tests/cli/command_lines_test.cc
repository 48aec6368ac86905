/*
 * Runs the three built programs as real processes and compares exit status, both output streams
 * and created files with a table of expectations. Each row gets a fresh folder with its input
 * files, runs with that folder as its working directory and has its text judged by Holds, so no
 * row depends on another. A second test asks for help and version with nobody reading the output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/system_kind.h"
#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_under_test.h"
#include "tests/support/unpack_under_test.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::CacheBuilder;
using testing::Entry;
using testing::Printed;
using testing::ProgramResult;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteBytes;

// The command lines that each program's usage and help describe, every spelling of each option, as the
// three programs read them with one grammar: each must keep doing what it did. Run in a folder of the
// test's own holding a cache with data behind its entries (`cache.zcache`), its extraction
// (`index.hdr`) and a second cache (`other.zcache`); `{}` in an argument stands for that folder.
struct CommandLine {
  // Points at a path that testing::Tool(), Inspect() or Unpack() hands back by reference; the row
  // does not own it.
  const fs::path* program;
  std::vector<std::string> arguments;
  // In the rows, 0 is success, and for --diff also means no differences; 1 is a failed run or a
  // difference found; 2 is a command line that zentrel-inspect or zentrel-unpack refuses.
  // zentrel-hdr without arguments prints its usage and ends with 1.
  int status;
  std::optional<std::string> output;  // text that standard output holds ("" for nothing at all), when it says
  std::optional<std::string> errors;  // the same of standard error
  // Relative to the run's folder; when empty, no file is looked for.
  std::string written = {};           // a file that the run leaves in the folder
};

CacheBuilder DataCache() {
  CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  // The lengths add up to 1000 + 512 + 5000 = 6512 bytes, the total that the unpack rows expect.
  // notes.md is row 1, starts at block 20 and fills exactly one 512-byte block, hence
  // "entry,1,20,1,512,notes.md,true" in the CSV rows. A change here must be carried into those
  // rows.
  cache.entries = {Entry(u"readme.txt", 40, 1000), Entry(u"notes.md", 20, 512), Entry(u"photos/cat.jpg", 8, 5000)};
  return cache;
}

// Judges one stream of one row. No expectation (`{}` in a row) passes whatever was printed, an
// empty one demands silence, and other text need only occur somewhere, so the version rows can
// give "zentrel-hdr " and leave out the number.
bool Holds(const std::string& text, const std::optional<std::string>& wanted) {
  if (!wanted) return true;
  // The empty case needs its own test: searching for an empty string succeeds at position 0 of
  // every text and would let unwanted output pass.
  return wanted->empty() ? text.empty() : text.find(Printed(*wanted)) != std::string::npos;
}

TEST(CommandLines, EveryDocumentedFormOfEachProgramKeepsWorking) {
  const fs::path& hdr = testing::Tool();
  const fs::path& inspect = testing::Inspect();
  const fs::path& unpack = testing::Unpack();
  // Elsewhere than on Windows the "/?" rows fall back to --help and repeat an earlier row, which
  // keeps one table for both.
  const std::string help = BuiltForWindows ? "/?" : "--help";
  // Some rows turn on the place of an argument. After "--", "-n" is a pattern, hence "no entry
  // matches -n"; --html takes cache.zcache as its page and then finds no file to draw; "-qd" joins
  // a flag to an option whose value is the next argument. Entries are numbered from 0, so "#0"
  // lists readme.txt. Excluding *.md leaves two of the three entries, and the count reads "2 of 2"
  // because it covers only the entries selected.
  const std::vector<CommandLine> lines = {
      {&hdr, {}, 1, "Usage: Drop zentrel cache file to this program\n", ""},
      {&hdr, {"cache.zcache", "out.hdr"}, 0, "done\n", "", "out.hdr"},
      {&hdr, {"index.hdr", "again.hdr"}, 0, "done\n", "", "again.hdr"},
      {&hdr, {"missing.zcache", "out.hdr"}, 1, "Can not open missing.zcache\n", ""},
      {&hdr, {"--help"}, 0, "Usage: zentrel-hdr CACHE [OUTPUT]\n", ""},
      {&hdr, {"-h"}, 0, "Usage: zentrel-hdr CACHE [OUTPUT]\n", ""},
      {&hdr, {help}, 0, "Usage: zentrel-hdr CACHE [OUTPUT]\n", ""},
      {&hdr, {"--version"}, 0, "zentrel-hdr ", ""},

      {&inspect, {"cache.zcache"}, 0, "  block size     512 bytes\n", ""},
      {&inspect, {"cache.zcache", "index.hdr"}, 0, "\nindex.hdr: extracted index\n", ""},
      {&inspect, {"--json", "cache.zcache"}, 0, "[\n{\n  \"file\": \"cache.zcache\",\n", ""},
      {&inspect, {"--entries", "cache.zcache"}, 0, "  entries:\n", ""},
      {&inspect, {"--header", "cache.zcache"}, 0, "  header bytes:\n", ""},
      {&inspect, {"--plan", "cache.zcache"}, 0, "  plan: what a save (an extraction) would do\n", ""},
      {&inspect, {"--check", "cache.zcache"}, 0, "  check: sound, nothing found\n", ""},
      {&inspect, {"--json", "--entries", "--header", "--plan", "--check", "cache.zcache"}, 0, "  \"findings\": []", ""},
      {&inspect, {"cache.zcache", "--entries", "--json"}, 0, "  \"entries\": [\n", ""},
      {&inspect,
       {"--csv", "cache.zcache"},
       0,
       "file,kind,rowIndex,firstBlock,blocks,byteLength,name,nameTerminated",
       ""},
      {&inspect, {"--csv=spreadsheet", "cache.zcache"}, 0, "cache.zcache,entry,1,20,1,512,notes.md,true", ""},
      {&inspect, {"--csv=exact", "cache.zcache"}, 0, "cache.zcache,entry,1,20,1,512,notes.md,true", ""},
      {&inspect, {"--ndjson", "cache.zcache"}, 0, "{\"file\":\"cache.zcache\",\"kind\":\"entry\",\"rowIndex\":0,", ""},
      {&inspect, {"--diff", "cache.zcache", "cache.zcache"}, 0, "no differences\n", ""},
      {&inspect, {"--diff", "cache.zcache", "other.zcache"}, 1, "  old            cache.zcache\n", ""},
      {&inspect, {"--diff", "--json", "cache.zcache", "other.zcache"}, 1, "  \"old\": \"cache.zcache\",\n", ""},
      {&inspect, {"--diff", "--data", "cache.zcache", "other.zcache"}, 1, "  new            other.zcache\n", ""},
      {&inspect,
       {"--diff", "--plan", "cache.zcache"},
       1,
       "  new            what a save of the old index would write\n",
       ""},
      {&inspect, {"--diff", "--plan", "--json", "cache.zcache"}, 1, "  \"plan\": true,\n", ""},
      {&inspect, {"--check", "--quiet", "cache.zcache", "index.hdr"}, 0, "", ""},
      {&inspect, {"--check", "-q", "other.zcache", "missing.zcache"}, 1, "", "missing.zcache: cannot open the file"},
      {&inspect, {"--diff", "-q", "cache.zcache", "cache.zcache"}, 0, "", ""},
      {&inspect, {"--diff", "--quiet", "cache.zcache", "other.zcache"}, 1, "", ""},
      {&inspect, {"--diff", "--plan", "-q", "cache.zcache"}, 1, "", ""},
      {&inspect, {"--diff", "--stat", "cache.zcache", "other.zcache"}, 1, "\n  new            other.zcache\n", ""},
      {&inspect,
       {"--quiet", "cache.zcache"},
       2,
       "",
       "zentrel-inspect: --quiet goes with --check alone, or with --diff"},
      {&inspect, {"--check", "--json", "-q", "cache.zcache"}, 2, "", "zentrel-inspect: --quiet goes with --check"},
      {&inspect, {"--stat", "cache.zcache"}, 2, "", "zentrel-inspect: --stat goes with --diff"},
      {&inspect, {"--diff", "--stat", "-q", "cache.zcache", "other.zcache"}, 2, "", "choose one"},
      {&inspect, {"--html", "page.html", "cache.zcache"}, 0, "", "", "page.html"},
      {&inspect, {"--html=page.html", "cache.zcache"}, 0, "", "", "page.html"},
      {&inspect, {"--html", "-", "cache.zcache"}, 0, "<!DOCTYPE html>", ""},
      {&inspect, {"--", "cache.zcache"}, 0, "cache.zcache: cache\n", ""},
      {&inspect,
       {"--help"},
       0,
       "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n",
       ""},
      {&inspect, {"-h"}, 0, "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n", ""},
      {&inspect, {help}, 0, "Usage: zentrel-inspect [--json] [--entries] [--header] [--plan] [--check] FILE...\n", ""},
      {&inspect, {"--version"}, 0, "zentrel-inspect ", ""},
      {&inspect, {}, 2, "", "zentrel-inspect: no file named: name a cache or an extracted index file\n"},
      // An operand in the wrong place is answered with what was expected there.
      {&inspect,
       {"--html", "cache.zcache"},
       2,
       "",
       "zentrel-inspect: no file named to draw: --html OUT.html FILE, the page's file first\n"},

      {&unpack, {"cache.zcache"}, 0, "written: 3 of 3 entries (6512 bytes) into cache\n", "", "cache/readme.txt"},
      {&unpack, {"-l", "cache.zcache"}, 0, "\"notes.md\"\n", ""},
      {&unpack, {"--list", "cache.zcache", "*.md"}, 0, "\"notes.md\"\n", ""},
      {&unpack, {"-lq", "cache.zcache", "#0"}, 0, "\"readme.txt\"\n", ""},
      {&unpack, {"-l", "-q", "cache.zcache"}, 0, "\"photos/cat.jpg\"\n", ""},
      {&unpack, {"-t", "cache.zcache"}, 0, "tested: 3 of 3 entries (6512 bytes)\n", ""},
      {&unpack, {"--test", "-q", "cache.zcache"}, 0, "", ""},
      {&unpack, {"-p", "cache.zcache", "notes.md"}, 0, {}, ""},
      {&unpack, {"--to-stdout", "cache.zcache", "#1"}, 0, {}, ""},
      {&unpack, {"-d", "out", "cache.zcache"}, 0, "into out\n", "", "out/notes.md"},
      {&unpack, {"-dout", "cache.zcache"}, 0, "into out\n", "", "out/notes.md"},
      {&unpack, {"--directory=out", "cache.zcache"}, 0, "into out\n", "", "out/notes.md"},
      {&unpack,
       {"--directory", "out", "cache.zcache", "photos/*"},
       0,
       "written: 1 of 1 entry",
       "",
       "out/photos/cat.jpg"},
      {&unpack, {"-x", "*.md", "-d", "out", "cache.zcache"}, 0, "written: 2 of 2 entries", "", "out/readme.txt"},
      {&unpack, {"--exclude=*.md", "-qd", "out", "cache.zcache"}, 0, "", "", "out/readme.txt"},
      {&unpack, {"-d", "out", "-o", "cache.zcache"}, 0, "into out\n", "", "out/notes.md"},
      {&unpack, {"-n", "--directory", "out", "cache.zcache"}, 0, "into out\n", "", "out/notes.md"},
      {&unpack, {"--json", "-d", "out", "cache.zcache"}, 0, "  \"cache\": \"cache.zcache\",\n", "", "out/notes.md"},
      {&unpack, {"-l", "--", "cache.zcache", "-n"}, 1, {}, "zentrel-unpack: no entry matches -n\n"},
      {&unpack,
       {"-l", "cache.zcache", "other.zcache"},
       1,
       {},
       "zentrel-unpack: no entry matches other.zcache (a file: one run reads one CACHE, and the arguments after it "
       "are patterns)\n"},
      {&unpack, {"--help"}, 0, "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n]", ""},
      {&unpack, {"-h"}, 0, "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n]", ""},
      {&unpack, {help}, 0, "Usage: zentrel-unpack [-l | -t | -p] [-d DIR] [-o | -n]", ""},
      {&unpack, {"--version"}, 0, "zentrel-unpack ", ""},
      {&unpack,
       {},
       2,
       "",
       "zentrel-unpack: no cache file named: CACHE comes first, then the patterns of the entries to take\n"},
  };
  const CacheBuilder cache = DataCache();
  CacheBuilder other = DataCache();
  // The one difference between the caches, on which the --diff rows with status 1 for two files
  // rest: notes.md grows from 512 to 600 bytes, more than one block holds.
  other.entries[1].byteLength = 600;
  for (const CommandLine& line : lines) {
    // A new folder for each row: a file left by an earlier run would satisfy the check for
    // `written`, and the many rows that extract into "out" would meet each other's files.
    TempDir dir;
    WriteBytes(dir / "cache.zcache", cache.Bytes());
    WriteBytes(dir / "other.zcache", other.Bytes());
    // The index comes from a run of the tool, so the rows that read index.hdr get a real
    // extraction. A failure ends the whole test, since those rows would lack their input.
    ASSERT_EQ(testing::RunTool({dir / "cache.zcache", dir / "index.hdr"}).exitStatus, 0);
    // The program's own path goes first, as argument zero; the row's arguments follow it.
    std::vector<fs::path> arguments{*line.program};
    std::string shown = line.program->filename().string();
    for (const std::string& argument : line.arguments) {
      arguments.emplace_back(argument);
      shown += " " + argument;
    }
    // Names the command in each failure below, which would otherwise point at the same line for
    // every row.
    SCOPED_TRACE(shown);
    // The working directory lets bare names resolve in the row's folder, so messages show them as
    // typed, as in "Can not open missing.zcache".
    const ProgramResult result =
        RunProgram({.executable = *line.program, .arguments = arguments, .workingDirectory = dir.path()});
    // These checks do not stop the loop, so one run of the test reports every row that broke.
    EXPECT_EQ(result.exitStatus, line.status) << result.errors;
    EXPECT_TRUE(Holds(result.output, line.output)) << result.output;
    EXPECT_TRUE(Holds(result.errors, line.errors)) << result.errors;
    // Only existence is checked, not contents. No name given in `written` is laid down before the
    // run, so finding the file shows that this run made it.
    if (!line.written.empty()) {
      EXPECT_TRUE(fs::exists(dir / line.written));
    }
  }
}

// The help and the version are what a person asked for: when they cannot be written (a pipe whose reader
// is gone, a full disk), nobody received them, and every program says so by its status.
TEST(CommandLines, AnswersThatNobodyReceivesFail) {
  // No folder is prepared, as neither question names a cache.
  for (const fs::path* program : {&testing::Tool(), &testing::Inspect(), &testing::Unpack()}) {
    for (const char* question : {"--help", "--version"}) {
      SCOPED_TRACE(program->filename().string() + " " + question);
      const ProgramResult result =
          RunProgram({.executable = *program, .arguments = {*program, question}, .outputReaderGone = true});
      // The table above expects 0 for the same questions, so the 1 comes from the lost output
      // alone.
      EXPECT_EQ(result.exitStatus, 1);
    }
  }
}

}  // namespace
}  // namespace zentrel
