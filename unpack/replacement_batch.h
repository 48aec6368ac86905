#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/native_path.h"
#include "platform/output_folder.h"
#include "unpack/entry_plan.h"

namespace zentrel::unpack {

// Replacements of -o, each written whole under its temporary name, held until many of them can go to the
// disk together: their flushes are made at once, each on a thread of its own, so that the file system
// commits them in a few rounds rather than one a file; then each takes its old file's name, and then the
// names of each folder that took one are flushed, once for the folder (those flushes at once as well).
// A file's rename comes only after its own flush has succeeded, so at every moment, whenever the process
// or the machine stops, each entry's path holds the old file or the new one whole, and what else a stop
// can leave is the batch's temporary files, which an interruption removes (interruption.h) and which the
// next run passes over.
//
// A batch is bounded by its files (and so the descriptors and the interruption's table they take), by its
// bytes (what waits in memory to be written back) and by the folders kept open for it.
struct BatchLimits {
  std::size_t files = MostReplacementsUnplaced;
  std::uint64_t bytes = std::uint64_t{64} << 20;
  std::size_t folders = 128;
  unsigned flushThreads = 16;
};

class ReplacementBatch {
 public:
  explicit ReplacementBatch(BatchLimits limits = {}) : limits_(limits) {}
  ~ReplacementBatch() { Settle(); }
  ReplacementBatch(const ReplacementBatch&) = delete;
  ReplacementBatch& operator=(const ReplacementBatch&) = delete;

  // Holds `file`, a replacement (CreateReplacement) written whole with `bytes` of data for `entry`, inside
  // `folder`, which stays open until the batch is settled (it is the writer's, or KeepFolder's). `oldKey`
  // tells the file it replaces, when its identity is known.
  void Add(std::unique_ptr<CreatedFile> file, OutputFolder& folder, std::uint32_t entry, std::uint64_t bytes,
           std::optional<std::uint64_t> oldKey);
  // Keeps a folder that the writer is done with open until the batch is settled, since a file held may lie
  // in it or beneath it; it is then removed if empty (RemoveIfEmpty) and closed, in the order given, which
  // is the order the writer left them in, each folder after those beneath it. `name` is its name inside
  // `parent`.
  void KeepFolder(std::unique_ptr<OutputFolder> folder, const OutputFolder& parent, NativeString name);
  // The folder `name` inside `parent`, when it is kept: the writer takes it back rather than opening it
  // again, so that a folder the entries come back to is opened, and its names flushed, once a batch.
  std::unique_ptr<OutputFolder> TakeKeptFolder(const OutputFolder& parent, const NativeString& name);

  bool empty() const { return held_.empty() && kept_.empty(); }
  bool Full() const {
    return held_.size() >= limits_.files || bytes_ >= limits_.bytes || kept_.size() >= limits_.folders;
  }
  // Whether a file held replaces the file that `oldKey` tells: two entries whose names the file system
  // takes as one. The second must wait until the first is in place.
  bool Replaces(std::uint64_t oldKey) const;

  // Flushes every file held, puts each that was flushed in its place, flushes the names of each folder that
  // took one, then lets the kept folders go. The entries whose file did not reach its place, or whose
  // folder's names could not be made durable, are added to TakeFailures.
  void Settle();
  // The entries that failed in the batches settled since the last call, with why.
  std::vector<std::pair<std::uint32_t, EntryOutcome>> TakeFailures() { return std::move(failures_); }

 private:
  struct Held {
    std::unique_ptr<CreatedFile> file;
    OutputFolder* folder;
    std::uint32_t entry;
    std::optional<std::uint64_t> oldKey;
  };

  BatchLimits limits_;
  std::vector<Held> held_;
  std::uint64_t bytes_ = 0;
  struct Kept {
    std::unique_ptr<OutputFolder> folder;  // null once taken back
    const OutputFolder* parent;
    NativeString name;
  };
  std::vector<Kept> kept_;
  std::vector<std::pair<std::uint32_t, EntryOutcome>> failures_;
};

// What an entry's outcome says of a created file whose Close failed.
std::string_view CloseProblemText(StoreProblem problem);

}  // namespace zentrel::unpack
