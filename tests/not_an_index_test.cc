// A file that holds no index the companions read gets one answer from every mode of both: the reason on
// standard error, status 1 (2 under --diff, whose 1 means "different"), nothing on standard output but the
// documents that stand for a failed file and the raw bytes of --header, and no file written.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing::Printed;
using testing::ProgramResult;
using testing::TempDir;
using testing::WriteBytes;

// The length comes from the view, so a literal's closing NUL is left out: Text("ab") is exactly
// the two bytes that make two.bin end inside its version.
std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

// What stdout holds beyond nothing: a JSON document, an NDJSON line, or the bytes under --header.
enum class Output { Nothing, InspectDocument, NdjsonLine, HeaderBytes, UnpackManifest, DiffDocument };

// One way of running a program on a bad file: `unpack` picks zentrel-unpack over zentrel-inspect,
// and `output` picks the check made of standard output.
struct Mode {
  bool unpack;
  std::vector<fs::path> options;  // before the file
  int status;
  Output output;
};

// The option sets, thirteen for zentrel-inspect and five for zentrel-unpack, which the test
// crosses with each of its files. An InspectDocument row needs at least one option, and --header
// has to stand last in it, because the test tells by the last option whether to expect a layout.
const std::vector<Mode>& Modes() {
  static const std::vector<Mode> modes = {
      {false, {}, 1, Output::Nothing},
      {false, {"--entries"}, 1, Output::Nothing},
      {false, {"--check"}, 1, Output::Nothing},
      {false, {"--plan"}, 1, Output::Nothing},
      {false, {"--csv"}, 1, Output::Nothing},
      {false, {"--csv=exact"}, 1, Output::Nothing},
      {false, {"--ndjson"}, 1, Output::NdjsonLine},
      {false, {"--json", "--entries", "--check"}, 1, Output::InspectDocument},
      {false, {"--header"}, 1, Output::HeaderBytes},
      {false, {"--json", "--header"}, 1, Output::InspectDocument},
      {false, {"--html", "page.html"}, 1, Output::Nothing},
      {false, {"--diff", "--plan"}, 2, Output::Nothing},
      {false, {"--diff", "--json", "--plan"}, 2, Output::DiffDocument},
      {true, {}, 1, Output::Nothing},
      {true, {"-l"}, 1, Output::Nothing},
      {true, {"-t"}, 1, Output::Nothing},
      {true, {"-p"}, 1, Output::Nothing},
      {true, {"--json", "-l"}, 1, Output::UnpackManifest},
  };
  return modes;
}

TEST(NotAnIndex, EveryModeOfBothProgramsGivesTheSameAnswer) {
  testing::CacheBuilder later = testing::SampleCache();
  later.version = 0x10018;
  struct File {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string problem;
    std::size_t headerBytes;  // what --header shows; 0 where there is no version to tell
  };
  const std::string notes = "# Notes\n" + std::string(200, '.') + "\n";
  const std::vector<File> files = {
      {"notes.txt", Text(notes), "not a zentrel index (version 0x6F4E2023 is not one this program reads)", 132},
      {"short.txt", Text("# Notes\n"), "not a zentrel index (version 0x6F4E2023 is not one this program reads)", 8},
      {"later.zcache", later.Bytes(), "not a zentrel index (version 0x10018 is not one this program reads)", 132},
      {"two.bin", Text("ab"),
       "cannot load the index: the file ends after 2 bytes, before the end of a header (132 bytes)", 0},
  };
  for (const File& file : files) {
    for (const Mode& mode : Modes()) {
      // Of a later revision of the family, --plan tells what a save would write (Plan.OfALaterVersion...).
      const bool planned = std::find(mode.options.begin(), mode.options.end(), "--plan") != mode.options.end();
      if (planned && file.bytes == later.Bytes()) continue;
      TempDir dir;
      WriteBytes(dir / file.name, file.bytes);
      std::vector<fs::path> arguments = mode.options;
      arguments.push_back(file.name);
      std::string shown = file.name;
      for (const fs::path& option : mode.options) {
        shown += ' ';
        shown += option.string();
      }
      SCOPED_TRACE((mode.unpack ? "zentrel-unpack " : "zentrel-inspect ") + shown);
      const ProgramResult result =
          mode.unpack ? testing::RunUnpack(arguments, dir.path()) : testing::RunInspect(arguments, dir.path());
      EXPECT_EQ(result.exitStatus, mode.status);
      std::string said = file.name;  // the message without the program's name: a manifest's "error"
      said += ": ";
      said += file.problem;
      EXPECT_EQ(result.errors, Printed((mode.unpack ? "zentrel-unpack: " : "zentrel-inspect: ") + said + "\n"));
      switch (mode.output) {
        case Output::Nothing:
          EXPECT_EQ(result.output, "");
          break;
        case Output::NdjsonLine:
          EXPECT_EQ(json::parse(result.output), json({{"file", file.name}, {"error", file.problem}}));
          break;
        case Output::InspectDocument: {
          const json documents = json::parse(result.output);
          ASSERT_EQ(documents.size(), 1u);
          const json& document = documents[0];
          EXPECT_EQ(document["file"], file.name);
          EXPECT_EQ(document["error"], file.problem);
          const bool header = mode.options.back() == "--header" && file.headerBytes != 0;
          EXPECT_EQ(document.size(), header ? 3u : 2u) << document.dump();  // no header, no figures
          if (!header) break;
          std::string hex;
          for (const json& span : document["layout"]["header"]) {
            EXPECT_TRUE(span["field"].is_null());
            hex += span["hex"];
          }
          EXPECT_EQ(hex.size(), 2 * file.headerBytes);
          EXPECT_EQ(hex.substr(0, 8), file.bytes[0] == '#' ? "23204e6f" : "18000100");
          EXPECT_EQ(document["layout"]["tables"], json::array());
          break;
        }
        case Output::HeaderBytes:
          if (file.headerBytes == 0) {
            EXPECT_EQ(result.output, "");
          } else {
            EXPECT_TRUE(result.output.starts_with(
                Printed(std::string(file.name) + "\n  header bytes (the version is unknown, so no field is read):\n")))
                << result.output;
            EXPECT_EQ(result.output.find("capacity"), std::string::npos);
          }
          break;
        case Output::UnpackManifest: {
          const json manifest = json::parse(result.output);
          EXPECT_EQ(manifest["error"], said);
          EXPECT_EQ(manifest["entries"], json::array());
          break;
        }
        case Output::DiffDocument:
          EXPECT_EQ(json::parse(result.output)["error"], said);
          break;
      }
      // Nothing was written: no page, no folder.
      std::vector<fs::path> left;
      for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
      EXPECT_EQ(left, std::vector<fs::path>{file.name});
    }
  }
}

}  // namespace
}  // namespace zentrel
