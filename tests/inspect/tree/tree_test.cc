/*
 * Checks the folder tree that zentrel-inspect gives for a cache, both as a text table and as JSON.
 * The tests start from KnownFolders(), change the cache in memory where needed, write it to a
 * temporary folder through Written() and run the program on that file. FoldersOf() turns a JSON
 * document into rows that compare and print whole, so one expectation covers names, nesting, order
 * and sums. Rows come depth first: a folder stands before the folders inside it, and its children
 * name it by row index.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/inspect_under_test.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::CacheBuilder;
using testing::CannotOpenTheFile;
using testing::Printed;
using testing::ProgramResult;
using testing::RunInspect;
using testing::Sample;
using testing::SampleCache;
using testing::Shown;
using testing::StoredName;
using testing::TempDir;
using testing::WriteBytes;

// A cache of 4 KiB blocks whose names make known folders: two levels, a name that splits at '\' since it
// has no '/', one whose '\' is part of a folder's name since it has a '/', separators at the start and
// doubled, and a name outside any folder.
CacheBuilder KnownFolders() {
  // The sample's own entries, extents and trailing data go, so that the sums come from the eight
  // names alone: 4096 + 8193 + 100 + 20000 + 1 + 0 + 5000 + 10 = 37400 bytes in 14 blocks.
  CacheBuilder cache = SampleCache();
  cache.entries.clear();
  cache.extents.clear();
  cache.trailingData.clear();
  const auto add = [&cache](std::u16string name, std::uint32_t bytes) {
    // The size is read before the push, so the entries start at blocks 10, 110, 210 and so on.
    // With at most 5 blocks each, none overlaps the next.
    cache.entries.push_back({.byteLength = bytes,
                             .firstBlock = static_cast<std::uint32_t>(10 + 100 * cache.entries.size()),
                             .name = StoredName(name)});
  };
  add(u"photos/2024/cat.jpg", 4096);    // 1 block
  add(u"photos/2024/dog.jpg", 8193);    // 3 blocks
  add(u"photos/raw", 100);              // 1 block
  add(u"music\\live\\one.ogg", 20000);  // 5 blocks
  add(u"win\\dir/file", 1);             // 1 block
  add(u"/etc/passwd", 0);               // no blocks
  add(u"photos//twice", 5000);          // 2 blocks
  add(u"readme.txt", 10);               // 1 block
  return cache;
}

fs::path Written(const TempDir& dir, const std::string& name, const CacheBuilder& cache) {
  WriteBytes(dir / name, cache.Bytes());
  return dir / name;
}

// A row of the folders' document: its own name, the row of its parent (-1 for none), its depth and sums.
struct FolderRow {
  std::string name;
  // An index into the same list of rows: the parent of "2024" is row 1, photos. The root's empty
  // name can occur further down too, so parent and depth tell such rows apart.
  std::int64_t parent;
  std::uint64_t depth, bytes, blocks, entries;
  bool operator==(const FolderRow&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FolderRow's namespace;
// without it a mismatch would print the rows as raw bytes.
void PrintTo(const FolderRow& f, std::ostream* os) {
  *os << '"' << f.name << "\" " << f.parent << " " << f.depth << " " << f.bytes << " " << f.blocks << " " << f.entries;
}

std::vector<FolderRow> FoldersOf(const json& document) {
  std::vector<FolderRow> folders;
  for (const json& folder : document.at("folders")) {
    // at() throws on a missing key, and converting a null to a number throws too. Only parent may
    // be null here, so a document with null blocks has to be read directly.
    folders.push_back({folder.at("name"), folder.at("parent").is_null() ? -1 : folder.at("parent").get<std::int64_t>(),
                       folder.at("depth"), folder.at("bytes"), folder.at("blocks"), folder.at("entries")});
  }
  return folders;
}

TEST(InspectTree, KnownFoldersGiveTheirSumsLargestFirst) {
  TempDir dir;
  const fs::path file = Written(dir, "folders.zcache", KnownFolders());
  const ProgramResult every = RunInspect({"--tree", "--json", file});
  ASSERT_EQ(every.exitStatus, 0) << every.errors;
  const json documents = json::parse(every.output);
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0]["file"], Shown(file));
  EXPECT_EQ(documents[0]["maxDepth"], nullptr);
  // Blocks decide the order before bytes: photos (7 blocks, 17389 bytes) precedes music (5 blocks,
  // 20000 bytes). readme.txt lies in no folder and counts only in row 0. An empty part of a name
  // is a folder of its own, as before "etc" and inside photos.
  EXPECT_EQ(FoldersOf(documents[0]), (std::vector<FolderRow>{{"", -1, 0, 37400, 14, 8},
                                                             {"photos", 0, 1, 17389, 7, 4},
                                                             {"2024", 1, 2, 12289, 4, 2},
                                                             {"", 1, 2, 5000, 2, 1},
                                                             {"music", 0, 1, 20000, 5, 1},
                                                             {"live", 4, 2, 20000, 5, 1},
                                                             {"win\\dir", 0, 1, 1, 1, 1},
                                                             {"", 0, 1, 0, 0, 1},
                                                             {"etc", 7, 2, 0, 0, 1}}));

  const ProgramResult text = RunInspect({"--tree", file});
  // Text gives the whole path in place of name and parent, joined by the separator that split it.
  // A '\' is printed escaped, and the C++ literal doubles it once more, hence the four in music.
  EXPECT_EQ(text.output, Printed(Shown(file) + "\n" +
                                 "    bytes  blocks  entries  folder\n"
                                 "    37400      14        8  (all entries)\n"
                                 "    17389       7        4  \"photos\"\n"
                                 "    12289       4        2  \"photos/2024\"\n"
                                 "     5000       2        1  \"photos/\"\n"
                                 "    20000       5        1  \"music\"\n"
                                 "    20000       5        1  \"music\\\\live\"\n"
                                 "        1       1        1  \"win\\\\dir\"\n"
                                 "        0       0        1  \"\"\n"
                                 "        0       0        1  \"/etc\"\n"));
  EXPECT_EQ(text.exitStatus, 0);

  // A depth keeps what lies deeper in the folder above it.
  const ProgramResult top = RunInspect({"--tree", "--depth", "1", "--json", file});
  // Five of the nine rows stay, with the same sums as before; the parent indexes count the rows
  // that are left.
  EXPECT_EQ(FoldersOf(json::parse(top.output)[0]), (std::vector<FolderRow>{{"", -1, 0, 37400, 14, 8},
                                                                           {"photos", 0, 1, 17389, 7, 4},
                                                                           {"music", 0, 1, 20000, 5, 1},
                                                                           {"win\\dir", 0, 1, 1, 1, 1},
                                                                           {"", 0, 1, 0, 0, 1}}));
  EXPECT_EQ(json::parse(top.output)[0]["maxDepth"], 1);
  const ProgramResult whole = RunInspect({"--tree", "--depth=0", "--json", file});
  EXPECT_EQ(FoldersOf(json::parse(whole.output)[0]), (std::vector<FolderRow>{{"", -1, 0, 37400, 14, 8}}));
}

TEST(InspectTree, HostileNamesStayTextAndEveryFileGetsItsDocument) {
  CacheBuilder cache = KnownFolders();
  // Leaves photos/2024/cat.jpg as the one ordinary name; it adds two folders to the count below.
  cache.entries.resize(1);
  const std::u16string deep = [] {
    std::u16string name;
    for (int i = 0; i < 30000; ++i) name += u"d/";
    return name + u"leaf";
  }();
  cache.entries.push_back({.byteLength = 1, .firstBlock = 900, .name = StoredName(u"<script>\"\x1B[31m/x")});
  cache.entries.push_back({.byteLength = 1, .firstBlock = 901, .name = StoredName(u"z\xD800/x")});
  cache.entries.push_back({.byteLength = 1, .firstBlock = 902, .name = u"open/x"});  // no terminating NUL
  cache.entries.push_back({.byteLength = 1, .firstBlock = 903, .name = StoredName(deep)});
  TempDir dir;
  const fs::path file = Written(dir, "hostile.zcache", cache);
  const fs::path missing = dir / "missing.zcache";

  const ProgramResult text = RunInspect({"--tree", "--depth", "2", file, missing});
  EXPECT_NE(text.output.find(Printed("  \"<script>\\\"\\x1B[31m\"\n")), std::string::npos) << text.output;
  EXPECT_NE(text.output.find(Printed("  \"z\\uD800\"\n")), std::string::npos) << text.output;
  EXPECT_NE(text.output.find(Printed("  \"open\"\n")), std::string::npos) << text.output;
  // Depth 2 folds the 30,000 levels of the deep name into this one row.
  EXPECT_NE(text.output.find(Printed("  \"d/d\"\n")), std::string::npos) << text.output;
  EXPECT_EQ(text.errors, Printed("zentrel-inspect: " + Shown(missing) + ": " + CannotOpenTheFile(missing) + "\n"));
  EXPECT_EQ(text.exitStatus, 1);

  const ProgramResult parsed = RunInspect({"--tree", "--json", file, missing});
  EXPECT_EQ(parsed.exitStatus, 1);
  const json documents = json::parse(parsed.output);
  ASSERT_EQ(documents.size(), 2u);
  EXPECT_EQ(documents[1]["error"], CannotOpenTheFile(missing));
  std::size_t deepest = 0;
  for (const json& folder : documents[0]["folders"]) {
    deepest = std::max<std::size_t>(deepest, folder["depth"]);
    if (folder["name"] == "z\uFFFD") {
      // A lone surrogate has no UTF-8 form, so name holds U+FFFD and nameUnits the exact units.
      // Names that convert without loss carry no nameUnits.
      EXPECT_EQ(folder["nameUnits"], (std::vector<std::uint16_t>{'z', 0xD800}));
    } else {
      EXPECT_FALSE(folder.contains("nameUnits")) << folder;
    }
  }
  EXPECT_EQ(deepest, 30000u);
  // The root, photos and 2024, one folder each for the three odd names, and the 30,000 of the deep
  // one.
  EXPECT_EQ(documents[0]["folders"].size(), 1u + 2u + 1u + 1u + 1u + 30000u);
  // Shown in text whole, a path 30,000 folders deep would make a line of 60,000 characters for each.
  const ProgramResult every = RunInspect({"--tree", file});
  // The deepest path has 30,000 letters and 29,999 slashes, 59999 characters. The table shows its
  // first 40 and its last 40; the tail begins with the slash, so it takes 39 characters of this
  // string.
  const std::string twenty = "d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/d/";
  EXPECT_NE(every.output.find(Printed("  \"" + twenty + "\"...\"/" + twenty.substr(0, 39) + "\" (59999 characters)\n")),
            std::string::npos);
  // Uncut, the paths alone would add up to 1 + 3 + ... + 59999, or 900 million characters; the
  // limit here is 6 million.
  EXPECT_LT(every.output.size(), std::size_t{30000} * 200);
}

TEST(InspectTree, BlocksAreUnknownWithoutABlockSize) {
  CacheBuilder cache = KnownFolders();
  cache.blockSize = 0;
  TempDir dir;
  const fs::path file = Written(dir, "no-block-size.zcache", cache);
  const ProgramResult parsed = RunInspect({"--tree", "--json", "--depth", "1", file});
  ASSERT_EQ(parsed.exitStatus, 0) << parsed.errors;
  const json documents = json::parse(parsed.output);
  ASSERT_EQ(documents[0]["folders"].size(), 5u);
  // Bytes need no block size, so the sums in the text row below still give 37400 while blocks
  // become null in JSON and '-' in text.
  for (const json& folder : documents[0]["folders"]) EXPECT_EQ(folder["blocks"], nullptr);
  const ProgramResult text = RunInspect({"--tree", "--depth", "0", file});
  EXPECT_NE(text.output.find(Printed("    37400       -        8  (all entries)\n")), std::string::npos) << text.output;
}

}  // namespace
}  // namespace zentrel
