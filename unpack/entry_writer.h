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

namespace zentrel::unpack {

// Writes planned entries into the output folder, each to a new file: folders on its path are created or
// opened one by one without following a link, an existing file is treated as `existing` says, and a file
// whose data could not be copied whole is removed again rather than left looking complete. -o writes the
// new file beside the old one and puts it in the old one's place only once it is whole, so that a copy
// that fails (a full disk, a file-size limit, an I/O error) keeps the old file.
//
// Two things are never replaced, even with -o: the cache file itself (by any name or link) and a file that
// this run wrote for another entry. The second is met where the file system takes two names as one that
// the case folding of NameClaims told apart: the entry then takes the next free suffix from `claims`.
class EntryWriter {
 public:
  EntryWriter(OutputFolder& root, ExistingFiles existing, std::optional<FileIdentity> cache, DataCopier& copier,
              NameClaims* claims)
      : root_(root), existing_(existing), cache_(cache), copier_(copier), claims_(claims) {}
  ~EntryWriter() { LeaveFolders(0); }
  EntryWriter(const EntryWriter&) = delete;
  EntryWriter& operator=(const EntryWriter&) = delete;

  // Room for the identities of `entries` written files, so that the set never holds two arrays at once.
  void Reserve(std::size_t entries) { written_.Reserve(entries); }

  // Writes the entry of `plan` to `path` inside the output folder; `otherPath` receives the path it took
  // instead when it had to take another name, and is left empty otherwise.
  EntryOutcome Write(const PlannedEntry& plan, std::u16string_view path, std::u16string& otherPath);

 private:
  // The folder that holds the entry's file, opened through the folders kept from the last entry as far as
  // the paths share them.
  OutputFolder* FolderFor(const std::vector<NativeString>& folders, std::string_view& problem);
  // Closes the folders kept from the last entry below the first `kept`, deepest first, each removed again
  // when this run created it and nothing went into it.
  void LeaveFolders(std::size_t kept);
  // The entry's file, new or replacing an existing one; `otherName` is set when it takes another name.
  std::unique_ptr<CreatedFile> CreateFile(OutputFolder& folder, const std::vector<std::u16string_view>& path,
                                          std::u16string& otherName, EntryOutcome& outcome);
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
};

}  // namespace zentrel::unpack
