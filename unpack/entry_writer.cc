#include "unpack/entry_writer.h"

#include "unpack/native_name.h"

namespace zentrel::unpack {
namespace {

std::string_view FolderProblem(PlaceProblem problem) {
  switch (problem) {
    case PlaceProblem::Link:
      return "a folder on its path is a symbolic link or junction, which is not followed";
    case PlaceProblem::NotAFolder:
    case PlaceProblem::Exists:
      return "a file stands where a folder on its path would be";
    case PlaceProblem::TooDeep:
      return "a folder on its path lies deeper than the limit of open files allows";
    default:
      return "a folder on its path cannot be created";
  }
}

// A file's identity as one well-mixed 64-bit key. Two files whose keys meet (about once in 10^19 pairs)
// make the second one look written by this run: it then takes another name or fails, and is never
// overwritten by mistake.
std::uint64_t Key(const FileIdentity& identity) {
  // The parts are folded in one after another, so volume and object do not simply trade places.
  // KeySet picks a slot from the high bits of a key, and the last multiplication carries the low
  // bits up there.
  std::uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (const std::uint64_t part : {identity.volume, identity.object, identity.objectHigh}) {
    hash = (hash ^ part) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
  }
  return hash * 0x94D049BB133111EBull ^ (hash >> 29);
}

// A file system could take every suffix for a file this run wrote; past this many, the entry fails instead.
constexpr int MostOtherNames = 100;

}  // namespace

OutputFolder* EntryWriter::FolderFor(const std::vector<NativeString>& folders, std::string_view& problem) {
  std::size_t shared = 0;
  while (shared < chainNames_.size() && shared < folders.size() && chainNames_[shared] == folders[shared]) ++shared;
  LeaveFolders(shared);
  for (std::size_t i = shared; i < folders.size(); ++i) {
    OutputFolder& parent = chain_.empty() ? root_ : *chain_.back();
    PlaceProblem placeProblem = PlaceProblem::None;
    std::unique_ptr<OutputFolder> folder = batch_.TakeKeptFolder(parent, folders[i]);
    if (!folder) folder = parent.OpenOrCreateFolder(folders[i], placeProblem);
    if (!folder) {
      problem = FolderProblem(placeProblem);
      return nullptr;
    }
    chain_.push_back(std::move(folder));
    chainNames_.push_back(folders[i]);
  }
  return chain_.empty() ? &root_ : chain_.back().get();
}

void EntryWriter::LeaveFolders(std::size_t kept) {
  while (chain_.size() > kept) {
    // A replacement held may lie in the folder or beneath it: the folder waits for the batch.
    if (batch_.empty()) {
      chain_.back()->RemoveIfEmpty();
    } else {
      const OutputFolder& parent = chain_.size() == 1 ? root_ : *chain_[chain_.size() - 2];
      batch_.KeepFolder(std::move(chain_.back()), parent, chainNames_.back());
    }
    chain_.pop_back();
    chainNames_.pop_back();
  }
}

bool EntryWriter::WrittenByThisRun(const std::optional<FileIdentity>& identity) const {
  // A file whose identity is missing or not known counts as one this run did not write.
  return identity && identity->Known() && written_.Contains(Key(*identity));
}

std::unique_ptr<CreatedFile> EntryWriter::CreateFile(OutputFolder& folder, const std::vector<std::u16string_view>& path,
                                                     std::u16string& otherName, EntryOutcome& outcome, bool& replacing,
                                                     std::optional<std::uint64_t>& replacedKey) {
  NativeString name = NativeComponent(path.back());
  for (int attempt = 0;; ++attempt) {
    PlaceProblem problem = PlaceProblem::None;
    if (std::unique_ptr<CreatedFile> file = folder.CreateNewFile(name, problem)) return file;
    if (problem != PlaceProblem::Exists) {
      outcome = {EntryStatus::Failed, "its file cannot be created"};
      return nullptr;
    }
    std::unique_ptr<ExistingFile> existing = folder.OpenExistingFile(name, problem);
    replacedKey.reset();
    if (existing && existing->identity() && existing->identity()->Known()) replacedKey = Key(*existing->identity());
    if (!batch_.empty() && (!existing || (replacedKey && batch_.Replaces(*replacedKey)))) {
      // The file system may take this name as one that a replacement held is to take (on Windows the hold
      // on that old file even keeps it from being opened again): once the batch is in place, this entry
      // sees that file as written by this run and takes another name.
      existing.reset();
      batch_.Settle();
      --attempt;
      continue;
    }
    if (existing && WrittenByThisRun(existing->identity()) && claims_ && attempt < MostOtherNames) {
      otherName = claims_->ClaimAnother(path);
      name = NativeComponent(otherName);
      continue;
    }
    replacing = true;
    return Replace(folder, std::move(existing), problem, outcome);
  }
}

std::unique_ptr<CreatedFile> EntryWriter::Replace(OutputFolder& folder, std::unique_ptr<ExistingFile> existing,
                                                  PlaceProblem problem, EntryOutcome& outcome) {
  if (existing_ == ExistingFiles::Keep) {
    outcome = {EntryStatus::Kept, "a file of that name exists"};
    return nullptr;
  }
  if (existing_ == ExistingFiles::Report) {
    outcome = {EntryStatus::LeftAlone, "a file of that name exists (-o overwrites, -n keeps quietly)"};
    return nullptr;
  }
  std::string_view refusal;
  std::unique_ptr<CreatedFile> file;
  if (!existing) {
    refusal = problem == PlaceProblem::AFolder ? "a folder of that name exists"
              : problem == PlaceProblem::Link
                  ? "a file of that name leads elsewhere, as a link does; it is not followed"
                  : "the existing file cannot be replaced";
  } else if (cache_ && (existing->identity() == cache_ || existing->reached() == cache_)) {
    // The cache is also looked for the way it was identified when it was opened (following a link there):
    // where the system has more than one kind of file number, both sides are then told by the same one.
    refusal = "that file is the cache itself, which is never overwritten";
  } else if (WrittenByThisRun(existing->identity())) {
    refusal = "that file holds another entry written by this run";
  } else if (!(file = folder.CreateReplacement(std::move(existing), problem))) {
    refusal = problem == PlaceProblem::InUse ? "the existing file cannot be replaced" : "its file cannot be created";
  }
  if (!file) outcome = {EntryStatus::Failed, refusal};
  return file;
}

EntryOutcome EntryWriter::Write(std::uint32_t entry, const PlannedEntry& plan, std::u16string_view path,
                                std::u16string& otherPath) {
  otherPath.clear();
  const std::vector<std::u16string_view> components = PathComponents(path);
  std::vector<NativeString> folders;
  for (std::size_t i = 0; i + 1 < components.size(); ++i) folders.push_back(NativeComponent(components[i]));
  std::string_view problem;
  OutputFolder* folder = FolderFor(folders, problem);
  if (!folder) return {EntryStatus::Failed, problem};
  EntryOutcome outcome{EntryStatus::Written, {}};
  std::u16string otherName;
  bool replacing = false;
  std::optional<std::uint64_t> replacedKey;
  std::unique_ptr<CreatedFile> file = CreateFile(*folder, components, otherName, outcome, replacing, replacedKey);
  if (!file) return outcome;
  if (!otherName.empty())
    otherPath = std::u16string(path.substr(0, path.size() - components.back().size())) + otherName;
  if (const auto identity = file->Identity()) written_.Insert(Key(*identity));

  const DataCopier::Result copied = copier_.Copy(plan.offset, plan.byteLength, file.get());
  outcome = copier_.OutcomeOf(copied, EntryStatus::Written, file.get());
  if (outcome.status == EntryStatus::Failed) {
    file->Discard();
  } else if (replacing) {
    batch_.Add(std::move(file), *folder, entry, plan.byteLength, replacedKey);
    if (batch_.Full()) batch_.Settle();
  } else if (!file->Close()) {
    outcome = {EntryStatus::Failed, CloseProblemText(file->problem()), SystemWordsOf(*file)};
  }
  return outcome;
}

}  // namespace zentrel::unpack
