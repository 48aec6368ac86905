// Loads arbitrary bytes as a cache file and, when the load succeeds, saves the index to a file in memory
// and loads that again. Holds the store against the reference account of load and save at each step:
// - the loader accepts exactly the files the reference loads, with the same header and tables, whether
//   or not the file tells its size, and whether or not it is read ahead;
// - the save succeeds exactly when the reference's does, and writes its bytes, padded to a sector;
// - loading the saved file gives the index that the save was given, changed only as a save changes it;
// - the tables a load leaves never hold much more memory than the file could fill;
// - an existing output of these bytes, and the saved file, are classified as the load says they should be.
// The input may also name one I/O fault for the load or the save (fuzz_input.h), and may describe a large
// index in a few bytes instead of being the file itself (structured_cache.h). A load that meets a fault
// fails when a read failed or moved nothing, is exact when a read was cut by whole sectors, and after a
// cut inside a sector gives what the reference loads from the file ending where the bytes stopped
// arriving: a failure whenever the fault kept a byte of the index from it. A save that meets a fault
// writes exactly the clean save's bytes or fails, and never leaves the save-in-progress flag clear over
// anything else.
// Any mismatch aborts, which libFuzzer reports with the input that caused it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "fuzz/reference_index.h"
#include "fuzz/structured_cache.h"
#include "index/cache_index.h"
#include "index/format.h"
#include "index/index_measure.h"
#include "index/output_guard.h"
#include "platform/read_ahead_file.h"
#include "tests/support/faulty_file.h"

namespace zentrel {
namespace {

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "load-save fuzzer: %s\n", what);
  std::abort();
}

std::uint32_t FlagsOf(const std::vector<std::uint8_t>& file) { return reference::Get32(file.data() + 36); }

bool SameIndex(const CacheIndex& store, const reference::Index& model) {
  if (store.header.bytes != model.header || !std::ranges::equal(store.leadWords, model.leadWords) ||
      !std::ranges::equal(store.trailWords, model.trailWords) || store.entries.size() != model.entries.size() ||
      store.extents.size() != model.extents.size() || store.names.size() != model.names.size()) {
    return false;
  }
  for (std::size_t i = 0; i < model.entries.size(); ++i) {
    if (std::memcmp(&store.entries[i], model.entries[i].data(), sizeof(EntryRecord)) != 0) return false;
    // Compared as bytes: a unit-by-unit comparison, with its every step traced for the fuzzer, would cost
    // more than the rest of a run over an index of long names.
    const std::u16string_view name = store.names[i];
    if (name.size() != model.names[i].size() ||
        (!name.empty() && std::memcmp(name.data(), model.names[i].data(), name.size() * sizeof(char16_t)) != 0)) {
      return false;
    }
  }
  for (std::size_t j = 0; j < model.extents.size(); ++j) {
    if (std::memcmp(&store.extents[j], model.extents[j].data(), sizeof(BlockExtent)) != 0) return false;
  }
  return true;
}

// A table grows only as the file delivers its rows, by at most a few buffers and a few percent beyond them,
// so a few bytes that claim four billion rows cost megabytes, not gigabytes.
void CheckMemoryIsBounded(const CacheIndex& index, std::size_t fileBytes) {
  const std::size_t held = index.leadWords.capacity() * 4 + index.entries.capacity() * sizeof(EntryRecord) +
                           index.extents.capacity() * sizeof(BlockExtent) + index.trailWords.capacity() * 4;
  Check(held <= 4 * fileBytes + 4 * static_cast<std::size_t>(TransferBufferBytes), "tables outgrew the file");
}

// What an existing output holds, as zentrel-hdr and the page of zentrel-inspect decide by it, against what
// the loader makes of the same bytes: no file of the index family is taken for anything else, an index of
// a known version that loads is an earlier extraction or a cache (a save's leftover when its flag is set),
// one that ends too soon a cut cache. `loaded` is the file's index when it loads.
void CheckClassification(const std::vector<std::uint8_t>& file, const CacheIndex* loaded, PageMemory& pages) {
  testing::MemoryFile memoryFile(file);
  const ExistingOutput kind = ClassifyExistingOutput(memoryFile, pages);
  const auto is = [&kind](ExistingOutput::Kind expected) { return kind.kind == expected; };
  if (file.size() < 4)
    return Check(is(ExistingOutput::Kind::OtherFile), "a file too short for a version is not another file");
  const std::uint32_t version = reference::Get32(file.data());
  if (!IsOfTheFamily(version))
    return Check(is(ExistingOutput::Kind::OtherFile), "a file of no index taken for an index");
  Check(kind.version == version, "the classification names another version than the file's");
  if (!IsKnownVersion(version))
    return Check(is(ExistingOutput::Kind::OtherVersion), "a later version not told for one");
  if (file.size() >= 40 && (FlagsOf(file) & FlagSaveInProgress) != 0) {
    return Check(is(ExistingOutput::Kind::InterruptedSave), "a save's leftover not told for one");
  }
  if (loaded == nullptr)
    return Check(is(ExistingOutput::Kind::CutCache), "an index that ends too soon not told for a cut one");
  const bool more = file.size() > RoundUpToSector(loaded->StoredBytes());
  Check(is(more ? ExistingOutput::Kind::Cache : ExistingOutput::Kind::EarlierExtraction),
        "an index that loads not told for a cache or an earlier extraction");
}

// Page memory that hands out the same zero-filled blocks again: the store obtains a transfer buffer for
// each load and save, and fresh pages from the system for each would dominate a run's time.
class RecycledPages final : public PageMemory {
 public:
  void* Obtain(std::size_t bytes) override {
    for (Block& block : blocks_) {
      if (block.inUse) continue;
      block.memory.assign(bytes, 0);
      block.inUse = true;
      return block.memory.data();
    }
    Check(false, "more transfer buffers in use at once than a load or a save obtains");
    return nullptr;
  }
  void GiveBack(void* memory, std::size_t bytes) override {
    for (Block& block : blocks_) {
      if (block.inUse && block.memory.data() == memory) {
        Check(block.memory.size() == bytes, "a transfer buffer given back with another size");
        block.inUse = false;
        return;
      }
    }
    Check(false, "memory given back that was not obtained");
  }
  bool AllGivenBack() const {
    return std::none_of(std::begin(blocks_), std::end(blocks_), [](const Block& block) { return block.inUse; });
  }

 private:
  struct Block {
    std::vector<std::uint8_t> memory;
    bool inUse = false;
  };
  Block blocks_[1];
};

RecycledPages& Pages() {
  static RecycledPages pages;
  return pages;
}

// The fault that `plan` puts on `call` as the clean run made it, or none where a short transfer of that
// call cannot be cut. Seeks and flushes move no bytes: every fault on them is a failure.
std::optional<testing::Fault> FaultFor(const fuzzing::FaultPlan& plan, const testing::FileCall& call) {
  using testing::Fault;
  const bool moves = call.kind == testing::FileCall::Read || call.kind == testing::FileCall::Write;
  switch (plan.kind) {
    case fuzzing::FaultKind::None:
      return std::nullopt;
    case fuzzing::FaultKind::Fail:
      return Fault{Fault::Fail};
    case fuzzing::FaultKind::MoveNothing:
      return Fault{moves ? Fault::MoveNothing : Fault::Fail};
    case fuzzing::FaultKind::MoveShort:
      break;
  }
  if (!moves) return Fault{Fault::Fail};
  const std::uint64_t asked = call.count;
  std::uint64_t limit;
  if (plan.wholeSectors) {
    const std::uint64_t sectors = asked / SectorSize;
    if (sectors < 2) return std::nullopt;
    limit = SectorSize * (1 + plan.shortBy % (sectors - 1));
  } else {
    if (asked < 2) return std::nullopt;
    limit = 1 + plan.shortBy % (asked - 1);
  }
  return Fault{Fault::MoveShort, static_cast<std::uint32_t>(limit)};
}

// The call of the clean run's `calls` that the plan names, with its fault; none when there is nothing to
// fault.
struct ScheduledFault {
  std::size_t call;
  testing::Fault fault;
};
std::optional<ScheduledFault> Schedule(const fuzzing::FaultPlan& plan, const std::vector<testing::FileCall>& calls) {
  if (plan.kind == fuzzing::FaultKind::None || calls.empty()) return std::nullopt;
  const std::size_t call = plan.call % calls.size();
  const std::optional<testing::Fault> fault = FaultFor(plan, calls[call]);
  if (!fault) return std::nullopt;
  return ScheduledFault{call, *fault};
}

// Loads `file` as the fault-free loads did, with the fault at its call. A read that fails or moves nothing
// fails the load. A read cut inside a sector ends like a read at the end of the file: it rounds what it
// still owes down to whole sectors, so the bytes up to the end of its request never arrive, and the load
// must then give what the reference loads from the file cut where the bytes stopped arriving: a failure
// when that is inside the index. A read cut by whole sectors reads on, and the load must be exact.
void CheckFaultyLoad(const std::vector<std::uint8_t>& file, const std::optional<reference::Index>& expected,
                     const fuzzing::FaultPlan& plan, const ScheduledFault& scheduled) {
  testing::FaultyFile faulty(file);
  faulty.reportsSize = plan.loadReportsSize;
  faulty.Schedule(scheduled.call, scheduled.fault);
  CacheIndex loading;
  LoadProblem problem;
  const bool loaded = LoadedOrHeaderAlone(loading.Load(faulty, problem, Pages()), problem);
  Check(Pages().AllGivenBack(), "a load that met a fault kept its transfer buffer");
  CheckMemoryIsBounded(loading, file.size());
  Check(faulty.calls.size() > scheduled.call, "a load made other calls before its fault than without it");

  const testing::FileCall& met = faulty.calls[scheduled.call];
  if (!expected || scheduled.fault.kind != testing::Fault::MoveShort || met.moved == 0) {
    Check(!loaded, "a load succeeded although a read failed or moved nothing");
    return;
  }
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < scheduled.call; ++i) at += faulty.calls[i].moved;
  const std::uint64_t arrivesUpTo = at + met.moved + (met.count - met.moved) / SectorSize * SectorSize;
  std::optional<reference::Index> cutExpected;
  const std::optional<reference::Index>* outcome = &expected;
  if (arrivesUpTo < at + met.count && arrivesUpTo < file.size()) {
    cutExpected = reference::Load(std::vector<std::uint8_t>(file.begin(), file.begin() + arrivesUpTo));
    outcome = &cutExpected;
  }
  Check(loaded == outcome->has_value(), "a load that met a fault and the reference disagree on loading");
  if (loaded) Check(SameIndex(loading, **outcome), "a load that met a fault gives another index than the reference's");
}

// Saves `index` as the fault-free save did, with the fault at its call. `finished` is what that save wrote.
void CheckFaultySave(CacheIndex& index, const ScheduledFault& scheduled, const std::vector<std::uint8_t>& finished) {
  testing::FaultyFile faulty;
  faulty.Schedule(scheduled.call, scheduled.fault);
  const bool saved = index.Save(faulty, Pages());
  Check(Pages().AllGivenBack(), "a save that met a fault kept its transfer buffer");
  Check(faulty.calls.size() > scheduled.call, "a save made other calls before its fault than without it");
  if (saved) {
    Check(faulty.bytes == finished, "a save that met a fault and succeeded wrote other bytes");
  } else if (faulty.bytes.size() >= 40 && (FlagsOf(faulty.bytes) & FlagSaveInProgress) == 0) {
    Check(faulty.bytes == finished, "a failed save left the flag clear over other bytes than the finished save's");
  }
  // A write or a read cut short owes the rest and goes on: short transfers are what files do. A failure the
  // system reports means the save cannot know that its bytes arrived, and must not report success.
  if (scheduled.fault.kind == testing::Fault::MoveShort && faulty.calls[scheduled.call].moved != 0) {
    Check(saved, "a save failed on a transfer that was only cut short");
  }
  if (scheduled.fault.kind == testing::Fault::Fail) {
    Check(!saved, "a save succeeded although the system reported a failure");
  }
}

// The inputs a run takes: both kinds, or only cache files or only descriptions when the target's own
// arguments, after libFuzzer's -ignore_remaining_args=1, say -plain_only or -structured_only. A short run
// from seeds of one kind thus stays with it, and each mode's runs can be counted for the time they take:
// a described index costs a thousand times a small cache.
struct Modes {
  bool plain = true;
  bool structured = true;
};
Modes& RunModes() {
  static Modes modes;
  return modes;
}

}  // namespace
}  // namespace zentrel

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  zentrel::Modes& modes = zentrel::RunModes();
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument = (*argv)[i];
    if (argument == "-plain_only") modes.structured = false;
    if (argument == "-structured_only") modes.plain = false;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zentrel;
  const fuzzing::FuzzInput input = fuzzing::ParseFuzzInput(data, size);
  // -1 keeps an input of the other kind out of the corpus.
  if (!(input.structured ? RunModes().structured : RunModes().plain)) return -1;
  const std::vector<std::uint8_t> file =
      input.structured ? fuzzing::StructuredCache::Parse(input.payload, input.payloadBytes).Expand()
                       : std::vector<std::uint8_t>(input.payload, input.payload + input.payloadBytes);
  const std::optional<reference::Index> expected = reference::Load(file);
  RecycledPages& pages = Pages();

  // Loaded four times: a file that does not tell its size (a pipe, say) must load the same, and so must a
  // file read ahead (in small blocks here, so that short inputs cross many of them). The two copies loaded
  // directly are kept, for a save without a fault and one with it.
  std::optional<CacheIndex> copies[2];
  std::vector<testing::FileCall> loadCalls;
  for (const bool reportsSize : {false, true}) {
    for (const bool readAhead : {false, true}) {
      testing::MemoryFile memoryFile(file);
      memoryFile.reportsSize = reportsSize;
      // The whole-sector rule binds the store's requests. Read ahead, the file sees the layer's instead,
      // which go on from wherever the reader stands.
      memoryFile.wholeSectors = !readAhead;
      ReadAheadFile reads(memoryFile, readAhead, 0, 1024);
      CacheIndex loading;
      LoadProblem problem;
      const bool loaded = LoadedOrHeaderAlone(loading.Load(reads, problem, pages), problem);
      Check(pages.AllGivenBack(), "a load kept its transfer buffer");
      CheckMemoryIsBounded(loading, file.size());
      Check(loaded == expected.has_value(), "the loader and the reference disagree on loading");
      if (!readAhead && reportsSize == input.fault.loadReportsSize) loadCalls = memoryFile.calls;
      if (!loaded) continue;
      Check(SameIndex(loading, *expected), "the loaded index differs from the reference's");
      if (readAhead) continue;
      copies[reportsSize ? 1 : 0] = std::move(loading);
    }
  }
  // The measure of where the index ends, which decides whether an earlier output may be replaced, gives
  // the loader's answer without its tables.
  for (const bool reportsSize : {false, true}) {
    testing::MemoryFile memoryFile(file);
    memoryFile.reportsSize = reportsSize;
    const StoredIndexLength measured = MeasureStoredIndex(memoryFile, pages);
    Check(pages.AllGivenBack(), "a measure kept its transfer buffer");
    if (!expected) {
      Check(measured.outcome == StoredIndexLength::Outcome::EndsBeyondTheFile,
            "the measure finds an index the loader does not");
      continue;
    }
    const CacheIndex& loaded = *copies[1];
    const bool known = loaded.header.version() == IndexVersionCurrent;
    Check(
        measured.outcome == (known ? StoredIndexLength::Outcome::Measured : StoredIndexLength::Outcome::UnknownVersion),
        "the measure and the loader disagree on the index");
    Check(measured.bytes == loaded.StoredBytes(), "the measure finds the index ending elsewhere than the loader");
  }

  CheckClassification(file, expected ? &*copies[1] : nullptr, pages);
  Check(pages.AllGivenBack(), "a classification kept its transfer buffer");

  if (!input.fault.inSave) {
    if (const std::optional<ScheduledFault> fault = Schedule(input.fault, loadCalls)) {
      CheckFaultyLoad(file, expected, input.fault, *fault);
    }
  }
  if (!expected) return 0;
  CacheIndex& index = *copies[0];

  const std::optional<reference::Index> saved = reference::Saved(*expected);
  // The trial of the save, on the index as it stands, foresees the save.
  SaveProblem trialProblem;
  IndexHeader foreseen;
  const bool trialSaves = index.TrySave(trialProblem, nullptr, foreseen);
  testing::MemoryFile output;
  Check(index.Save(output, pages) == saved.has_value(), "the writer and the reference disagree on saving");
  Check(pages.AllGivenBack(), "a save kept its transfer buffer");
  Check(trialSaves == saved.has_value(), "the trial of the save and the save disagree");
  if (!saved) return 0;
  foreseen.setFlags(foreseen.flags() & ~FlagSaveInProgress);
  Check(foreseen.bytes == index.header.bytes, "the trial of the save foresaw another header");

  const std::vector<std::uint8_t> bytes = reference::Bytes(*saved);
  Check(output.bytes.size() == RoundUpToSector(bytes.size()), "the saved file is not the index padded to a sector");
  Check(std::equal(bytes.begin(), bytes.end(), output.bytes.begin()), "the saved bytes differ from the reference's");
  if (bytes.size() <= static_cast<std::size_t>(TransferBufferBytes)) {
    Check(std::all_of(output.bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size()), output.bytes.end(),
                      [](std::uint8_t b) { return b == 0; }),
          "the padding of a one-buffer index is not zero");
  }
  Check((FlagsOf(output.bytes) & FlagSaveInProgress) == 0, "a finished save left the flag set");

  if (input.fault.inSave) {
    if (const std::optional<ScheduledFault> fault = Schedule(input.fault, output.calls)) {
      CheckFaultySave(*copies[1], *fault, output.bytes);
    }
  }

  testing::MemoryFile savedFile(output.bytes);
  CacheIndex reloaded;
  LoadProblem problem;
  Check(LoadedOrHeaderAlone(reloaded.Load(savedFile, problem, pages), problem), "the saved file does not load");
  Check(SameIndex(reloaded, *saved), "the saved file loads another index than the save was given");
  // What a save leaves is an earlier extraction (of a known version), which the next run replaces.
  CheckClassification(output.bytes, &reloaded, pages);
  return 0;
}
