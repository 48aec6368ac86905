// zentrel-unpack's failure paths, run in-process on a file system whose faults the test chooses: folders
// and files that cannot be created, writes and closes that fail, links and files in the way, reads of the
// cache that fail. The CLI tests prove the real program on real files.
#include "unpack/unpacking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/page_memory.h"
#include "platform/path_text.h"
#include "tests/support/cache_builder.h"
#include "tests/support/test_environment.h"
#include "tests/support/unpack_under_test.h"
#include "unpack/data_copier.h"

namespace zentrel::unpack {
namespace {

using testing::CacheBuilder;
using testing::Entry;
using testing::TestConsole;
using testing::TestDesktop;
using testing::TestFileSystem;

// These relative paths are the names used in the simulated file system. The name of the cache also
// appears in expected messages, such as "cache.zcache: cannot open the file", so changing it here
// means changing those strings too.
const NativePath Cache = "cache.zcache";
const NativePath Out = "out";
const NativePath Elsewhere = "elsewhere.txt";

// Four entries in 512-byte blocks; in the order of their data: cat (one write), notes (one), readme (one),
// big (three: two whole pieces and the rest).
CacheBuilder FourEntries() {
  // The index order (readme, cat, notes, big) differs on purpose from the order of the data. First
  // blocks 40, 8, 20 and 60 put cat first, then notes, readme and big. A row number therefore
  // means the index position, while faults that count writes or closes follow the data.
  CacheBuilder cache;
  cache.blockSize = 512;
  // 4096 bytes are eight blocks of 512, so the data of cat.jpg, at block 8, starts exactly where
  // the index area ends.
  cache.indexAreaBytes = 4096;
  cache.withEntryData = true;
  // The arguments are name, first block and byte length. The extents must not overlap: cat.jpg
  // needs 10 blocks for its 5000 bytes (8 to 17), notes.md exactly one (20), readme.txt two (40
  // and 41), and big.bin runs on from block 60. A longer entry may need the later ones moved.
  cache.entries = {Entry(u"readme.txt", 40, 1000), Entry(u"photos/cat.jpg", 8, 5000), Entry(u"notes.md", 20, 512),
                   Entry(u"big.bin", 60, 2 * DataCopier::PieceBytes + 100)};
  return cache;
}

// The data of entry `row` of `cache`, whose bytes are `bytes`.
std::vector<std::uint8_t> DataOf(const CacheBuilder& cache, const std::vector<std::uint8_t>& bytes, std::size_t row) {
  // The block number is widened before the multiplication, so the product is computed as a size_t.
  // For notes.md, row 2, the data starts at 20 * 512 = 10240 and ends before 10752. `row` must be
  // a valid index, and `bytes` must come from the same cache.
  const std::size_t start = std::size_t{cache.entries[row].firstBlock} * cache.blockSize;
  // The length is the entry's own, not rounded up to blocks, so padding is left out: cat.jpg gives
  // bytes 4096 to 9095, although its last block ends at 9215.
  return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(start + cache.entries[row].byteLength));
}

// These are built from Out and Photos when the program starts. Constants in one source file are
// initialized in the order they are written, so they must stay below the ones they use.
const NativePath Readme = Out / "readme.txt";
const NativePath Photos = Out / "photos";
const NativePath Cat = Photos / "cat.jpg";
const NativePath Notes = Out / "notes.md";
const NativePath Big = Out / "big.bin";

// At 300 bytes it is shorter than the 512 of notes.md, so an old file left in place cannot be
// taken for the extracted entry, nor the other way round.
const std::vector<std::uint8_t> Earlier(300, 0x55);  // what a file in the way held before

// What stands at a path after the run.
struct After {
  // Compared in its native form against the paths the file system lists, so it must be spelled
  // with the output folder in front, as in Out / "notes.md".
  NativePath path;
  enum { EntryData, EarlierBytes, TheCache, Folder, Link } kind;
  // It stays 0 for the other kinds, which is also the row of readme.txt, so look at `kind` before
  // using it.
  std::size_t row = 0;  // for EntryData
};

// One run of the program: `arrange` prepares the faults, the arguments are "-d out", then
// `options`, then the cache, and the remaining fields are what must come out. The cases are built
// by position, so a new field belongs at the end or every case has to change.
struct UnpackCase {
  const char* what;
  // Called after the cache has been added and before the run, so it can set faults on the cache or
  // make links and aliases to it.
  std::function<void(TestFileSystem&)> arrange;
  std::vector<NativePath> options;  // before the cache
  // Compared as a whole, so the number of messages and their order count as well. Messages about
  // entries come in the order of the data, not of the index.
  std::string errors;               // all of standard error, each line after "zentrel-unpack: "
  int status;
  // The order does not matter, because the paths are gathered into a set. An empty list demands
  // that even the output folder is absent.
  std::vector<After> after;  // everything that stands inside the output folder (and the folder itself)
};

// The numbers are index rows, as DataOf expects them: readme.txt is 0, cat.jpg 1, notes.md 2 and
// big.bin 3.
std::vector<After> AllWritten() {
  return {{Out, After::Folder},       {Photos, After::Folder},      {Readme, After::EntryData, 0},
          {Cat, After::EntryData, 1}, {Notes, After::EntryData, 2}, {Big, After::EntryData, 3}};
}

// All written but `row`, whose path holds `instead` (or nothing when `instead` is null).
std::vector<After> AllWrittenBut(std::size_t row, std::optional<After> instead = std::nullopt) {
  // Only the entry itself is dropped or swapped; both folders stay expected. For row 1 this fits
  // only when the photos folder stood there before the run, since a folder made for cat.jpg alone
  // is removed when that entry fails. Such cases write their list out in full.
  std::vector<After> after;
  for (After a : AllWritten()) {
    // The kind has to be tested along with the row: folders carry the default row 0, so asking for
    // row 0 by number alone would drop them together with readme.txt.
    if (a.kind == After::EntryData && a.row == row) {
      if (instead) after.push_back(*instead);
    } else {
      after.push_back(a);
    }
  }
  return after;
}

// Adds the program's prefix and a line feed to each message, so the result can be compared with
// the whole of standard error. No messages give an empty string, the same as "".
std::string Lines(std::vector<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += "zentrel-unpack: " + line + "\n";
  return text;
}

TEST(Unpacking, EveryFailurePathHasItsMessageStatusAndEffect) {
  const CacheBuilder cache = FourEntries();
  // Built once and shared: each case adds these same bytes to a new file system, and they serve
  // both as the source of the expected data and as the proof that the cache was not changed.
  const std::vector<std::uint8_t> bytes = cache.Bytes();
  const auto dataOf = [&](std::size_t row) { return DataOf(cache, bytes, row); };
  // Returns an `arrange` function that puts both folders and an old file at `path` in place. The
  // inner function copies the path, because it runs long after the reference passed in here may
  // have ended.
  const auto inTheWay = [](const NativePath& path) {
    return [path](TestFileSystem& fs) {
      fs.AddFolder(Out);
      fs.AddFolder(Photos);
      fs.Add(path, Earlier);
    };
  };
  // The number in a message is the index row, so cat.jpg is entry 1 although its data comes first.
  const std::string catFailed = "entry 1 \"photos/cat.jpg\": failed: ";
  const std::string notesFailed = "entry 2 \"notes.md\": failed: ";
  const std::string bigFailed = "entry 3 \"big.bin\": failed: ";

  // Faults are counted from 0 in the order of the data. Writes: 0 is cat.jpg, 1 notes.md, 2
  // readme.txt, and 3, 4 and 5 are big.bin, so failing write 4 hits its second piece. Closes of
  // new files run 0 cat.jpg, 1 notes.md, 2 readme.txt, 3 big.bin. Read faults are byte offsets in
  // the cache: big.bin starts at 60 * 512 = 30720, beyond the end of readme.txt at 21480, so the
  // other entries stay readable.
  const std::vector<UnpackCase> cases = {
      {"a sound run", [](TestFileSystem&) {}, {}, "", 0, AllWritten()},
      {"the cache does not open",
       [](TestFileSystem& fs) { fs.Faults(Cache).opens = false; },
       {},
       Lines({"cache.zcache: cannot open the file: Injected failure"}),
       1,
       {}},
      {"the output folder cannot be created",
       [](TestFileSystem& fs) { fs.output.foldersCanBeCreated = false; },
       {},
       Lines({"out: cannot create or open the folder"}),
       1,
       {}},
      {"a file stands where the output folder would be",
       [](TestFileSystem& fs) { fs.Add(Out, Earlier); },
       {},
       Lines({"out: exists and is not a folder"}),
       1,
       {{Out, After::EarlierBytes}}},
      {"a folder on an entry's path cannot be created",
       [](TestFileSystem& fs) {
         // With the output folder already there, the first folder to be created is photos. The
         // failure then belongs to one entry and the other three are still written, unlike the
         // case above where the whole run ends.
         fs.AddFolder(Out);
         fs.output.foldersCanBeCreated = false;
       },
       {},
       Lines({catFailed + "a folder on its path cannot be created"}),
       1,
       {{Out, After::Folder}, {Readme, After::EntryData, 0}, {Notes, After::EntryData, 2}, {Big, After::EntryData, 3}}},
      {"a file stands where a folder on an entry's path would be",
       [](TestFileSystem& fs) {
         // -o is given to show that it replaces files only where an entry's own file goes, not
         // where a folder is needed.
         fs.AddFolder(Out);
         fs.Add(Photos, Earlier);
       },
       {"-o"},
       Lines({catFailed + "a file stands where a folder on its path would be"}),
       1,
       {{Out, After::Folder},
        {Photos, After::EarlierBytes},
        {Readme, After::EntryData, 0},
        {Notes, After::EntryData, 2},
        {Big, After::EntryData, 3}}},
      {"a link stands where a folder on an entry's path would be",
       [](TestFileSystem& fs) {
         // The link leads to a folder that exists, so following it would have worked; the entry
         // must be refused all the same, even with -o.
         fs.AddFolder(Out);
         fs.AddFolder("elsewhere");
         fs.AddLink(Photos, "elsewhere");
       },
       {"-o"},
       Lines({catFailed + "a folder on its path is a symbolic link or junction, which is not followed"}),
       1,
       {{Out, After::Folder},
        {Photos, After::Link},
        {Readme, After::EntryData, 0},
        {Notes, After::EntryData, 2},
        {Big, After::EntryData, 3}}},
      {"no file can be created",
       [](TestFileSystem& fs) { fs.output.filesCanBeCreated = false; },
       {},
       Lines({catFailed + "its file cannot be created", notesFailed + "its file cannot be created",
              "entry 0 \"readme.txt\": failed: its file cannot be created", bigFailed + "its file cannot be created"}),
       1,
       {}},  // the folders it made for nothing are gone again
      {"a write fails inside an entry",
       [](TestFileSystem& fs) { fs.output.failingWrite = 4; },
       {},
       Lines({bigFailed + "its file cannot be written: Injected failure"}),
       1,
       AllWrittenBut(3)},
      {"a write passes the file-size limit",
       [](TestFileSystem& fs) {
         // Write 0 is the one write of cat.jpg. The photos folder was made for that entry alone,
         // so it is missing from the expected list: it must be removed again after the failure.
         fs.output.failingWrite = 0;
         // This changes the reason given: the message names the limit in place of the injected
         // system error.
         fs.output.writeProblem = StoreProblem::TooLarge;
       },
       {},
       Lines({catFailed + "its file cannot be written: it would pass the file-size limit"}),
       1,
       {{Out, After::Folder}, {Readme, After::EntryData, 0}, {Notes, After::EntryData, 2}, {Big, After::EntryData, 3}}},
      {"a folder that was there before stays, empty as it was",
       [](TestFileSystem& fs) {
         // The counterpart of the case before: the same write fails, but the photos folder was not
         // made by this run, so it must remain although nothing is in it.
         fs.AddFolder(Out);
         fs.AddFolder(Photos);
         fs.output.failingWrite = 0;
       },
       {},
       Lines({catFailed + "its file cannot be written: Injected failure"}),
       1,
       AllWrittenBut(1)},
      {"a close fails",
       [](TestFileSystem& fs) { fs.output.failingClose = 1; },
       {},
       Lines({notesFailed + "its file could not be stored: Injected failure"}),
       1,
       AllWrittenBut(2)},
      {"a read of the cache fails inside an entry",
       [](TestFileSystem& fs) { fs.Faults(Cache).unreadableFrom = 60 * 512 + DataCopier::PieceBytes + 7; },
       {},
       Lines({bigFailed + "its data cannot be read from the cache: Injected failure"}),
       1,
       AllWrittenBut(3)},
      {"a test meets a read that fails",
       [](TestFileSystem& fs) { fs.Faults(Cache).unreadableFrom = 60 * 512 + 3; },
       {"-t"},
       Lines({bigFailed + "its data cannot be read from the cache: Injected failure"}),
       1,
       {}},

      // What stands where an entry's file goes, for each choice of -o and -n.
      {"a file in the way is left alone",
       inTheWay(Notes),
       {},
       Lines({"entry 2 \"notes.md\": left alone: a file of that name exists (-o overwrites, -n keeps "
              "quietly)"}),
       1,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
      {"a file in the way is kept with -n",
       inTheWay(Notes),
       {"-n"},
       "",
       0,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
      {"a file in the way is replaced with -o", inTheWay(Notes), {"-o"}, "", 0, AllWritten()},
      {"a replacement that fails to write keeps the old file",
       [&](TestFileSystem& fs) {
         // inTheWay returns a function, which is called at once here so that the case can add its
         // own fault afterwards.
         inTheWay(Big)(fs);
         // Write 5 is the last 100 bytes of big.bin, so two whole pieces have been written by
         // then. The old 300 bytes must still be intact, which rules out writing over the old file
         // in place.
         fs.output.failingWrite = 5;
       },
       {"-o"},
       Lines({bigFailed + "its file cannot be written: Injected failure"}),
       1,
       AllWrittenBut(3, After{Big, After::EarlierBytes})},
      {"a replacement that cannot take the old file's place keeps it",
       [&](TestFileSystem& fs) {
         inTheWay(Notes)(fs);
         // The replacement takes its place with the batch, after the new files are closed.
         fs.output.failingClose = 3;
         // Marks the failure as one of taking the old file's place, which has its own message,
         // apart from "could not be stored" for an ordinary failed close.
         fs.output.closeProblem = StoreProblem::NotPlaced;
       },
       {"-o"},
       Lines({notesFailed + "the existing file cannot be replaced: Injected failure"}),
       1,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
      {"a replacement whose flush fails keeps the old file",
       [&](TestFileSystem& fs) {
         inTheWay(Notes)(fs);
         // The first flush of the run must be that of the replacement for the message to name
         // notes.md. The data of cat.jpg is written earlier as a new file, and it is expected
         // whole, untouched by this fault.
         fs.output.failingFlush = 0;
       },
       {"-o"},
       Lines({notesFailed + "its file could not be stored: Injected failure"}),
       1,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
      {"the names of a replacement's folder cannot be made durable",
       [&](TestFileSystem& fs) {
         inTheWay(Notes)(fs);
         // This fault strikes after the replacement has taken the old file's place. The new data
         // is therefore expected at every path, yet the run reports the entry as failed and ends
         // with status 1.
         fs.namesCanBeMadeDurable = false;
       },
       {"-o"},
       Lines({notesFailed + "its new name could not be made durable"}),
       1,
       AllWritten()},
      {"a file open elsewhere is not replaced",
       [&](TestFileSystem& fs) {
         inTheWay(Notes)(fs);
         // The set holds the file's name alone, without the output folder, in the native form of a
         // path.
         fs.output.inUse.insert(NativePath("notes.md").native());
       },
       {"-o"},
       Lines({notesFailed + "the existing file cannot be replaced"}),
       1,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
      {"a folder in the way",
       [](TestFileSystem& fs) {
         // -o replaces files and links but not a folder, which stays and fails the entry.
         fs.AddFolder(Out);
         fs.AddFolder(Notes);
       },
       {"-o"},
       Lines({notesFailed + "a folder of that name exists"}),
       1,
       AllWrittenBut(2, After{Notes, After::Folder})},
      {"a folder in the way is kept with -n",
       [](TestFileSystem& fs) {
         // For -n a folder counts as something in the way like a file does: it is kept without a
         // message and the status stays 0.
         fs.AddFolder(Out);
         fs.AddFolder(Notes);
       },
       {"-n"},
       "",
       0,
       AllWrittenBut(2, After{Notes, After::Folder})},
      {"a link in the way is kept with -n",
       [](TestFileSystem& fs) {
         // The link leads to a real file, so the case would notice data written through it: the
         // bytes of that file are compared at the end of the loop.
         fs.AddFolder(Out);
         fs.Add(Elsewhere, Earlier);
         fs.AddLink(Notes, Elsewhere);
       },
       {"-n"},
       "",
       0,
       AllWrittenBut(2, After{Notes, After::Link})},
      {"a link in the way is left alone",
       [](TestFileSystem& fs) {
         // Without -o or -n a link is treated as a file in the way, with the same message, and is
         // not followed.
         fs.AddFolder(Out);
         fs.Add(Elsewhere, Earlier);
         fs.AddLink(Notes, Elsewhere);
       },
       {},
       Lines({"entry 2 \"notes.md\": left alone: a file of that name exists (-o overwrites, -n keeps "
              "quietly)"}),
       1,
       AllWrittenBut(2, After{Notes, After::Link})},
      // The link itself is replaced; the file it leads to keeps its bytes (checked below).
      {"a link in the way is replaced with -o, never followed",
       [](TestFileSystem& fs) {
         // Afterwards notes.md must hold the entry's data and elsewhere.txt its old bytes. Both
         // together show that the link was replaced and not written through.
         fs.AddFolder(Out);
         fs.Add(Elsewhere, Earlier);
         fs.AddLink(Notes, Elsewhere);
       },
       {"-o"},
       "",
       0,
       AllWritten()},
      {"a link to the cache is never replaced",
       [](TestFileSystem& fs) {
         // Replacing this link would leave the cache's bytes alone, as the case before shows for
         // another target, but a link that leads to the cache is refused even with -o.
         fs.AddFolder(Out);
         fs.AddLink(Notes, Cache);
       },
       {"-o"},
       Lines({notesFailed + "that file is the cache itself, which is never overwritten"}),
       1,
       AllWrittenBut(2, After{Notes, After::Link})},
      {"the cache itself is never replaced",
       [](TestFileSystem& fs) {
         // An alias is a second name for the cache's own bytes, with no link to see. The program
         // has to recognize the file itself, since its path differs from the one given as the
         // cache.
         fs.AddFolder(Out);
         fs.Alias(Notes, Cache);
       },
       {"-o"},
       Lines({notesFailed + "that file is the cache itself, which is never overwritten"}),
       1,
       AllWrittenBut(2, After{Notes, After::TheCache})},
      {"a name that the system reaches elsewhere is not replaced",
       [&](TestFileSystem& fs) {
         inTheWay(Notes)(fs);
         // As with the files in use, the name is given without its folder. The path is an ordinary
         // file to look at, and is refused because of where the system would lead it.
         fs.output.leadingElsewhere.insert(NativePath("notes.md").native());
       },
       {"-o"},
       Lines({notesFailed + "a file of that name leads elsewhere, as a link does; it is not followed"}),
       1,
       AllWrittenBut(2, After{Notes, After::EarlierBytes})},
  };

  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The file system, console and desktop are new for each case, so fault counters and captured
    // output cannot carry over.
    TestFileSystem files;
    files.readsInWholeSectors = false;
    TestConsole console;
    TestDesktop desktop;
    files.Add(Cache, bytes);
    c.arrange(files);
    // The options have to come before the cache, because plain arguments after it are taken as
    // patterns for entries.
    std::vector<NativePath> arguments = {"zentrel-unpack", "-d", Out};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(Cache);
    EXPECT_EQ(RunUnpack(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    EXPECT_EQ(console.errors, c.errors);

    // Everything inside the output folder is what the case expects, byte for byte, and nothing else: no
    // temporary file is left, no file that failed stays looking complete.
    std::set<NativeString> expected;
    for (const After& after : c.after) {
      expected.insert(after.path.native());
      switch (after.kind) {
        case After::EntryData:
          // A missing file ends the whole test here, so its bytes are never asked for; the cases
          // after it do not run then.
          ASSERT_TRUE(files.Exists(after.path) && !files.IsFolder(after.path)) << after.path;
          EXPECT_EQ(files.Bytes(after.path), dataOf(after.row)) << after.path;
          break;
        case After::EarlierBytes:
          ASSERT_TRUE(files.Exists(after.path)) << after.path;
          EXPECT_EQ(files.Bytes(after.path), Earlier) << after.path;
          break;
        case After::TheCache:
          // Compares addresses, not contents: the alias must still share the very bytes of the
          // cache. An equal copy at this path would mean the file had been replaced.
          EXPECT_EQ(&files.Bytes(after.path), &files.Bytes(Cache)) << after.path;
          break;
        case After::Folder:
          EXPECT_TRUE(files.IsFolder(after.path)) << after.path;
          break;
        case After::Link:
          EXPECT_TRUE(files.IsLink(after.path)) << after.path;
          break;
      }
    }
    // Gathers the output folder, what lies directly in it and what lies directly in photos. An
    // entry placed in any other subfolder needs its parent added to this condition, or its file is
    // missing from the set.
    std::set<NativeString> inside;
    for (const NativeString& path : files.Paths()) {
      if (path == Out.native() || NativePath(path).parent_path() == Out || NativePath(path).parent_path() == Photos) {
        inside.insert(path);
      }
    }
    // Comparing the sets catches a missing path as well as an extra one, such as a temporary file
    // with a name the test does not know.
    EXPECT_EQ(inside, expected);
    EXPECT_EQ(files.Bytes(Cache), bytes);  // the cache is only read
    // The file exists only in the cases that put a link to it in the way, and it must come through
    // each of them unchanged.
    if (files.Exists(Elsewhere)) {
      EXPECT_EQ(files.Bytes(Elsewhere), Earlier);
    }
  }
}

// The console's part: messages and the report go to it alone, and its lost output fails the run.
TEST(Unpacking, ReportsThroughTheConsoleItIsGiven) {
  const std::vector<std::uint8_t> bytes = FourEntries().Bytes();
  {
    TestFileSystem files;
    files.readsInWholeSectors = false;
    TestConsole console;
    TestDesktop desktop;
    files.Add(Cache, bytes);
    EXPECT_EQ(RunUnpack({"zentrel-unpack", "-l", Cache}, {files, console, desktop, SystemPageMemory()}), 0);
    EXPECT_NE(console.output.find("readme.txt"), std::string::npos) << console.output;
    // The same listing succeeded just above, so the status 1 that follows comes from the lost
    // output alone. The earlier errors are cleared so that the comparison sees only the second
    // run.
    console.outputLost = true;
    console.errors.clear();
    EXPECT_EQ(RunUnpack({"zentrel-unpack", "-l", Cache}, {files, console, desktop, SystemPageMemory()}), 1);
    EXPECT_EQ(console.errors, "zentrel-unpack: the output could not be written\n");
  }
  {
    TestFileSystem files;
    TestConsole console;
    TestDesktop desktop;
    // A file without a single byte can be opened, so the run gets as far as the index and has to
    // report the emptiness there, naming the cache.
    files.Add(Cache, {});
    EXPECT_EQ(RunUnpack({"zentrel-unpack", Cache}, {files, console, desktop, SystemPageMemory()}), 1);
    EXPECT_EQ(console.errors, "zentrel-unpack: cache.zcache: cannot load the index: the file is empty\n");
  }
}

// Files dropped onto the program (a console window of its own, nothing but their paths): each cache is
// extracted beside itself into a new folder, NAME or the first free NAME (2), NAME (3)..., whatever stands
// at the names before (an earlier extraction, a file, a link, which is left as it is), one cache after the
// other with a summary each; the run's status is the worst of theirs. From a command line, or with an
// option, the arguments after the cache stay patterns.
TEST(Unpacking, DroppedCachesGoEachIntoANewFolderBesideIt) {
  const CacheBuilder cache = FourEntries();
  const std::vector<std::uint8_t> bytes = cache.Bytes();
  // In the order of the index, so that files[row] is the path of the entry whose data DataOf
  // returns for the same row.
  const std::vector<NativePath> files = {"readme.txt", NativePath("photos") / "cat.jpg", "notes.md", "big.bin"};
  std::uint64_t total = 0;
  // The sum for the summary line: 1000 + 5000 + 512 + 100 = 6612 bytes and two whole pieces.
  for (const auto& entry : cache.entries) total += entry.byteLength;
  const NativePath Downloads = "downloads";
  const NativePath Dropped = Downloads / "cache.zcache";
  const NativePath Other = NativePath("desktop") / "other.zcache";
  const NativePath Letter = Downloads / "letter.txt";
  const auto summary = [&](const NativePath& folder) {
    return "written: 4 of 4 entries (" + std::to_string(total) + " bytes) into " + PathText(folder) + "\n";
  };
  struct Case {
    const char* what;
    // True stands for a drop onto the program, false for a start from a command line. It decides,
    // together with the absence of options, whether a second path is another cache or a pattern.
    bool ownConsole;
    std::vector<NativePath> arguments;
    std::function<void(TestFileSystem&)> arrange;
    // The summaries are joined in this order and compared with standard output, so it has to
    // follow the order of the caches in the arguments.
    std::vector<NativePath> extractedInto;  // folders holding all four entries, in the order of the summaries
    std::string errors;
    int status;
  };
  const std::vector<Case> cases = {
      {"one cache", true, {Dropped}, [](TestFileSystem&) {}, {Downloads / "cache"}, "", 0},
      {"dropped again: the earlier extraction stays as it is",
       true,
       {Dropped},
       [&](TestFileSystem& fs) {
         // A folder of the name "cache" is there with a file in it, so the run has to move on to
         // "cache (2)" and must not fill up or overwrite the earlier one.
         fs.AddFolder(Downloads / "cache");
         fs.Add(Downloads / "cache" / "readme.txt", Earlier);
       },
       {Downloads / "cache (2)"},
       "",
       0},
      {"a third time, an empty folder, a file and a link in the way",
       true,
       {Dropped},
       [&](TestFileSystem& fs) {
         // Three different things take the first three names: a folder with nothing in it, a file,
         // and a link whose target this case does not add. Each counts as taken, so the first free
         // name is "cache (4)".
         fs.AddFolder(Downloads / "cache");
         fs.Add(Downloads / "cache (2)", Earlier);
         fs.AddLink(Downloads / "cache (3)", "elsewhere");
       },
       {Downloads / "cache (4)"},
       "",
       0},
      {"two caches dropped together",
       true,
       {Dropped, Other},
       [](TestFileSystem&) {},
       {Downloads / "cache", NativePath("desktop") / "other"},
       "",
       0},
      {"a cache and a letter dropped together",
       true,
       {Letter, Dropped},
       [&](TestFileSystem& fs) {
         // The four letters are read as the version, lowest byte first: 0x44, 0x65, 0x61, 0x72
         // give the 0x72616544 in the message. The letter comes first in the arguments, so the
         // case also shows that a failure does not stop the cache after it.
         fs.Add(Letter, {'D', 'e', 'a', 'r'});
       },
       {Downloads / "cache"},
       PathText(Letter) + ": not a zentrel index (version 0x72616544 is not one this program reads)\n",
       1},
      {"the same two from a command line: the second is a pattern",
       false,
       {Dropped, Other},
       [](TestFileSystem&) {},
       {},
       "no entry matches " + PathText(Other) +
           " (a file: one run reads one CACHE, and the arguments after it are patterns)\n",
       1},
      {"an option with them: the second is a pattern",
       true,
       {"-q", Dropped, Other},
       [](TestFileSystem&) {},
       {},
       "no entry matches " + PathText(Other) +
           " (a file: one run reads one CACHE, and the arguments after it are patterns)\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem system;
    system.readsInWholeSectors = false;
    system.Add(Dropped, bytes);
    // Both caches are present in every case, even when one is dropped, so a run that touched the
    // other would be noticed.
    system.Add(Other, bytes);
    c.arrange(system);
    // Taken after the case has arranged its files and before the run, as the base for telling what
    // the run made or removed.
    const std::set<NativeString> before = system.Paths();
    TestConsole console;
    TestDesktop desktop;
    desktop.ownedByThisProcess = c.ownConsole;
    std::vector<NativePath> arguments = {"zentrel-unpack"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunUnpack(arguments, {system, console, desktop, SystemPageMemory()}), c.status);
    std::string errors;
    // Takes standard error line by line, checks that each begins with the program's name and
    // strips it, so the cases can state the bare messages. "zentrel-unpack: no entry matches x"
    // becomes "no entry matches x"; the line feed is kept.
    for (std::size_t at = 0, end; (end = console.errors.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = console.errors.substr(at, end + 1 - at);
      EXPECT_EQ(line.rfind("zentrel-unpack: ", 0), 0u) << line;
      errors += line.substr(std::string_view("zentrel-unpack: ").size());
    }
    EXPECT_EQ(errors, c.errors);
    std::string summaries;
    for (const NativePath& folder : c.extractedInto) {
      summaries += summary(folder);
      EXPECT_TRUE(system.IsFolder(folder)) << folder;
      for (std::size_t row = 0; row < 4; ++row) {
        const NativePath file = folder / files[row];
        ASSERT_TRUE(system.Exists(file)) << file;
        EXPECT_EQ(system.Bytes(file), DataOf(cache, bytes, row)) << file;
      }
    }
    // Standard output is compared in all cases but the command-line run that extracts nothing.
    // With an own console and no extraction, as in the -q case, it must be empty.
    if (c.ownConsole || !c.extractedInto.empty()) {
      EXPECT_EQ(console.output, summaries);
    }
    // Nothing that stood before was changed or removed, and nothing was made but the folders extracted into.
    for (const NativeString& path : system.Paths()) {
      // A path counts as made by the extraction when it is the folder itself, a file or folder
      // directly in it, or one level deeper. The last covers photos/cat.jpg; an entry nested
      // deeper would need another step.
      const bool made = std::any_of(c.extractedInto.begin(), c.extractedInto.end(), [&](const NativePath& folder) {
        return NativePath(path) == folder || NativePath(path).parent_path() == folder ||
               NativePath(path).parent_path().parent_path() == folder;
      });
      // The folders the caches lie in are accepted by name, because the cases add files below them
      // but never the folders themselves.
      EXPECT_TRUE(made || before.count(path) != 0 || NativePath(path) == Downloads ||
                  NativePath(path) == NativePath("desktop"))
          << "made: " << NativePath(path);
    }
    for (const NativeString& path : before) EXPECT_TRUE(system.Exists(path)) << "gone: " << NativePath(path);
    // Only the case with an earlier extraction has this file before the run; its old bytes show
    // that the new readme.txt went into the other folder.
    if (before.count((Downloads / "cache" / "readme.txt").native()) != 0) {
      EXPECT_EQ(system.Bytes(Downloads / "cache" / "readme.txt"), Earlier) << "an earlier extraction is kept";
    }
    if (before.count((Downloads / "cache (3)").native()) != 0) {
      EXPECT_TRUE(system.IsLink(Downloads / "cache (3)")) << "a link in the way is kept";
    }
  }
}

// The runs that write nothing into a folder, or end before anything is written: what each leaves on
// standard output and standard error, its status, and that no folder is made. A pipe is refused for all
// but a listing, -p writes the data alone (and never to a terminal), --json prints its manifest even when
// the run fails, -q keeps the report quiet.
TEST(Unpacking, RunsThatMakeNoFolderSayWhatTheyDid) {
  const CacheBuilder cache = FourEntries();
  const std::vector<std::uint8_t> bytes = cache.Bytes();
  // Joins the data of the given rows in the order given, as text because the console captures its
  // output that way. The rows must be listed by position in the cache, as {1, 2, 0, 3} for blocks
  // 8, 20, 40 and 60.
  const auto dataOf = [&](std::vector<std::size_t> rows) {
    std::string data;
    for (const std::size_t row : rows) {
      const std::size_t start = std::size_t{cache.entries[row].firstBlock} * cache.blockSize;
      data.append(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                  bytes.begin() + static_cast<std::ptrdiff_t>(start + cache.entries[row].byteLength));
    }
    return data;
  };
  const std::string refusedPipe =
      "cache.zcache: is a pipe, which can be read only once: its index can be listed (-l), but the entries' data "
      "cannot be read after it; save the cache to a file first";
  struct Case {
    const char* what;
    std::function<void(TestFileSystem&, TestConsole&)> arrange;
    std::vector<NativePath> arguments;  // the cache among them
    std::string output;                 // all of standard output; with `outputStart`, how it starts
    // Set where only the beginning is fixed by the case, as for the listing's heading or a
    // manifest that is not spelled out to its end.
    bool outputStart;
    std::string errors;
    int status;
  };
  const auto pipe = [](TestFileSystem& fs, TestConsole&) { fs.Faults(Cache).isPipe = true; };
  const auto none = [](TestFileSystem&, TestConsole&) {};
  // The selecting case picks rows 0, 2 and 3 and excludes 3; what remains comes out as notes.md,
  // then readme.txt, in the order of the data and not of the patterns. The test after exclusions
  // drops big.bin and cat.jpg, leaving 1000 + 512 = 1512 bytes, and its "2 of 2" counts only what
  // is left. Refusing a terminal gives status 2, where the other failures here give 1.
  const std::vector<Case> cases = {
      {"a pipe extracted", pipe, {Cache}, "", false, Lines({refusedPipe}), 1},
      {"a pipe extracted, with a manifest",
       pipe,
       {"--json", Cache},
       "{\n  \"cache\": \"cache.zcache\"",
       true,
       Lines({refusedPipe}),
       1},
      {"a pipe tested", pipe, {"-t", Cache}, "", false, Lines({refusedPipe}), 1},
      {"a pipe to standard output", pipe, {"-p", Cache}, "", false, Lines({refusedPipe}), 1},
      {"a pipe listed", pipe, {"-l", Cache}, "index  first block   length  name\n", true, "", 0},
      {"every entry to standard output, in the order of the data",
       none,
       {"-p", Cache},
       dataOf({1, 2, 0, 3}),
       false,
       "",
       0},
      {"the entries selected, less those excluded",
       none,
       {"--to-stdout", Cache, "#0", "*.md", "*.bin", "-x#3"},
       dataOf({2, 0}),
       false,
       "",
       0},
      {"standard output a terminal",
       [](TestFileSystem&, TestConsole& console) { console.outputIsTerminal = true; },
       {"-p", Cache},
       "",
       false,
       Lines({"-p writes the entries' data to standard output, which is a terminal here: send it to a file or a "
              "pipe (> FILE, | PROGRAM)"}),
       2},
      {"a test, quiet", none, {"-tq", Cache}, "", false, "", 0},
      {"a test, quiet, with a problem", none, {"-tq", Cache, "*.zip"}, "", false, Lines({"no entry matches *.zip"}), 1},
      {"a test of what is left after exclusions",
       none,
       {"-t", "--exclude=big.bin", "-x", "photos/*", Cache},
       "tested: 2 of 2 entries (1512 bytes)\n",
       false,
       "",
       0},
      {"a cache that does not open, with a manifest",
       [](TestFileSystem& fs, TestConsole&) { fs.Faults(Cache).opens = false; },
       {"--json", "-t", Cache},
       "{\n  \"cache\": \"cache.zcache\",\n  \"mode\": \"test\",\n  \"directory\": null,\n  \"entries\": [],\n  "
       "\"counts\": {\n    \"listed\": 0,\n    \"written\": 0,\n    \"tested\": 0,\n    \"kept\": 0,\n    "
       "\"left-alone\": 0,\n    \"skipped\": 0,\n    \"failed\": 0,\n    \"partial\": 0\n  },\n  "
       "\"unmatchedPatterns\": [],\n  "
       "\"error\": \"cache.zcache: cannot open the file: Injected failure\"\n}\n",
       false,
       Lines({"cache.zcache: cannot open the file: Injected failure"}),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFileSystem files;
    files.readsInWholeSectors = false;
    TestConsole console;
    TestDesktop desktop;
    files.Add(Cache, bytes);
    // The console is passed too, since a case may have to make standard output a terminal before
    // the run begins.
    c.arrange(files, console);
    std::vector<NativePath> arguments = {"zentrel-unpack"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(RunUnpack(arguments, {files, console, desktop, SystemPageMemory()}), c.status);
    EXPECT_EQ(console.errors, c.errors);
    if (c.outputStart) {
      EXPECT_TRUE(console.output.starts_with(c.output)) << console.output;
    } else {
      EXPECT_EQ(console.output, c.output);
    }
    // Data goes out as it is, line feeds and all.
    const bool toStandardOutput = c.arguments.front() == "-p" || c.arguments.front() == "--to-stdout";
    // Expected only when data was really sent: a run refused for a pipe or a terminal must leave
    // the console's handling of line feeds alone. The option is looked for in the first argument,
    // so a new case has to put -p or --to-stdout there.
    EXPECT_EQ(console.lineFeedsAsGiven, toStandardOutput && c.status == 0);
    EXPECT_FALSE(files.Exists("cache"));  // the folder an extraction would have made
    EXPECT_EQ(files.Bytes(Cache), bytes);
  }
}

}  // namespace
}  // namespace zentrel::unpack
