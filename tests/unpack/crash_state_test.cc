// Every state that a crash during zentrel-unpack -o over an earlier extraction can leave, enumerated rather
// than argued. The run is made in-process on a file system that records each change to its files and names
// in order, with batches of replacements held, flushed together, renamed and their folders flushed; the
// states are then rebuilt from that record: of each file, what its last flush stored, and of the changes
// since (each sector of a write on its own) none, all, a prefix or any subset, for every file at once; of
// the names, what each folder's last flush stored, and of the creations, renames and removals since, those
// up to any point (a journal keeps them in order).
//
// Each state must hold at each entry's path the earlier file or the entry's data, whole, and beside them
// nothing but temporary files that tell what they are by their names. And no state may block the next
// run: the same command, run on each distinct state, must write every entry, say nothing on standard error
// and leave the temporary files an earlier run left as they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>

#include "platform/page_memory.h"
#include "tests/support/cache_builder.h"
#include "tests/support/name_changes.h"
#include "tests/support/test_environment.h"
#include "tests/support/unpack_under_test.h"
#include "unpack/unpacking.h"

namespace zentrel::unpack {
namespace {

using testing::ApplyName;
using testing::CacheBuilder;
using testing::FileEvent;
using testing::Names;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;
using Bytes = std::vector<std::uint8_t>;

const NativePath Cache = "cache.zcache";
const NativePath Out = "out";

// What a crash leaves: every file there is, by path, with its bytes (which the replay holds).
using CrashState = std::map<NativeString, const Bytes*>;

struct Change {
  std::uint64_t offset;
  Bytes bytes;
};

void Apply(const Change& change, Bytes& file) {
  if (file.size() < change.offset + change.bytes.size()) file.resize(change.offset + change.bytes.size());
  std::copy(change.bytes.begin(), change.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(change.offset));
}

NativeString FolderOf(const FileEvent& event) {
  return NativePath(event.kind == FileEvent::Renamed ? event.to : event.path).parent_path().native();
}

// Which of a file's pending changes a crash stored, for one way of choosing.
enum class Stored { None, All, FirstHalf, Any };

// Replays the record of a run from the files as they stood before it (`names`, `durable` by object) and
// calls `each` with every state a crash at any moment could leave.
template <typename Each>
void ForEachCrashState(const std::vector<FileEvent>& events, Names names, std::map<std::uint64_t, Bytes> durable,
                       std::mt19937& random, Each each) {
  std::map<std::uint64_t, std::vector<Change>> pending;
  std::vector<FileEvent> pendingNames;
  const auto enumerate = [&] {
    for (const Stored way : {Stored::None, Stored::All, Stored::FirstHalf, Stored::Any}) {
      std::map<std::uint64_t, Bytes> contents = durable;
      for (const auto& [file, changes] : pending) {
        for (std::size_t i = 0; i < changes.size(); ++i) {
          const bool stored = way == Stored::All || (way == Stored::FirstHalf && 2 * i < changes.size()) ||
                              (way == Stored::Any && random() % 2 == 0);
          if (stored) Apply(changes[i], contents[file]);
        }
      }
      Names stored = names;
      for (std::size_t prefix = 0; prefix <= pendingNames.size(); ++prefix) {
        if (prefix > 0) ApplyName(pendingNames[prefix - 1], stored);
        CrashState state;
        for (const auto& [path, file] : stored) state[path] = &contents[file];
        each(state);
      }
    }
  };
  for (const FileEvent& event : events) {
    enumerate();
    switch (event.kind) {
      case FileEvent::Write:
        for (std::size_t at = 0; at < event.bytes.size(); at += 512) {
          const std::size_t end = std::min<std::size_t>(at + 512, event.bytes.size());
          pending[event.object].push_back({event.offset + at,
                                           {event.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                            event.bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
        }
        break;
      case FileEvent::Flush:
        for (const Change& change : pending[event.object]) Apply(change, durable[event.object]);
        pending.erase(event.object);
        break;
      case FileEvent::FolderFlushed: {
        // The folder's names are stored; the changes of other folders' names stay pending, in order.
        std::vector<FileEvent> others;
        for (const FileEvent& change : pendingNames) {
          if (FolderOf(change) == event.path) {
            ApplyName(change, names);
          } else {
            others.push_back(change);
          }
        }
        pendingNames = std::move(others);
        break;
      }
      case FileEvent::Named:
      case FileEvent::Renamed:
      case FileEvent::Unnamed:
        pendingNames.push_back(event);
        break;
      default:
        FAIL() << "a change zentrel-unpack does not make: " << event.kind;
    }
  }
  enumerate();
}

bool IsTemporaryName(const NativeString& path) {
  const std::string name = NativePath(path).filename().string();
  return name.size() == 28 && name.starts_with(".zentrel-unpack-") && name.ends_with(".tmp");
}

// Entries in a few folders, more than a batch holds, each of 600 bytes (two sectors); the earlier
// extraction holds a file of other bytes at every entry's path.
constexpr std::size_t Entries = MostReplacementsUnplaced + 6;

CacheBuilder ManySmallEntries() {
  CacheBuilder cache;
  cache.blockSize = 1024;
  cache.indexAreaBytes = 16384;
  cache.withEntryData = true;
  for (std::size_t i = 0; i < Entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%se%zu", i % 3 == 0 ? "" : i % 3 == 1 ? "f1/" : "f2/", i);
    const std::string_view ascii(name);
    cache.entries.push_back(
        testing::Entry(std::u16string(ascii.begin(), ascii.end()), static_cast<std::uint32_t>(20 + i), 600));
  }
  return cache;
}

// The path of entry `row`, one component at a time, so that the system's separator stands between them.
NativePath PathOf(const CacheBuilder& cache, std::size_t row) {
  const std::u16string& name = cache.entries[row].name;
  NativePath path = Out;
  std::string component;
  for (auto unit = name.begin(); unit + 1 != name.end(); ++unit) {
    if (*unit == u'/') {
      path /= component;
      component.clear();
    } else {
      component.push_back(static_cast<char>(*unit));
    }
  }
  return path / component;
}

Bytes DataOf(std::size_t row) {
  Bytes data(600);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = testing::EntryDataByte(row, k);
  return data;
}

Bytes EarlierOf(std::size_t row) { return Bytes(300 + row, static_cast<std::uint8_t>('a' + row % 26)); }

void AddFolders(TestFileSystem& files) {
  for (const NativePath& folder : {Out, Out / "f1", Out / "f2"}) files.AddFolder(folder);
}

int RunOverwrite(TestFileSystem& files, TestConsole& console) {
  TestDesktop desktop;
  return RunUnpack({"zentrel-unpack", "-q", "-o", "-d", Out, Cache}, {files, console, desktop, SystemPageMemory()});
}

TEST(UnpackCrashStates, EveryStateHoldsTheOldFileOrTheNewOneWholeAndNoneBlocksTheNextRun) {
  const CacheBuilder cache = ManySmallEntries();
  const Bytes cacheBytes = cache.Bytes();
  TestFileSystem files;
  files.readsInWholeSectors = false;
  files.Add(Cache, cacheBytes);
  AddFolders(files);
  Names names;
  std::map<std::uint64_t, Bytes> durable;
  for (std::size_t row = 0; row < Entries; ++row) files.Add(PathOf(cache, row), EarlierOf(row));
  for (const NativeString& path : files.Paths()) {
    if (files.IsFolder(path)) continue;
    names[path] = files.IdentityOf(path).object;
    durable[names[path]] = files.Bytes(path);
  }
  TestConsole console;
  ASSERT_EQ(RunOverwrite(files, console), 0) << console.errors;
  for (std::size_t row = 0; row < Entries; ++row) ASSERT_EQ(files.Bytes(PathOf(cache, row)), DataOf(row));
  std::size_t folderFlushes = 0;
  for (const FileEvent& event : files.events) folderFlushes += event.kind == FileEvent::FolderFlushed;
  EXPECT_EQ(folderFlushes, 6u) << "each folder once a batch, in two batches";

  for (const FileEvent& event : files.events) {
    ASSERT_NE(event.object, names.at(Cache.native())) << "the cache is never written";
    ASSERT_NE(event.path, Cache.native());
    ASSERT_NE(event.to, Cache.native());
  }
  std::vector<NativeString> paths;
  std::vector<Bytes> earlier, data;
  for (std::size_t row = 0; row < Entries; ++row) {
    paths.push_back(PathOf(cache, row).native());
    earlier.push_back(EarlierOf(row));
    data.push_back(DataOf(row));
  }
  std::mt19937 random(20270101);
  std::size_t states = 0, withTemporaries = 0, halfway = 0;
  // What the next run meets: whether each entry's path holds the new file, and the names of the temporary
  // files, whose bytes it never reads.
  using Met = std::pair<std::vector<bool>, std::set<NativeString>>;
  std::set<Met> distinct;
  ForEachCrashState(files.events, names, durable, random, [&](const CrashState& state) {
    ++states;
    Met met;
    for (std::size_t row = 0; row < Entries; ++row) {
      const auto at = state.find(paths[row]);
      ASSERT_NE(at, state.end()) << "state " << states << ": nothing at " << paths[row];
      const bool isNew = *at->second == data[row];
      ASSERT_TRUE(isNew || *at->second == earlier[row])
          << "state " << states << ": " << paths[row] << " holds neither file whole";
      met.first.push_back(isNew);
    }
    const std::size_t replaced = std::count(met.first.begin(), met.first.end(), true);
    if (replaced != 0 && replaced != Entries) ++halfway;
    for (const auto& [path, bytes] : state) {
      if (names.count(path) != 0) continue;
      ASSERT_TRUE(IsTemporaryName(path)) << path;
      met.second.insert(path);
    }
    withTemporaries += !met.second.empty();
    distinct.insert(std::move(met));
  });

  // The next run on every distinct state: it writes every entry and passes the temporary files over.
  const Bytes left = {'l', 'e', 'f', 't'};
  for (const auto& [replaced, temporaries] : distinct) {
    TestFileSystem next;
    next.readsInWholeSectors = false;
    AddFolders(next);
    next.Add(Cache, cacheBytes);
    for (std::size_t row = 0; row < Entries; ++row) next.Add(paths[row], replaced[row] ? data[row] : earlier[row]);
    for (const NativeString& temporary : temporaries) next.Add(temporary, left);
    TestConsole nextConsole;
    ASSERT_EQ(RunOverwrite(next, nextConsole), 0) << nextConsole.errors;
    EXPECT_EQ(nextConsole.errors, "");
    for (std::size_t row = 0; row < Entries; ++row) EXPECT_EQ(next.Bytes(paths[row]), data[row]);
    for (const NativeString& temporary : temporaries) {
      EXPECT_EQ(next.Bytes(temporary), left) << "a leftover is never read or written";
    }
  }
  EXPECT_GT(halfway, 0u) << "some states hold a batch in place and the next one not yet";
  std::cout << "[ crash states ] zentrel-unpack -o, " << Entries << " entries in two batches: " << states << " states ("
            << withTemporaries << " with temporary files, " << halfway << " with some entries replaced), "
            << distinct.size() << " distinct, each run again\n";
}

}  // namespace
}  // namespace zentrel::unpack
