// zentrel-inspect --diff --html, run in-process on a file system and a console of the test's own: the page's
// data holds the rows that --diff --json lists, and both maps on one scale; the page goes where the other
// page goes and never over either file compared. What the page draws is tested in a real browser
// (tests/browser/).
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "inspect/inspection.h"
#include "platform/page_memory.h"
#include "platform/path_text.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"

namespace zentrel::inspect {
namespace {

using nlohmann::json;
using testing::CacheBuilder;
using testing::SampleCache;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

const NativePath Old = "old.zcache";
const NativePath New = "new.zcache";
const NativePath Page = "diff.html";

int Inspect(TestFileSystem& files, TestConsole& console, std::vector<NativePath> arguments) {
  TestDesktop desktop;
  files.readsInWholeSectors = false;
  arguments.insert(arguments.begin(), "/tools/zentrel-inspect");
  return RunInspection(arguments, {files, console, desktop, SystemPageMemory()});
}

json PageData(const std::string& page, const std::string& element) {
  const std::string open = "<script type=\"application/json\" id=\"zentrel-" + element + "\">";
  const std::size_t start = page.find(open);
  const std::size_t end = page.find("</script>", start);
  if (start == std::string::npos || end == std::string::npos) return nullptr;
  return json::parse(page.substr(start + open.size(), end - start - open.size()));
}

// The sample, and beside it one with a row of every kind of change, one name markup and script.
CacheBuilder Changed() {
  CacheBuilder cache = SampleCache();
  cache.saveCount += 1;
  cache.entries[1].firstBlock += 50;                                                         // moved
  cache.entries[2].byteLength += 9000;                                                       // resized
  cache.entries[3].name = std::u16string(u"</script><img src=x onerror=alert(1)>") + u'\0';  // renamed
  cache.entries.erase(cache.entries.begin());                                                // removed
  cache.entries.push_back(cache.entries[0]);                                                 // added
  cache.entries.back().name = std::u16string(u"new/\u6771\u4eac.ogg") + u'\0';
  cache.entries.back().firstBlock = 480;
  cache.extents[2].firstBlock += 7;
  return cache;
}

TEST(InspectDiffPage, HoldsTheRowsThatTheJsonListsAndBothMapsOnOneScale) {
  TestFileSystem files;
  files.Add(Old, SampleCache().Bytes());
  files.Add(New, Changed().Bytes());
  TestConsole report;
  ASSERT_EQ(Inspect(files, report, {"--diff", "--json", Old, New}), 1) << report.errors;
  const json expected = json::parse(report.output);
  TestConsole console;
  ASSERT_EQ(Inspect(files, console, {"--diff", "--html", Page, Old, New}), 1) << console.errors;
  EXPECT_EQ(console.output, "");
  EXPECT_EQ(console.errors, "");
  const std::string page(files.Bytes(Page).begin(), files.Bytes(Page).end());
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("content=\"default-src 'none'; script-src 'sha256-"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos) << "a name is never markup";

  const json data = PageData(page, "data");
  const json rows = PageData(page, "rows");
  ASSERT_TRUE(data.is_object());
  ASSERT_TRUE(rows.is_object());
  EXPECT_EQ(data["summary"], expected["summary"]);
  EXPECT_EQ(data["first"], rows) << "the first rows are the rows";
  ASSERT_EQ(data["header"].size(), expected["header"].size());
  EXPECT_EQ(data["header"][0][0], expected["header"][0]["field"]);
  EXPECT_EQ(data["header"][0][3], std::to_string(expected["header"][0]["old"].get<std::uint64_t>()));
  EXPECT_EQ(data["counts"]["entries"]["unchanged"], 0);
  EXPECT_EQ(data["counts"]["extents"]["unchanged"], 2);

  // Row by row, the same rows in the same order, with the same changes.
  static const char* Changes[] = {"moved", "resized", "renamed", "trimmedWords", "carriedWords", "data"};
  static const char* Kinds[] = {"removed", "changed", "added"};
  for (const char* table : {"entries", "extents"}) {
    SCOPED_TRACE(table);
    const json& listed = expected[table];
    const json& columns = rows[table];
    ASSERT_EQ(columns["change"].size(), listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(Kinds[columns["change"][i].get<int>()], listed[i]["change"]) << i;
      json changes = json::array();
      for (unsigned bit = 0; bit < 6; ++bit) {
        if (columns["changes"][i].get<unsigned>() & (1u << bit)) changes.push_back(Changes[bit]);
      }
      EXPECT_EQ(changes, listed[i]["changes"]) << i;
      const auto rowOf = [](const json& side) { return side.is_null() ? -1 : side["rowIndex"].get<int>(); };
      EXPECT_EQ(columns["oldRow"][i], rowOf(listed[i]["old"])) << i;
      EXPECT_EQ(columns["newRow"][i], rowOf(listed[i]["new"])) << i;
      if (!listed[i]["new"].is_null()) {
        EXPECT_EQ(columns["newFirstBlock"][i], listed[i]["new"]["firstBlock"]) << i;
      }
    }
  }
  // The renamed entry carries both names as the text report shows them, without their quotes.
  const json& names = rows["entries"]["name"];
  const json& oldNames = rows["entries"]["oldName"];
  const auto renamed = std::find(names.begin(), names.end(), "</script><img src=x onerror=alert(1)>");
  ASSERT_NE(renamed, names.end());
  EXPECT_EQ(oldNames[renamed - names.begin()], "m\u00fcsic/\u6771\u4eac.ogg");
  EXPECT_EQ(std::count_if(oldNames.begin(), oldNames.end(), [](const json& name) { return !name.is_null(); }), 1);

  // One scale for both: the sample's 512 blocks a block a cell, the removed entry 0 (blocks 1-3) on the
  // old map, the added entry (from block 480) on the new, the moved entry where it was and where it went.
  const json& map = data["map"];
  EXPECT_EQ(map["blocksPerCell"], 1);
  const std::string oldCells = map["old"]["cells"];
  const std::string newCells = map["new"]["cells"];
  ASSERT_EQ(oldCells.size(), newCells.size());
  const auto kind = [&](const std::string& cells, std::size_t block) {
    return map["kinds"][cells[block] - '0'].get<std::string>();
  };
  EXPECT_EQ(kind(oldCells, 0), "index");
  EXPECT_EQ(kind(oldCells, 2), "removed");
  EXPECT_EQ(kind(newCells, 2), "free");
  EXPECT_EQ(kind(newCells, 480), "added");
  EXPECT_EQ(kind(oldCells, 102), "moved");
  EXPECT_EQ(kind(newCells, 152), "moved");
}

// Where the page goes, and what it is never written over: either file compared, by whatever name, or a
// file of the index family. A page that is not written is trouble (2), as for diff(1).
TEST(InspectDiffPage, IsNeverWrittenOverEitherFileCompared) {
  struct Case {
    const char* what;
    std::vector<NativePath> arguments;
    NativePath alias;  // a name of the old or new file that the page is asked to go to
    NativePath of;
    int status;
    bool written;
  };
  const NativePath Alias = "other-name.html";
  for (const Case& c : std::vector<Case>{
           {"a new file", {"--diff", "--html", Page, Old, New}, {}, {}, 1, true},
           {"the old file by another name", {"--diff", "--html", Alias, Old, New}, Alias, Old, 2, false},
           {"the new file by another name", {"--diff", "--html", Alias, Old, New}, Alias, New, 2, false},
           {"the new file itself", {"--diff", "--html", New, Old, New}, {}, {}, 2, false},
           {"the plan's file", {"--diff", "--plan", "--html", Alias, Old}, Alias, Old, 2, false},
           {"the plan, a new file", {"--diff", "--plan", "--html", Page, Old}, {}, {}, 1, true},
           {"two files alike", {"--diff", "--html", Page, Old, Old}, {}, {}, 0, true},
       }) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.Add(Old, SampleCache().Bytes());
    files.Add(New, Changed().Bytes());
    if (!c.alias.empty()) files.Alias(c.alias, c.of);
    TestConsole console;
    EXPECT_EQ(Inspect(files, console, c.arguments), c.status) << console.errors;
    EXPECT_EQ(files.Bytes(Old), SampleCache().Bytes());
    EXPECT_EQ(files.Bytes(New), Changed().Bytes());
    EXPECT_EQ(files.Exists(Page), c.written);
    if (!c.written) {
      EXPECT_NE(console.errors.find("the page is not written there"), std::string::npos);
    }
  }
  TestFileSystem files;
  files.Add(Old, SampleCache().Bytes());
  files.Add(New, Changed().Bytes());
  TestConsole console;
  EXPECT_EQ(Inspect(files, console, {"--diff", "--html", "-", Old, New}), 1);
  EXPECT_EQ(console.output.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(PageData(console.output, "rows").is_object());
}

}  // namespace
}  // namespace zentrel::inspect
