#include "unpack/entry_writer.h"

#include "unpack/native_name.h"

namespace zentrel {
namespace {

std::string_view FolderProblem(PlaceProblem problem) {
  switch (problem) {
    case PlaceProblem::Link:
      return "a folder on its path is a symbolic link or junction, which is not followed";
    case PlaceProblem::NotAFolder:
    case PlaceProblem::Exists:
      return "a file stands where a folder on its path would be";
    default:
      return "a folder on its path cannot be created";
  }
}

std::pair<std::uint64_t, std::uint64_t> Key(const FileIdentity& identity) { return {identity.volume, identity.object}; }

}  // namespace

OutputDirectory* EntryWriter::FolderFor(const std::vector<NativeString>& folders, std::string_view& problem) {
  std::size_t shared = 0;
  while (shared < chainNames_.size() && shared < folders.size() && chainNames_[shared] == folders[shared]) ++shared;
  chain_.resize(shared);
  chainNames_.resize(shared);
  for (std::size_t i = shared; i < folders.size(); ++i) {
    OutputDirectory& parent = chain_.empty() ? root_ : *chain_.back();
    PlaceProblem placeProblem = PlaceProblem::None;
    std::unique_ptr<OutputDirectory> folder = parent.OpenOrCreateFolder(folders[i], placeProblem);
    if (!folder) {
      problem = FolderProblem(placeProblem);
      return nullptr;
    }
    chain_.push_back(std::move(folder));
    chainNames_.push_back(folders[i]);
  }
  return chain_.empty() ? &root_ : chain_.back().get();
}

std::unique_ptr<CreatedFile> EntryWriter::CreateOrReplace(OutputDirectory& folder, const NativeString& name,
                                                          EntryOutcome& outcome) {
  PlaceProblem problem = PlaceProblem::None;
  std::unique_ptr<CreatedFile> file = folder.CreateNewFile(name, problem);
  if (file) return file;
  if (problem != PlaceProblem::Exists) {
    outcome = {EntryStatus::Failed, "its file cannot be created"};
    return nullptr;
  }
  if (existing_ == ExistingFiles::Keep) {
    outcome = {EntryStatus::Kept, "a file of that name exists; kept"};
    return nullptr;
  }
  if (existing_ == ExistingFiles::Report) {
    outcome = {EntryStatus::LeftAlone, "a file of that name exists; left alone (-o overwrites, -n keeps quietly)"};
    return nullptr;
  }
  bool isFolder = false;
  const std::optional<FileIdentity> there = folder.IdentifyEntry(name, isFolder);
  // The cache is also looked for the way it was identified when it was opened (following a link there):
  // where the system has more than one kind of file number, both sides are then told by the same one.
  std::optional<FileIdentity> reached;
  if (const std::unique_ptr<SystemFile> opened = SystemFile::OpenForReading(folder.path() / name)) {
    reached = opened->Identity();
  }
  std::string_view refusal;
  if (!there || isFolder) {
    refusal = "a folder of that name exists";
  } else if (cache_ && (*there == *cache_ || (reached && *reached == *cache_))) {
    refusal = "that file is the cache itself, which is never overwritten";
  } else if (written_.contains(Key(*there))) {
    refusal = "that file holds another entry written by this run";
  } else if (!folder.RemoveFile(name)) {
    refusal = "the existing file cannot be replaced";
  } else if (!(file = folder.CreateNewFile(name, problem))) {
    refusal = "its file cannot be created";
  }
  if (!file) outcome = {EntryStatus::Failed, refusal};
  return file;
}

EntryOutcome EntryWriter::Write(const PlannedEntry& plan, std::u16string_view path) {
  EntryOutcome outcome{EntryStatus::Written, {}};
  std::vector<NativeString> folders;
  for (const std::u16string_view component : PathComponents(path)) folders.push_back(NativeComponent(component));
  const NativeString name = folders.back();
  folders.pop_back();
  std::string_view problem;
  OutputDirectory* folder = FolderFor(folders, problem);
  if (!folder) return {EntryStatus::Failed, problem};
  std::unique_ptr<CreatedFile> file = CreateOrReplace(*folder, name, outcome);
  if (!file) return outcome;
  if (const auto identity = file->Identity()) written_.insert(Key(*identity));

  switch (copier_.Copy(plan.offset, plan.byteLength, file.get())) {
    case DataCopier::Result::Copied:
      break;
    case DataCopier::Result::ReadFailed:
      outcome = {EntryStatus::Failed, "its data cannot be read from the cache"};
      break;
    case DataCopier::Result::EndedEarly:
      outcome = {EntryStatus::Failed, "the file ended before its data did"};
      break;
    case DataCopier::Result::WriteFailed:
      outcome = {EntryStatus::Failed, "its file cannot be written (is the disk full?)"};
      break;
  }
  if (!file->Close() && outcome.status == EntryStatus::Written) {
    outcome = {EntryStatus::Failed, "its file could not be stored (is the disk full?)"};
  }
  if (outcome.status == EntryStatus::Failed) folder->RemoveFile(name);
  return outcome;
}

}  // namespace zentrel
