#include "unpack/replacement_batch.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "unpack/data_copier.h"

namespace zentrel::unpack {
namespace {

// Calls `work(i)` for every i below `count`, on up to `threads` threads at once (this one among them), and
// returns when every call has. A thread the system will not start leaves its share to the others.
//
// The threads live only as long as the calls: no other thread runs while the batch's files take their
// places, so the hold on interruptions around each rename (interruption.h) is the only one that matters.
template <typename Work>
void AllAtOnce(std::size_t count, unsigned threads, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto drain = [&] {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
  };
  std::vector<std::thread> helpers;
  const std::size_t wanted = std::min<std::size_t>(count, std::max(threads, 1u)) - (count > 0 ? 1 : 0);
  for (std::size_t t = 0; t < wanted; ++t) {
    try {
      helpers.emplace_back(drain);
    } catch (const std::system_error&) {
      break;
    }
  }
  drain();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

std::string_view CloseProblemText(StoreProblem problem) {
  switch (problem) {
    case StoreProblem::NotPlaced:
      return "the existing file cannot be replaced";
    case StoreProblem::TooLarge:
      return WriteProblemText(problem);
    default:
      return "its file could not be stored";
  }
}

void ReplacementBatch::Add(std::unique_ptr<CreatedFile> file, OutputFolder& folder, std::uint32_t entry,
                           std::uint64_t bytes, std::optional<std::uint64_t> oldKey) {
  held_.push_back({std::move(file), &folder, entry, oldKey});
  bytes_ += bytes;
}

void ReplacementBatch::KeepFolder(std::unique_ptr<OutputFolder> folder, const OutputFolder& parent, NativeString name) {
  kept_.push_back({std::move(folder), &parent, std::move(name)});
}

// Taken back, a folder goes on the writer's chain again and is kept again after the folders beneath it
// when the writer leaves it: the order of the kept folders stays one in which each comes after those
// beneath it.
std::unique_ptr<OutputFolder> ReplacementBatch::TakeKeptFolder(const OutputFolder& parent, const NativeString& name) {
  for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
    if (kept->folder && kept->parent == &parent && kept->name == name) return std::move(kept->folder);
  }
  return nullptr;
}

bool ReplacementBatch::Replaces(std::uint64_t oldKey) const {
  return std::any_of(held_.begin(), held_.end(), [oldKey](const Held& held) { return held.oldKey == oldKey; });
}

void ReplacementBatch::Settle() {
  // Every flush first: a Close after a Flush that succeeded only renames, and one after a Flush that failed
  // removes the temporary file and keeps the old one.
  AllAtOnce(held_.size(), limits_.flushThreads, [this](std::size_t i) { held_[i].file->Flush(); });
  std::vector<OutputFolder*> renamedIn;
  std::vector<std::uint32_t> placed;
  for (Held& held : held_) {
    if (held.file->Close()) {
      renamedIn.push_back(held.folder);
      placed.push_back(held.entry);
    } else {
      failures_.push_back(
          {held.entry, {EntryStatus::Failed, CloseProblemText(held.file->problem()), SystemWordsOf(*held.file)}});
    }
  }
  std::vector<OutputFolder*> folders = renamedIn;
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<char> durable(folders.size());
  AllAtOnce(folders.size(), limits_.flushThreads, [&](std::size_t i) { durable[i] = folders[i]->FlushNames(); });
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const auto at = std::lower_bound(folders.begin(), folders.end(), renamedIn[i]);
    if (!durable[static_cast<std::size_t>(at - folders.begin())]) {
      failures_.push_back({placed[i], {EntryStatus::Failed, "its new name could not be made durable", {}}});
    }
  }
  held_.clear();
  bytes_ = 0;
  for (Kept& kept : kept_) {
    if (!kept.folder) continue;
    kept.folder->RemoveIfEmpty();
    kept.folder.reset();
  }
  kept_.clear();
}

}  // namespace zentrel::unpack
