#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/output_folder.h"
#include "unpack/command_line.h"
#include "unpack/data_copier.h"
#include "unpack/entry_plan.h"
#include "unpack/key_set.h"
#include "unpack/name_claims.h"
#include "unpack/replacement_batch.h"

namespace zentrel::unpack {

// Writes planned entries into the output folder, each to a new file: folders on its path are created or
// opened one by one without following a link, an existing file is treated as `existing` says, and a file
// whose data could not be copied whole is removed again rather than left looking complete. -o writes the
// new file beside the old one and puts it in the old one's place only once it is whole, so that a copy
// that fails (a full disk, a file-size limit, an I/O error) keeps the old file. The replacements are held in
// a batch and put in place together (ReplacementBatch), so that their flushes cost the disk a few commits
// rather than one each; until the batch is settled the folders they lie in stay open.
//
// Two things are never replaced, even with -o: the cache file itself (by any name or link) and a file that
// this run wrote for another entry. The second is met where the file system takes two names as one that
// the case folding of NameClaims told apart: the entry then takes the next free suffix from `claims`.
class EntryWriter {
 public:
  EntryWriter(OutputFolder& root, ExistingFiles existing, std::optional<FileIdentity> cache, DataCopier& copier,
              NameClaims* claims, BatchLimits batch = {})
      : root_(root), existing_(existing), cache_(cache), copier_(copier), claims_(claims), batch_(batch) {}
  ~EntryWriter() {
    batch_.Settle();
    LeaveFolders(0);
  }
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;

  // Room for the identities of `entries` written files, so that the set never holds two arrays at once.
  void Reserve(std::size_t entries) { written_.Reserve(entries); }

  // Writes the entry of `plan`, the run's `entry`th, to `path` inside the output folder; `otherPath`
  // receives the path it took instead when it had to take another name, and is left empty otherwise. A
  // replacement written whole is held (Holding) and its outcome is Written; if it then fails to take its
  // place, the entry is among TakeFailures once its batch is settled.
  EntryOutcome Write(std::uint32_t entry, const PlannedEntry& plan, std::u16string_view path,
                     std::u16string& otherPath);
  // Whether replacements are held that are not in place yet.
  bool Holding() const { return !batch_.empty(); }
  // Puts every replacement held in its place.
  void Settle() { batch_.Settle(); }
  // The entries whose replacement failed to take its place since the last call, with why.
  std::vector<std::pair<std::uint32_t, EntryOutcome>> TakeFailures() { return batch_.TakeFailures(); }

 private:
  // The folder that holds the entry's file, opened through the folders kept from the last entry as far as
  // the paths share them.
  OutputFolder* FolderFor(const std::vector<NativeString>& folders, std::string_view& problem);
  // Closes the folders kept from the last entry below the first `kept`, deepest first, each removed again
  // when this run created it and nothing went into it.
  void LeaveFolders(std::size_t kept);
  // The entry's file, new or replacing an existing one; `otherName` is set when it takes another name, and
  // `replacing` when it is a replacement, to the key of the file it replaces (when that is known).
  std::unique_ptr<CreatedFile> CreateFile(OutputFolder& folder, const std::vector<std::u16string_view>& path,
                                          std::u16string& otherName, EntryOutcome& outcome, bool& replacing,
                                          std::optional<std::uint64_t>& replacedKey);
  std::unique_ptr<CreatedFile> Replace(OutputFolder& folder, std::unique_ptr<ExistingFile> existing,
                                       PlaceProblem problem, EntryOutcome& outcome);
  bool WrittenByThisRun(const std::optional<FileIdentity>& identity) const;

  OutputFolder& root_;
  ExistingFiles existing_;
  std::optional<FileIdentity> cache_;
  DataCopier& copier_;
  NameClaims* claims_;
  std::vector<NativeString> chainNames_;
  std::vector<std::unique_ptr<OutputFolder>> chain_;
  KeySet written_;  // the identities of the files written, hashed
  ReplacementBatch batch_;
};

}  // namespace zentrel::unpack
