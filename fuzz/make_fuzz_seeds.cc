// Writes the fuzz targets' seed corpora kept in the repository: make-fuzz-seeds fuzz/corpus fuzz/names-corpus
// Each seed of the first leads the load-and-save target down one path of the load or the save: a small
// cache made by the fixture builder, the same with an I/O fault, or the description of a large index. Each
// of the second hands the names target one kind of hostile name. The fuzzers find their way from them to
// the rest.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/structured_cache.h"
#include "tests/support/cache_builder.h"

namespace {

using zentrel::fuzzing::EncodeFuzzInput;
using zentrel::fuzzing::FaultKind;
using zentrel::fuzzing::FaultPlan;
using zentrel::fuzzing::NameShape;
using zentrel::fuzzing::StructuredCache;
using zentrel::testing::CacheBuilder;
using zentrel::testing::SampleCache;
using zentrel::testing::StoredName;

struct Seed {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

CacheBuilder Sample() {
  CacheBuilder cache = SampleCache();
  cache.trailingData.clear();
  return cache;
}

std::vector<Seed> Seeds() {
  std::vector<Seed> seeds;
  const auto add = [&](const char* name, const CacheBuilder& cache) {
    seeds.push_back({name, EncodeFuzzInput(false, {}, cache.Bytes())});
  };

  // The sample with one thing changed.
  const auto variant = [&](const char* name, auto change) {
    CacheBuilder cache = Sample();
    change(cache);
    add(name, cache);
  };

  add("sample", Sample());
  variant("short-header", [](CacheBuilder& c) {
    c.version = 0x10016;
    c.shortHeader = true;
  });
  variant("unknown-version", [](CacheBuilder& c) { c.version = 0x10018; });
  variant("zero-block-size", [](CacheBuilder& c) { c.blockSize = 0; });
  variant("zero-capacity", [](CacheBuilder& c) { c.capacityBytes = 0; });
  variant("area-beyond-32-bits", [](CacheBuilder& c) { c.blockSize = 0x40000000; });
  variant("usage-beyond-32-bits", [](CacheBuilder& c) { c.capacityBytes = 1; });
  variant("four-billion-entries", [](CacheBuilder& c) { c.entryCountOverride = 0xFFFFFFFF; });
  variant("four-billion-extents", [](CacheBuilder& c) { c.extentCountOverride = 0xFFFFFFFF; });
  add("empty-index", CacheBuilder());

  CacheBuilder names;
  for (const std::u16string& name : {std::u16string(), StoredName(u"plain"), std::u16string(u"no terminator"),
                                     std::u16string(u"two\0parts\0", 10), std::u16string(1, u'\0')}) {
    names.entries.push_back({.byteLength = 4096, .firstBlock = 1000, .name = name});
  }
  add("names", names);

  // With 512-byte blocks the grown area ends at block 101: entries ending there, one block later, of no
  // length, and two in a row inside the area; extents alike.
  CacheBuilder trims;
  trims.blockSize = 512;
  trims.indexAreaBytes = 0;
  trims.capacityBytes = 1 << 20;
  for (const auto& [firstBlock, byteLength] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {1, 512}, {2, 1000}, {99, 1024}, {100, 1024}, {50, 0}, {101, 4096}, {0xFFFFFFF0, 0xFFFFFFFF}}) {
    trims.entries.push_back(
        {.trimmedWords = {7, 9}, .byteLength = byteLength, .firstBlock = firstBlock, .name = StoredName(u"t")});
  }
  trims.extents = {{5, 3}, {99, 5}, {100, 1}, {101, 2}, {0xFFFFFFFF, 0xFFFFFFFF}};
  add("trims", trims);

  std::vector<std::uint8_t> cut = Sample().Bytes();
  cut.resize(cut.size() - 3);
  seeds.push_back({"ends-inside-its-last-sector", EncodeFuzzInput(false, {}, cut)});

  // The sample with a fault. A load of it makes one read; a save of it makes, from call 0: a seek, the
  // write, the flush of the body, a seek, the read back (two reads: the second finds the end), a seek, the
  // write of the first sector and the last flush.
  const auto faulty = [&](const char* name, FaultPlan fault) {
    seeds.push_back({name, EncodeFuzzInput(false, fault, Sample().Bytes())});
  };
  faulty("load-read-fails", {.kind = FaultKind::Fail});
  faulty("load-read-moves-nothing", {.kind = FaultKind::MoveNothing});
  faulty("load-read-cut-inside-a-sector", {.kind = FaultKind::MoveShort, .shortBy = 700});
  faulty("save-write-cut-short", {.kind = FaultKind::MoveShort, .inSave = true, .call = 1, .shortBy = 300});
  faulty("save-write-moves-nothing", {.kind = FaultKind::MoveNothing, .inSave = true, .call = 1});
  faulty("save-body-flush-fails", {.kind = FaultKind::Fail, .inSave = true, .call = 2});
  faulty("save-read-back-cut-short", {.kind = FaultKind::MoveShort, .inSave = true, .call = 4, .shortBy = 100});
  faulty("save-commit-seek-fails", {.kind = FaultKind::Fail, .inSave = true, .call = 6});
  faulty("save-last-flush-fails", {.kind = FaultKind::Fail, .inSave = true, .call = 8});

  // Indexes of several buffers, described in a few bytes. Their saves write the buffers from call 1 on, so
  // calls 2 and 3 meet the second and the third. Their loads refill as each request needs, a whole buffer
  // for a long table and a sector or two for most names.
  const auto structured = [&](const char* name, const StructuredCache& cache, FaultPlan fault = {}) {
    seeds.push_back({name, EncodeFuzzInput(true, fault, cache.Encode())});
  };
  StructuredCache manyRows{.entryRows = 40000, .extentRows = 30000, .seed = 1, .blockRange = 2000};
  manyRows.names = {{.units = 5, .endsInNul = true}, {.units = 12}, {.units = 0}, {.units = 3, .nulMidway = true}};
  structured("structured-many-rows", manyRows);
  structured("structured-many-rows-load-cut-in-a-buffer", manyRows,
             {.kind = FaultKind::MoveShort, .call = 2, .shortBy = 5000});
  structured("structured-many-rows-load-cut-by-sectors", manyRows,
             {.kind = FaultKind::MoveShort, .wholeSectors = true, .loadReportsSize = true, .call = 2, .shortBy = 9});
  structured("structured-many-rows-save-cut-in-third-buffer", manyRows,
             {.kind = FaultKind::MoveShort, .inSave = true, .call = 3, .shortBy = 77777});

  // Names of the most units a count holds, with a NUL at the end, none, or one midway; one unit short of
  // the most, which gains its NUL; and odd lengths, so that names straddle the buffers' boundaries.
  StructuredCache longNames{.entryRows = 30, .extentRows = 10, .seed = 2, .blockRange = 4000};
  longNames.names = {{.units = 65535},
                     {.units = 65535, .endsInNul = true},
                     {.units = 65534},
                     {.units = 40001, .nulMidway = true},
                     {.units = 1, .endsInNul = true},
                     {.units = 9999}};
  structured("structured-long-names", longNames);
  structured("structured-long-names-save-write-fails-in-third-buffer", longNames,
             {.kind = FaultKind::Fail, .inSave = true, .call = 3});
  structured("structured-long-names-load-read-fails-amid-names", longNames,
             {.kind = FaultKind::Fail, .loadReportsSize = true, .call = 9});

  StructuredCache shortCut{.shortHeader = true, .cutEnd = true, .entryRows = 20000, .seed = 3, .cutBytes = 3};
  shortCut.names = {{.units = 7, .endsInNul = true}, {.units = 300}};
  structured("structured-short-header-cut-end", shortCut);

  // A short header, no rows, cache data behind it, and the first read cut after 91 bytes: the end of the
  // index (64) has arrived, the rest of the 132 header bytes the load keeps has not.
  StructuredCache shortAlone{.shortHeader = true, .trailingData = true, .seed = 5};
  structured("structured-short-header-load-cut-in-kept-header-bytes", shortAlone,
             {.kind = FaultKind::MoveShort, .shortBy = 90});

  // An area of 64 MiB already, so the save trims nothing, followed by cache data.
  StructuredCache roomy{.trailingData = true, .entryRows = 30000, .extentRows = 5000, .seed = 4};
  roomy.names = {{.units = 20, .endsInNul = true}};
  roomy.headerXor = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x04};
  structured("structured-area-large-enough", roomy);
  return seeds;
}

// An input of the names target (fuzz/unpack_names_fuzzer.cc): its choices, then each name as a count of
// units and the units, little-endian.
std::vector<std::uint8_t> NamesInput(std::uint8_t choices, const std::vector<std::u16string>& names) {
  std::vector<std::uint8_t> bytes{choices};
  for (const std::u16string& name : names) {
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    for (const char16_t unit : name) {
      bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
  }
  return bytes;
}

std::vector<Seed> NameSeeds() {
  constexpr std::uint8_t Fold = 1, ClaimAnother = 2, Patterns = 4;
  return {
      {"traversal", NamesInput(0, {u"../../etc/passwd", u"..\\..\\Windows\\win.ini", u"/abs/path",
                                   u"\\\\server\\share\\x", u"\\\\?\\C:\\x", u"\\??\\c:\\y", u"C:x",
                                   u"C:\\Windows\\win.ini", u".", u"..", u"", u"a/./b/../c", u"//", u"a//b\\\\c"})},
      {"devices", NamesInput(Fold, {u"CON", u"con.txt", u"NUL .txt", u"COM1", u"lpt\u00B9", u"CONIN$", u"aux.tar.gz",
                                    u"prn.", u"dir/Com0/x", u"COM10", u"CONOUT$.log"})},
      {"forbidden",
       NamesInput(0, {u"a:stream", u"a<b>c|d?e*f\"g", u"tab\tx", u"\u007F\u0085", u"bidi\u202Eexe.txt",
                      std::u16string(u"lone \xD800 high"), std::u16string(u"lone \xDC00 low"), u"pair \U0001F600",
                      u"trail. . ", u"   ", u"line\u2028break", std::u16string(1, u'\0')})},
      {"collisions", NamesInput(Fold | ClaimAnother, {u"notes.md", u"notes.md", u"NOTES.md", u"a", u"a/b", u"A/c",
                                                      u"a (2)", u".hidden", u".hidden", u"x.tar.gz", u"x.tar.gz",
                                                      u"dir/file", u"dir", u"\u00E9t\u00E9", u"\u00C9T\u00C9"})},
      {"patterns", NamesInput(Patterns, {u"*.[mt]d", u"notes.md", u"a.td", u"a.xd", u"[!a-c]*?x", u"[", u"[]]",
                                         u"a*b*c*d*e*f", u"abcdef", u"\U0001F600?", u"#3"})},
      {"sets", NamesInput(Patterns, {u"[^]a-]x[a-]", u"]x-", u"-xa", u"bxa", u"[!]*", u"[a-", u"*[", u"?"})},
  };
}

bool WriteSeeds(const std::string& directory, const std::vector<Seed>& seeds, const char* extension) {
  for (const Seed& seed : seeds) {
    const std::string path = directory + "/" + seed.name + extension;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), out) == seed.bytes.size();
    if (std::fclose(out) != 0 || !written) return false;
  }
  return true;
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 3) {
    std::fprintf(stderr, "usage: make-fuzz-seeds LOAD_SAVE_DIRECTORY NAMES_DIRECTORY\n");
    return 2;
  }
  return WriteSeeds(arguments[1], Seeds(), ".zcache") && WriteSeeds(arguments[2], NameSeeds(), ".names") ? 0 : 1;
}
