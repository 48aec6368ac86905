// The C interface as a program sees it through the shared library: every call goes through the exported
// functions of include/zentrel/zentrel.h.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/temp_dir.h"
#include "zentrel/version.h"
#include "zentrel/zentrel.h"

namespace {

using zentrel::testing::CacheBuilder;
using zentrel::testing::TempDir;

// A handle that closes itself.
struct Opened {
  // Stays null until an open fills it in. A failed open can fill it in as well, because the handle
  // carries the error text.
  zentrel_index* index = nullptr;
  zentrel_status status = ZENTREL_NOT_LOADED;
  Opened() = default;
  // A copy would hold the same handle, and the two destructors would close it twice.
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  // Closes whatever the open left, a failed load included. A test that closes earlier by hand must
  // set index to null, or the handle would be closed again here.
  ~Opened() { zentrel_close(index); }
};

void OpenPath(const std::filesystem::path& path, Opened& opened) {
  // u8string() gives UTF-8 whatever the platform's own path encoding is. The temporary string
  // lives until the call returns.
  opened.status = zentrel_open(reinterpret_cast<const char*>(path.u8string().c_str()), &opened.index);
}

// A file in memory behind the callbacks, which fail from call `failFrom` on (counting every call).
struct MemoryCallbacks {
  std::vector<std::uint8_t> bytes;
  // May lie beyond the end of bytes, since seek takes any offset; read then delivers nothing.
  std::size_t position = 0;
  std::size_t calls = 0;
  // The default is so large that no call fails in practice.
  std::size_t failFrom = SIZE_MAX;
  bool closed = false;

  // Counts the call whether it fails or not. With failFrom 2, calls 0 and 1 succeed, and call 2
  // and all later ones fail.
  bool Fails() { return calls++ >= failFrom; }
  // The callbacks point back to this object, so it must stay in place and outlive the handle. The
  // tests declare it before their Opened, whose destructor therefore runs first and can still call
  // close.
  zentrel_callbacks Callbacks(bool withSize = true) {
    zentrel_callbacks callbacks{};
    callbacks.struct_size = sizeof callbacks;
    callbacks.context = this;
    // The lambdas capture nothing, which lets them convert to C function pointers; their state
    // comes through context. A read gives what is left: with 10 bytes and position 8, a request
    // for 16 transfers 2. At or past the end it transfers 0 and still returns success.
    callbacks.read = [](void* context, void* buffer, size_t count, size_t* transferred) {
      auto& self = *static_cast<MemoryCallbacks*>(context);
      if (self.Fails()) return 1;
      *transferred = std::min(count, self.bytes.size() - std::min(self.position, self.bytes.size()));
      // The check also keeps data() + position from being formed when position is past the end.
      if (*transferred > 0) std::memcpy(buffer, self.bytes.data() + self.position, *transferred);
      self.position += *transferred;
      return 0;
    };
    callbacks.seek = [](void* context, uint64_t offset) {
      auto& self = *static_cast<MemoryCallbacks*>(context);
      if (self.Fails()) return 1;
      self.position = static_cast<std::size_t>(offset);
      return 0;
    };
    // Without this the pointer stays null from the zeroed struct, which stands for a source of
    // unknown size.
    if (withSize) {
      callbacks.size = [](void* context, uint64_t* size) {
        auto& self = *static_cast<MemoryCallbacks*>(context);
        if (self.Fails()) return 1;
        *size = self.bytes.size();
        return 0;
      };
    }
    // Not counted and never failing, so that a test can see the close even after every other
    // callback has begun to fail.
    callbacks.close = [](void* context) { static_cast<MemoryCallbacks*>(context)->closed = true; };
    return callbacks;
  }
};

std::vector<std::string> EntryNames(zentrel_index* index) {
  std::vector<std::string> names;
  // struct_size must be set before each call, as the library refuses a struct that is too short.
  // The check does not stop the loop, because GoogleTest's fatal assertions need a function that
  // returns void.
  for (size_t row = 0; row < zentrel_entry_count(index); ++row) {
    zentrel_entry entry{};
    entry.struct_size = sizeof entry;
    EXPECT_EQ(zentrel_get_entry(index, row, &entry), ZENTREL_OK);
    // Takes the length from name_bytes and not from the first NUL, since a name may hold a NUL
    // inside.
    names.emplace_back(entry.name, entry.name_bytes);
  }
  return names;
}

TEST(CInterface, VersionsAndStatusTexts) {
  // The braces make the compiler reject a version number that does not fit an unsigned.
  EXPECT_EQ(zentrel_version_number(), unsigned{ZENTREL_VERSION_NUMBER});
  EXPECT_STREQ(zentrel_version_string(), ZENTREL_VERSION);
  EXPECT_EQ(zentrel_reads_format_version(ZENTREL_FORMAT_VERSION_CURRENT), 1);
  EXPECT_EQ(zentrel_reads_format_version(ZENTREL_FORMAT_VERSION_SHORT_HEADER), 1);
  EXPECT_EQ(zentrel_reads_format_version(0x10018), 0);
  // Each status its own words; any other number the same fallback.
  std::set<std::string> texts;
  // The set drops duplicates, so its size equals the number of statuses only if no two share a
  // text. The two numbers tried afterwards lie just outside either end of the range.
  for (int status = 0; status < ZENTREL_STATUS_COUNT; ++status) texts.insert(zentrel_status_text(status));
  EXPECT_EQ(texts.size(), std::size_t{ZENTREL_STATUS_COUNT});
  EXPECT_STREQ(zentrel_status_text(-1), "unknown status");
  EXPECT_STREQ(zentrel_status_text(ZENTREL_STATUS_COUNT), "unknown status");
}

TEST(CInterface, ReadsTheSampleByPathAndByCallbacksAlike) {
  Opened byPath;
  OpenPath(ZENTREL_SAMPLE_CACHE, byPath);
  ASSERT_EQ(byPath.status, ZENTREL_OK) << zentrel_last_error(byPath.index);
  // The same sample, built in memory instead of read from disk; both handles then have to meet one
  // list of expectations.
  MemoryCallbacks memory{.bytes = CacheBuilder(zentrel::testing::SampleCache()).Bytes()};
  Opened byCallbacks;
  const zentrel_callbacks callbacks = memory.Callbacks();
  byCallbacks.status = zentrel_open_callbacks(&callbacks, &byCallbacks.index);
  ASSERT_EQ(byCallbacks.status, ZENTREL_OK) << zentrel_last_error(byCallbacks.index);

  for (zentrel_index* index : {byPath.index, byCallbacks.index}) {
    zentrel_header header{};
    header.struct_size = sizeof header;
    ASSERT_EQ(zentrel_get_header(index, &header), ZENTREL_OK);
    EXPECT_EQ(header.version, ZENTREL_FORMAT_VERSION_CURRENT);
    EXPECT_EQ(header.block_size, 4096u);
    EXPECT_EQ(header.entry_count, 4u);
    EXPECT_EQ(zentrel_entry_count(index), 4u);
    EXPECT_EQ(zentrel_extent_count(index), 3u);
    EXPECT_EQ(EntryNames(index),
              (std::vector<std::string>{"readme.txt", "photos/cat.jpg", "notes.md", "m\u00fcsic/\u6771\u4eac.ogg"}));
    zentrel_entry entry{};
    entry.struct_size = sizeof entry;
    ASSERT_EQ(zentrel_get_entry(index, 3, &entry), ZENTREL_OK);
    EXPECT_EQ(entry.first_block, 300u);
    EXPECT_EQ(entry.byte_length, 123456u);
    // 123456 bytes fill 30 blocks of 4096 (122880) and 576 bytes of another, so the count rounds
    // up to 31.
    EXPECT_EQ(entry.block_count, 31u);
    EXPECT_TRUE(entry.name_terminated);
    EXPECT_FALSE(entry.name_not_utf16);
    // The raw name keeps its terminating NUL: 12 units of text and the NUL make 13. The UTF-8 name
    // above leaves it out.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(entry.raw_name), entry.raw_name_units),
              std::u16string(u"m\u00fcsic/\u6771\u4eac.ogg\0", 13));
    // Four entries have rows 0 to 3, so row 4 is the first one past the end; likewise row 3 for
    // the three extents below.
    EXPECT_EQ(zentrel_get_entry(index, 4, &entry), ZENTREL_NO_SUCH_ROW);
    zentrel_extent extent{};
    extent.struct_size = sizeof extent;
    EXPECT_EQ(zentrel_get_extent(index, 2, &extent), ZENTREL_OK);
    EXPECT_EQ(zentrel_get_extent(index, 3, &extent), ZENTREL_NO_SUCH_ROW);
    std::uint32_t percent = 0;
    EXPECT_EQ(zentrel_usage_percent(index, &percent), ZENTREL_OK);
  }
  // The comma closes the handle first and then stores null, so the destructor has nothing left to
  // close. Closing here lets the flag be read while memory still exists.
  byCallbacks.index = (zentrel_close(byCallbacks.index), nullptr);
  EXPECT_TRUE(memory.closed);
}

// A path beyond ASCII opens as UTF-8 and as UTF-16 units alike.
TEST(CInterface, OpensAPathOfAnyCharactersAsUtf8AndAsUtf16) {
  TempDir dir;
  // The last character lies beyond U+FFFF: four bytes in UTF-8 and a surrogate pair in UTF-16, so
  // both conversions meet their longest form.
  const std::filesystem::path path = dir / std::filesystem::path(u8"m\u00fcsic \u6771\u4eac \U0001F600.zcache");
  std::filesystem::copy_file(ZENTREL_SAMPLE_CACHE, path);
  Opened byUtf8;
  OpenPath(path, byUtf8);
  EXPECT_EQ(byUtf8.status, ZENTREL_OK) << zentrel_last_error(byUtf8.index);
  const std::u16string units = path.u16string();
  Opened byUtf16;
  // No length is passed, so the library relies on the NUL that c_str() guarantees. The units sit
  // in a named string that outlives the call.
  byUtf16.status = zentrel_open_utf16(reinterpret_cast<const std::uint16_t*>(units.c_str()), &byUtf16.index);
  EXPECT_EQ(byUtf16.status, ZENTREL_OK) << zentrel_last_error(byUtf16.index);
  EXPECT_EQ(zentrel_entry_count(byUtf16.index), 4u);
}

// A name that is no valid UTF-16 keeps its units exactly, and its UTF-8 says where it could not be had.
TEST(CInterface, NamesThatAreNoValidUtf16KeepTheirUnits) {
  CacheBuilder cache;
  // The explicit length keeps the NUL in the string; built from the pointer alone, it would end
  // before it. The 0xD800 has no second half of a pair after it.
  cache.entries.push_back({.firstBlock = 400, .name = std::u16string(u"a\xD800z\0", 4)});
  cache.entries.push_back({.firstBlock = 401, .name = u"unterminated"});
  cache.entries.push_back({.firstBlock = 402, .name = std::u16string(u"two\0parts\0", 10)});
  MemoryCallbacks memory{.bytes = cache.Bytes()};
  Opened opened;
  const zentrel_callbacks callbacks = memory.Callbacks();
  ASSERT_EQ(zentrel_open_callbacks(&callbacks, &opened.index), ZENTREL_OK);
  zentrel_entry entry{};
  entry.struct_size = sizeof entry;
  ASSERT_EQ(zentrel_get_entry(opened.index, 0, &entry), ZENTREL_OK);
  EXPECT_EQ(std::string(entry.name, entry.name_bytes), "a\uFFFDz");
  EXPECT_TRUE(entry.name_not_utf16);
  // The three units of the name and its NUL. The units stay exact where the UTF-8 has U+FFFD.
  EXPECT_EQ(entry.raw_name_units, 4u);
  EXPECT_EQ(entry.raw_name[1], 0xD800);
  ASSERT_EQ(zentrel_get_entry(opened.index, 1, &entry), ZENTREL_OK);
  EXPECT_FALSE(entry.name_terminated);
  // The stored name has no NUL, yet the UTF-8 copy ends in one, so it can be used as a C string.
  EXPECT_STREQ(entry.name, "unterminated");
  ASSERT_EQ(zentrel_get_entry(opened.index, 2, &entry), ZENTREL_OK);
  // Only the final NUL is taken off: 10 units become 9 bytes, with the inner NUL still in place.
  EXPECT_EQ(std::string(entry.name, entry.name_bytes), std::string("two\0parts", 9));
}

// A file that holds no index of a version the library reads has its header and never a row, whatever its
// counts claim; a text file of any length is one such.
TEST(CInterface, AnUnknownVersionOffersItsHeaderAloneAndNoRows) {
  TempDir dir;
  CacheBuilder later = zentrel::testing::SampleCache();
  later.version = 0x10018;
  // The header claims 4,294,967,295 entries. The counts below must be 0 all the same, so that no
  // caller loops over rows that do not exist.
  later.entryCountOverride = 0xFFFFFFFF;
  zentrel::testing::WriteBytes(dir / "later.zcache", later.Bytes());
  // Each line is 32 bytes long, so 63 of them make 2016 bytes. The file is long enough to be read
  // as a header, and what fails is the version.
  std::string text;
  while (text.size() < 2000) text += "root:x:0:0:root:/root:/bin/bash\n";
  zentrel::testing::WriteBytes(dir / "passwd", std::vector<std::uint8_t>(text.begin(), text.end()));
  for (const char* name : {"later.zcache", "passwd"}) {
    SCOPED_TRACE(name);
    Opened opened;
    OpenPath(dir / name, opened);
    ASSERT_EQ(opened.status, ZENTREL_UNKNOWN_VERSION);
    EXPECT_NE(std::string(zentrel_last_error(opened.index)).find("not a zentrel index"), std::string::npos);
    zentrel_header header{};
    header.struct_size = sizeof header;
    // The header stays available although the open did not return ZENTREL_OK, so a caller can
    // report which version it met.
    ASSERT_EQ(zentrel_get_header(opened.index, &header), ZENTREL_OK);
    EXPECT_EQ(zentrel_reads_format_version(header.version), 0);
    EXPECT_EQ(zentrel_entry_count(opened.index), 0u);
    EXPECT_EQ(zentrel_extent_count(opened.index), 0u);
    zentrel_entry entry{};
    entry.struct_size = sizeof entry;
    EXPECT_EQ(zentrel_get_entry(opened.index, 0, &entry), ZENTREL_NO_SUCH_ROW);
    char byte = 0;
    EXPECT_EQ(zentrel_read_entry_data(opened.index, 0, 0, &byte, 1), ZENTREL_NO_SUCH_ROW);
    zentrel_plan plan{};
    plan.struct_size = sizeof plan;
    // Planning over no rows is no error: it succeeds and leaves 0 entries.
    EXPECT_EQ(zentrel_plan_save(opened.index, &plan), ZENTREL_OK);
    EXPECT_EQ(plan.entry_count_after, 0u);
  }
}

TEST(CInterface, FailedOpensSayWhyAndHoldNothing) {
  TempDir dir;
  const std::vector<std::uint8_t> sample = zentrel::testing::SampleCache().Bytes();
  zentrel::testing::WriteBytes(dir / "cut", {sample.begin(), sample.begin() + 300});
  zentrel::testing::WriteBytes(dir / "empty", {});
  struct Case {
    const char* name;
    zentrel_status status;
    const char* words;
  };
  for (const Case& c : {Case{"missing", ZENTREL_CANNOT_OPEN, "cannot open the file: "},
                        Case{"cut", ZENTREL_FILE_TOO_SHORT, "the file ends after 300 bytes, but its header"},
                        Case{"empty", ZENTREL_FILE_TOO_SHORT, "the file is empty"}}) {
    SCOPED_TRACE(c.name);
    Opened opened;
    OpenPath(dir / c.name, opened);
    EXPECT_EQ(opened.status, c.status);
    // A failed open still gives a handle, which is where the error text lives; the caller has to
    // close it.
    ASSERT_NE(opened.index, nullptr);
    EXPECT_TRUE(std::string(zentrel_last_error(opened.index)).starts_with(c.words)) << zentrel_last_error(opened.index);
    zentrel_header header{};
    header.struct_size = sizeof header;
    // Unlike a file of an unknown version, these files never gave a complete load, so even the
    // header is withheld.
    EXPECT_EQ(zentrel_get_header(opened.index, &header), ZENTREL_NOT_LOADED);
    EXPECT_EQ(zentrel_entry_count(opened.index), 0u);
    std::size_t findings = 0;
    EXPECT_EQ(zentrel_check(opened.index, &findings), ZENTREL_NOT_LOADED);
  }
  // Arguments that are no arguments.
  zentrel_index* index = reinterpret_cast<zentrel_index*>(&dir);
  // index holds a non-null value before the call, so the check that follows passes only if the
  // failing call itself writes null.
  EXPECT_EQ(zentrel_open(nullptr, &index), ZENTREL_INVALID_ARGUMENT);
  EXPECT_EQ(index, nullptr);
  EXPECT_EQ(zentrel_open(ZENTREL_SAMPLE_CACHE, nullptr), ZENTREL_INVALID_ARGUMENT);
  EXPECT_EQ(zentrel_open_callbacks(nullptr, &index), ZENTREL_INVALID_ARGUMENT);
  zentrel_callbacks tooShort{};
  // One byte less than the full struct is enough to be refused.
  tooShort.struct_size = sizeof tooShort - 1;
  EXPECT_EQ(zentrel_open_callbacks(&tooShort, &index), ZENTREL_INVALID_ARGUMENT);
  Opened opened;
  OpenPath(ZENTREL_SAMPLE_CACHE, opened);
  zentrel_entry older{};
  // A struct that ends just before name, as if the caller knew only the fields in front of it.
  older.struct_size = offsetof(zentrel_entry, name);
  EXPECT_EQ(zentrel_get_entry(opened.index, 0, &older), ZENTREL_INVALID_ARGUMENT);
  EXPECT_STREQ(zentrel_last_error(nullptr), "");
  // Opened's destructor depends on this whenever no open has given it a handle.
  zentrel_close(nullptr);
}

// Every call of a load through callbacks fails in turn: each gives a status of its own, never a crash nor
// a row the file did not deliver, and the file is closed once.
TEST(CInterface, CallbacksThatFailAtEveryCallFailTheOpenCleanly) {
  CacheBuilder cache = zentrel::testing::ManyEntries(30'000);
  const std::vector<std::uint8_t> bytes = cache.Bytes();
  // A first run without failures counts the calls of a whole load; the loop then lets each of them
  // be the first to fail.
  std::size_t calls = 0;
  {
    MemoryCallbacks counting{.bytes = bytes};
    Opened whole;
    const zentrel_callbacks callbacks = counting.Callbacks();
    ASSERT_EQ(zentrel_open_callbacks(&callbacks, &whole.index), ZENTREL_OK);
    calls = counting.calls;
  }
  // With one or two calls the loop would hardly reach a read in the middle of a load.
  ASSERT_GT(calls, 2u);
  for (const bool withSize : {true, false}) {
    // The count comes from the run with the size callback. If a run ends before its failing call
    // is reached, the open succeeds and the case is passed over.
    for (std::size_t failing = 0; failing < calls; ++failing) {
      SCOPED_TRACE("call " + std::to_string(failing) + (withSize ? "" : ", no size callback"));
      MemoryCallbacks memory{.bytes = bytes, .failFrom = failing};
      Opened opened;
      const zentrel_callbacks callbacks = memory.Callbacks(withSize);
      opened.status = zentrel_open_callbacks(&callbacks, &opened.index);
      // A size that cannot be had only costs memory; a failed read fails the open.
      if (opened.status == ZENTREL_OK) continue;
      EXPECT_EQ(opened.status, ZENTREL_READ_FAILED);
      EXPECT_STREQ(zentrel_last_error(opened.index), "a read failed: the read callback failed");
      // Rows read before the failure are not offered either.
      EXPECT_EQ(zentrel_entry_count(opened.index), 0u);
      zentrel_close(opened.index);
      opened.index = nullptr;
      EXPECT_TRUE(memory.closed);
    }
  }
  // A callback that claims more than it was asked for is a failed read.
  MemoryCallbacks memory{.bytes = bytes};
  zentrel_callbacks lying = memory.Callbacks();
  // Returns success and claims one byte too many without touching the buffer. The library has to
  // compare the count with its request, or it would take memory it never received for file data.
  lying.read = [](void*, void*, size_t count, size_t* transferred) {
    *transferred = count + 1;
    return 0;
  };
  Opened opened;
  EXPECT_EQ(zentrel_open_callbacks(&lying, &opened.index), ZENTREL_READ_FAILED);
}

TEST(CInterface, ReadsAnEntrysDataWithinItsLengthAndTheFile) {
  TempDir dir;
  CacheBuilder cache;
  cache.entries.push_back({.byteLength = 10000, .firstBlock = 300, .name = u"a"});
  cache.entries.push_back({.byteLength = 5000, .firstBlock = 310, .name = u"cut"});
  cache.entries.push_back({.byteLength = 0, .firstBlock = 900, .name = u"empty"});
  cache.withEntryData = true;
  // Entry 1 starts at 310 * 4096 = 1,269,760, and the file ends 100 bytes later, though the entry
  // claims 5000.
  cache.truncateTo = 310 * 4096 + 100;
  zentrel::testing::WriteBytes(dir / "cache", cache.Bytes());
  Opened opened;
  OpenPath(dir / "cache", opened);
  ASSERT_EQ(opened.status, ZENTREL_OK) << zentrel_last_error(opened.index);
  std::vector<std::uint8_t> data(10000);
  ASSERT_EQ(zentrel_read_entry_data(opened.index, 0, 0, data.data(), data.size()), ZENTREL_OK);
  // The builder fills entry data with bytes that depend on the entry and the offset, so data from
  // a wrong place would show.
  for (std::size_t k = 0; k < data.size(); ++k) ASSERT_EQ(data[k], zentrel::testing::EntryDataByte(0, k)) << k;
  ASSERT_EQ(zentrel_read_entry_data(opened.index, 0, 9990, data.data(), 10), ZENTREL_OK);
  EXPECT_EQ(data[0], zentrel::testing::EntryDataByte(0, 9990));
  // 9990 + 11 is 10001, one byte past the entry's 10000. The next call has an offset to which
  // adding 1 wraps round to 0, so a plain sum would let it through.
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 0, 9990, data.data(), 11), ZENTREL_NO_SUCH_ROW);
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 0, UINT64_MAX, data.data(), 1), ZENTREL_NO_SUCH_ROW);
  // Exactly the bytes that are left in the file. One more is still within the entry but not within
  // the file, hence a different status.
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 1, 0, data.data(), 100), ZENTREL_OK);
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 1, 0, data.data(), 101), ZENTREL_FILE_TOO_SHORT);
  // Nothing is read, so neither the null buffer nor block 900, far past the end of the file,
  // matters.
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 2, 0, nullptr, 0), ZENTREL_OK);
  EXPECT_EQ(zentrel_read_entry_data(opened.index, 3, 0, data.data(), 1), ZENTREL_NO_SUCH_ROW);
}

TEST(CInterface, PlansAndChecksAsTheCompanionDoes) {
  Opened sample;
  OpenPath(ZENTREL_SAMPLE_CACHE, sample);
  ASSERT_EQ(sample.status, ZENTREL_OK);
  zentrel_plan plan{};
  plan.struct_size = sizeof plan;
  ASSERT_EQ(zentrel_plan_save(sample.index, &plan), ZENTREL_OK);
  // The sample's save grows its area to 413,696 bytes, removes the entry inside it and shortens the one
  // across its end (SavedSampleCache).
  EXPECT_FALSE(plan.refused);
  // 413,696 is 101 blocks of 4096 bytes. Of the four entries one is removed; the shortened one
  // still counts, which leaves three.
  EXPECT_EQ(plan.area_bytes_after, 413696u);
  EXPECT_EQ(plan.entries_removed, 1u);
  EXPECT_EQ(plan.entries_shortened, 1u);
  EXPECT_EQ(plan.entry_count_after, 3u);
  std::size_t count = 0;
  // The check comes first: it gives the number of findings, and those are then fetched by row from
  // 0 to count - 1.
  ASSERT_EQ(zentrel_check(sample.index, &count), ZENTREL_OK);
  ASSERT_GT(count, 0u);
  std::set<std::string> kinds;
  for (std::size_t i = 0; i < count; ++i) {
    zentrel_finding finding{};
    finding.struct_size = sizeof finding;
    ASSERT_EQ(zentrel_get_finding(sample.index, i, &finding), ZENTREL_OK);
    kinds.insert(finding.kind_name);
  }
  EXPECT_TRUE(kinds.contains("save-grows-area"));
  zentrel_finding beyond{};
  beyond.struct_size = sizeof beyond;
  EXPECT_EQ(zentrel_get_finding(sample.index, count, &beyond), ZENTREL_NO_SUCH_ROW);

  CacheBuilder refused = zentrel::testing::SampleCache();
  refused.blockSize = 0;
  MemoryCallbacks memory{.bytes = refused.Bytes()};
  const zentrel_callbacks callbacks = memory.Callbacks();
  Opened zeroBlocks;
  ASSERT_EQ(zentrel_open_callbacks(&callbacks, &zeroBlocks.index), ZENTREL_OK);
  // A refused save is an answer and not a failed call: the status is OK, refused is set and the
  // reason is in the last error. zentrel_usage_percent has no such field, so it reports the
  // refusal as its status.
  ASSERT_EQ(zentrel_plan_save(zeroBlocks.index, &plan), ZENTREL_OK);
  EXPECT_TRUE(plan.refused);
  EXPECT_NE(std::string(zentrel_last_error(zeroBlocks.index)).find("block size is 0"), std::string::npos);
  std::uint32_t percent = 0;
  EXPECT_EQ(zentrel_usage_percent(zeroBlocks.index, &percent), ZENTREL_SAVE_REFUSED);
}

// zentrel-hdr's rules, its messages as statuses.
TEST(CInterface, ExtractsAsZentrelHdrDoes) {
  TempDir dir;
  const std::string sample = ZENTREL_SAMPLE_CACHE;
  const std::string output = (dir / "index.hdr").string();
  char reason[512];
  ASSERT_EQ(zentrel_extract(sample.c_str(), output.c_str(), reason, sizeof reason), ZENTREL_OK) << reason;
  // The array starts uninitialised, so the call has to end it with a NUL on success too.
  EXPECT_STREQ(reason, "");
  const std::vector<std::uint8_t> expected = zentrel::testing::SavedSampleCache().Bytes();
  std::vector<std::uint8_t> written = zentrel::testing::ReadBytes(output);
  // The output may be longer than the expected bytes, and only its beginning is compared. Were it
  // shorter, std::equal would read past its end.
  ASSERT_GE(written.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.begin()));
  // Again over the earlier extraction, then the refusals and failures.
  EXPECT_EQ(zentrel_extract(sample.c_str(), output.c_str(), nullptr, 0), ZENTREL_OK);
  // Refused before anything is written over the input, which the later cases still use as their
  // sample.
  EXPECT_EQ(zentrel_extract(sample.c_str(), sample.c_str(), reason, sizeof reason), ZENTREL_OUTPUT_REFUSED);
  EXPECT_TRUE(std::string(reason).starts_with("the output is the cache itself")) << reason;
  EXPECT_EQ(zentrel_extract((dir / "missing").string().c_str(), output.c_str(), reason, sizeof reason),
            ZENTREL_CANNOT_OPEN);
  EXPECT_TRUE(std::string(reason).starts_with("cannot open the file: ")) << reason;
  // The same status as for a missing input; only the words tell which of the two paths could not
  // be opened.
  EXPECT_EQ(zentrel_extract(sample.c_str(), (dir / "no" / "folder").string().c_str(), reason, sizeof reason),
            ZENTREL_CANNOT_OPEN);
  EXPECT_TRUE(std::string(reason).starts_with("the output cannot be opened")) << reason;
  const std::vector<std::uint8_t> cut(expected.begin(), expected.begin() + 200);
  zentrel::testing::WriteBytes(dir / "cut", cut);
  EXPECT_EQ(zentrel_extract((dir / "cut").string().c_str(), (dir / "out").string().c_str(), reason, sizeof reason),
            ZENTREL_FILE_TOO_SHORT);
  // The failure must not leave an empty or partial output behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  CacheBuilder zeroBlocks = zentrel::testing::SampleCache();
  zeroBlocks.blockSize = 0;
  zentrel::testing::WriteBytes(dir / "zero", zeroBlocks.Bytes());
  EXPECT_EQ(zentrel_extract((dir / "zero").string().c_str(), (dir / "out").string().c_str(), reason, sizeof reason),
            ZENTREL_SAVE_REFUSED);
  // A reason longer than the caller's room is cut, and still ends in a NUL.
  char small[8];
  EXPECT_EQ(zentrel_extract(sample.c_str(), sample.c_str(), small, sizeof small), ZENTREL_OUTPUT_REFUSED);
  // Eight bytes hold seven characters and the NUL.
  EXPECT_STREQ(small, "the out");
}

// Every hostile file of the fuzz corpus through the whole interface: statuses, no crash, nothing read beyond
// a row the index holds (the sanitizer build makes that last one a failure).
TEST(CInterface, TheHostileCorpusGivesStatusesOnly) {
  std::size_t files = 0;
  for (const auto& file : std::filesystem::directory_iterator(ZENTREL_FUZZ_CORPUS)) {
    SCOPED_TRACE(file.path().filename().string());
    ++files;
    Opened opened;
    OpenPath(file.path(), opened);
    ASSERT_LT(opened.status, ZENTREL_STATUS_COUNT);
    zentrel_header header{};
    header.struct_size = sizeof header;
    // The status is ignored, as a file that failed to load has no header to give. Its entry count
    // is then 0 and the row loop does nothing.
    zentrel_get_header(opened.index, &header);
    for (std::size_t row = 0; row < zentrel_entry_count(opened.index); ++row) {
      zentrel_entry entry{};
      entry.struct_size = sizeof entry;
      ASSERT_EQ(zentrel_get_entry(opened.index, row, &entry), ZENTREL_OK);
      // Not an equality, because strlen stops at a NUL inside the name: "two", a NUL and "parts"
      // give 3 against 9 name bytes. A length above name_bytes would mean a missing terminator.
      ASSERT_EQ(std::strlen(entry.name) <= entry.name_bytes, true);
      std::uint8_t first[16];
      // Asks for no more than the entry's own length. The file may still end earlier, so any
      // defined status will do.
      const zentrel_status read =
          zentrel_read_entry_data(opened.index, row, 0, first, std::min<std::size_t>(16, entry.byte_length));
      ASSERT_LT(read, ZENTREL_STATUS_COUNT);
    }
    zentrel_plan plan{};
    plan.struct_size = sizeof plan;
    zentrel_plan_save(opened.index, &plan);
    std::size_t findings = 0;
    if (zentrel_check(opened.index, &findings) == ZENTREL_OK) {
      for (std::size_t i = 0; i < findings; ++i) {
        zentrel_finding finding{};
        finding.struct_size = sizeof finding;
        ASSERT_EQ(zentrel_get_finding(opened.index, i, &finding), ZENTREL_OK);
        // A finding need not concern a row, which ZENTREL_NO_ROW says; any other value must be an
        // index that a caller can pass back.
        ASSERT_TRUE(finding.entry == ZENTREL_NO_ROW || finding.entry < zentrel_entry_count(opened.index));
        ASSERT_TRUE(finding.extent == ZENTREL_NO_ROW || finding.extent < zentrel_extent_count(opened.index));
      }
    }
  }
  // Without this the test would pass on an empty folder, having checked nothing.
  EXPECT_GT(files, 20u);
}

}  // namespace
