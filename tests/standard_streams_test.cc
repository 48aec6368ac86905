// What the three drivers do with standard output that goes into a file the run reads (`>> cache`,
// `1<> cache`) and with standard output that was closed when the program started, run in-process on a file
// system and a console that say so. The CLI tests prove the real programs with real streams.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "hdr/extraction.h"
#include "inspect/inspection.h"
#include "platform/page_memory.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"
#include "tests/support/unpack_under_test.h"
#include "text/problem_text.h"
#include "unpack/unpacking.h"

namespace zentrel {
namespace {

using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Cache = "cache.zcache";
const NativePath Other = "other.zcache";
const NativePath Link = "link.zcache";  // a link to the cache
const NativePath Output = "out.hdr";
const NativePath Page = "cache.html";
const NativePath Out = "out";

using Driver = std::function<int(const std::vector<NativePath>&, Environment)>;

struct Program {
  const char* name;
  Driver run;
};
const Program Hdr{"zentrel-hdr", hdr::RunExtraction};
const Program Inspect{"zentrel-inspect", inspect::RunInspection};
const Program Unpack{"zentrel-unpack", unpack::RunUnpack};

// A sound cache with data behind its one entry, which every mode of every program takes without a finding.
std::vector<std::uint8_t> SoundCache() {
  testing::CacheBuilder cache;
  cache.blockSize = 512;
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  cache.entries = {testing::Entry(u"readme.txt", 8, 1000)};
  return cache.Bytes();
}

struct ProgramRun {
  TestFileSystem files;
  TestConsole console;
  TestDesktop desktop;
  int status = -1;
};

// Runs `program` with `arguments` after argument 0 on the cache and another copy of it, after `arrange`.
void RunProgram(ProgramRun& run, const Program& program, const std::vector<NativePath>& arguments,
                const std::function<void(ProgramRun&)>& arrange) {
  run.files.Add(Cache, SoundCache());
  run.files.Add(Other, SoundCache());
  run.files.AddLink(Link, Cache);
  run.files.readsInWholeSectors = false;  // the entries' data, the page
  arrange(run);
  std::vector<NativePath> all = {program.name};
  all.insert(all.end(), arguments.begin(), arguments.end());
  run.status = program.run(all, {run.files, run.console, run.desktop, SystemPageMemory()});
}

// Standard output that goes into a file the run reads is refused in every mode before anything is written:
// the run writes nothing at all, and its message goes to standard error, unless that goes into the file too.
TEST(StandardStreams, OutputIntoAFileTheRunReadsWritesNothing) {
  const std::string intoTheCache =
      "Can not open cache.zcache\nzentrel-hdr: standard output goes into the cache, which is never written: send "
      "the messages elsewhere\n";
  const auto into = [](const NativePath& path) {
    return std::string("zentrel-inspect: ") + OutputIntoFileText(path.string()) + "\n";
  };
  struct Case {
    const char* what;
    const Program& program;
    std::vector<NativePath> arguments;
    NativePath into;  // the file standard output goes into
    bool errorsToo;   // standard error goes there as well
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"an extraction", Hdr, {Cache, Output}, Cache, false, 1, intoTheCache},
      {"an extraction, standard error there too", Hdr, {Cache, Output}, Cache, true, 1, ""},
      {"a summary", Inspect, {Cache}, Cache, false, 1, into(Cache)},
      {"the second file of a JSON report", Inspect, {"--json", Other, Cache}, Cache, false, 1, into(Cache)},
      {"a file named by a link", Inspect, {Link}, Cache, false, 1, into(Link)},
      {"a comparison", Inspect, {"--diff", Other, Cache}, Cache, false, 2, into(Cache)},
      {"a page to a file", Inspect, {"--html", Page, Cache}, Cache, false, 1, into(Cache)},
      {"a page, standard error there too", Inspect, {"--html", "-", Cache}, Cache, true, 1, ""},
      {"-p", Unpack, {"-p", Cache}, Cache, false, 1, "zentrel-unpack: " + OutputIntoFileText("cache.zcache") + "\n"},
      {"an extraction into a folder, with its manifest",
       Unpack,
       {"--json", "-d", Out, Cache},
       Cache,
       false,
       1,
       "zentrel-unpack: " + OutputIntoFileText("cache.zcache") + "\n"},
      {"a listing, standard error there too", Unpack, {"-l", Cache}, Cache, true, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    RunProgram(run, c.program, c.arguments, [&c](ProgramRun& r) {
      r.files.streams.output = r.files.IdentityOf(c.into);
      if (c.errorsToo) r.files.streams.error = r.files.IdentityOf(c.into);
    });
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console.output, "");
    EXPECT_EQ(run.console.errors, c.errors);
    EXPECT_EQ(run.files.Bytes(Cache), SoundCache());
    EXPECT_EQ(run.files.Paths(), (std::set<NativeString>{Cache.native(), Other.native(), Link.native()}))
        << "no output, page or folder";
  }

  // Standard output that goes elsewhere, or whose file the system cannot tell, is no reason to refuse.
  struct Harmless {
    const char* what;
    std::function<void(ProgramRun&)> arrange;
  };
  const std::vector<Harmless> harmless = {
      {"another file",
       [](ProgramRun& r) {
         r.files.streams.output = FileIdentity{9, 9};
       }},
      {"a file the system cannot tell",
       [](ProgramRun& r) {
         r.files.streams.output = r.files.IdentityOf(Cache);
         r.files.Faults(Cache).identityUnknown = true;
       }},
  };
  for (const Harmless& h : harmless) {
    SCOPED_TRACE(h.what);
    for (const Program* program : {&Hdr, &Inspect, &Unpack}) {
      ProgramRun run;
      RunProgram(run, *program, {Cache}, h.arrange);
      EXPECT_NE(run.console.output, "") << program->name;
    }
  }
}

// A standard output closed when the program started (the null device since) fails the runs whose product
// it is, data for a program or a browser, before any work; a report for people is written as ever, and the
// run's status is that of its work.
TEST(StandardStreams, ClosedOutputFailsTheRunsWhoseProductItIs) {
  const auto closed = [](const char* program, std::string_view product) {
    return std::string(program) + ": " + ClosedOutputText(product) + "\n";
  };
  struct Case {
    const Program& program;
    std::vector<NativePath> arguments;
    int status;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {Unpack, {"-p", Cache}, 1, closed("zentrel-unpack", "the entries' data")},
      {Unpack, {"--json", "-l", Cache}, 1, closed("zentrel-unpack", "the manifest")},
      {Unpack, {"--json", "-d", Out, Cache}, 1, closed("zentrel-unpack", "the manifest")},
      {Inspect, {"--html", "-", Cache}, 1, closed("zentrel-inspect", "the page")},
      {Inspect, {"--csv", Cache}, 1, closed("zentrel-inspect", "the CSV")},
      {Inspect, {"--ndjson", Cache}, 1, closed("zentrel-inspect", "the NDJSON")},
      {Inspect, {"--json", Cache}, 1, closed("zentrel-inspect", "the JSON")},
      {Inspect, {"--diff", "--json", Cache, Other}, 2, closed("zentrel-inspect", "the JSON")},
      // Reports for people, and products that go elsewhere.
      {Unpack, {"-d", Out, Cache}, 0, ""},
      {Unpack, {"-l", Cache}, 0, ""},
      {Unpack, {"-t", Cache}, 0, ""},
      {Inspect, {"--check", "--entries", Cache}, 0, ""},
      {Inspect, {"--diff", Cache, Other}, 0, ""},
      {Inspect, {"--html", Page, Cache}, 0, ""},
      {Hdr, {Cache, Output}, 0, ""},
  };
  for (const Case& c : cases) {
    std::string shown = c.program.name;
    for (const NativePath& argument : c.arguments) shown.append(" ").append(argument.string());
    SCOPED_TRACE(shown);
    ProgramRun run;
    RunProgram(run, c.program, c.arguments, [](ProgramRun& r) { r.console.outputClosedAtStart = true; });
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.console.errors, c.errors);
    if (c.status == 0) {
      EXPECT_TRUE(!run.console.output.empty() || run.files.Exists(Page)) << "the work is done";
    } else {
      EXPECT_EQ(run.console.output, "");
      EXPECT_FALSE(run.files.Exists(Out)) << "no work for a product that would reach nobody";
    }
  }
}

}  // namespace
}  // namespace zentrel
