#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_identity.h"
#include "platform/output_folder.h"

namespace zentrel {

// The file attributes of Windows that the judgement below reads, named here so that it is tested on every
// system.
namespace file_attribute {
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t ReparsePoint = 0x400;
}  // namespace file_attribute

// What the system answered about a handle opened as the entry NAME of a folder, each part empty where it
// could not answer: the attributes and the file id of the handle, the same two for NAME as the folder's
// listing names it (ids as WindowsFileIdentity gives them, on no volume), and whether the final path of the
// handle is the folder's and NAME (IsFinalPathOfEntry).
struct EntryEvidence {
  std::optional<std::uint32_t> attributes;
  std::optional<FileIdentity> id;
  std::optional<std::uint32_t> listedAttributes;
  std::optional<FileIdentity> listedId;
  std::optional<bool> finalPathIsEntry;
};

enum class EntryKind { Folder, File };

// Whether a handle opened as an existing entry, a link not followed, may be used as the folder or the file
// it was opened for: None, or why not. Each check guards against a way the handle can lie elsewhere:
//
// - a reparse point in the handle's attributes: a link or junction, which a folder never is (a file that is
//   a link is replaced as the link itself, its target untouched);
// - a reparse point that the listing shows and the handle does not: the system followed it all the same;
// - a file id other than the one the listing names: the handle reached another file than the entry;
// - a final path other than the folder's and the name: it reached a file elsewhere, through a link that the
//   file system did not report as one (Wine does that with the host's links, and so can a redirector).
//
// What the system could not tell counts as the worst: an unknown attribute, id or final path is a Link,
// never a pass. Apart from that, a folder where a file is wanted is AFolder, anything but a folder where a
// folder is wanted NotAFolder.
PlaceProblem JudgeEntry(const EntryEvidence& evidence, EntryKind wanted);

}  // namespace zentrel
