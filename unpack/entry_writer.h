#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/output_directory.h"
#include "platform/system_file.h"
#include "unpack/command_line.h"
#include "unpack/data_copier.h"
#include "unpack/entry_plan.h"

namespace zentrel {

// Writes planned entries into the output folder, each to a new file: folders on its path are created or
// opened one by one without following a link, an existing file is treated as `existing` says, and a file
// whose data could not be copied whole is removed again rather than left looking complete.
//
// Two things are never replaced, even with -o: the cache file itself (by any name or link) and a file that
// this run wrote for another entry (which the case folding of NameClaims could miss on some systems).
class EntryWriter {
 public:
  EntryWriter(OutputDirectory& root, ExistingFiles existing, std::optional<FileIdentity> cache, DataCopier& copier)
      : root_(root), existing_(existing), cache_(cache), copier_(copier) {}

  // Writes the entry of `plan` to `path` inside the output folder.
  EntryOutcome Write(const PlannedEntry& plan, std::u16string_view path);

 private:
  // The folder that holds the entry's file, opened through the folders kept from the last entry as far as
  // the paths share them.
  OutputDirectory* FolderFor(const std::vector<NativeString>& folders, std::string_view& problem);
  std::unique_ptr<CreatedFile> CreateOrReplace(OutputDirectory& folder, const NativeString& name,
                                               EntryOutcome& outcome);

  OutputDirectory& root_;
  ExistingFiles existing_;
  std::optional<FileIdentity> cache_;
  DataCopier& copier_;
  std::vector<NativeString> chainNames_;
  std::vector<std::unique_ptr<OutputDirectory>> chain_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> written_;
};

}  // namespace zentrel
