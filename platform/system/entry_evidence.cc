/*
 * Judges a handle from answers gathered beforehand and asks the system nothing itself. The order
 * of the checks decides which problem is reported: the handle's own attributes first, then missing
 * answers, then disagreements.
 */
#include "platform/system/entry_evidence.h"

namespace zentrel {

PlaceProblem JudgeEntry(const EntryEvidence& evidence, EntryKind wanted) {
  if (!evidence.attributes) return PlaceProblem::Link;
  const std::uint32_t attributes = *evidence.attributes;
  const bool isFolder = (attributes & file_attribute::Directory) != 0;
  const bool isReparsePoint = (attributes & file_attribute::ReparsePoint) != 0;
  if (wanted == EntryKind::File && isFolder) return PlaceProblem::AFolder;
  // Comes before the folder test so that attributes of 0x400 alone give Link, not NotAFolder.
  if (wanted == EntryKind::Folder && isReparsePoint) return PlaceProblem::Link;
  if (wanted == EntryKind::Folder && !isFolder) return PlaceProblem::NotAFolder;
  if (!evidence.listedAttributes || !evidence.id || !evidence.listedId || !evidence.finalPathIsEntry) {
    return PlaceProblem::Link;
  }
  // A wanted file may be a reparse point when the listing agrees.
  const bool listedAsReparsePoint = (*evidence.listedAttributes & file_attribute::ReparsePoint) != 0;
  // FileIdentity's equality already refuses an id of 0, which names no file.
  if (listedAsReparsePoint != isReparsePoint || !(*evidence.id == *evidence.listedId) || !*evidence.finalPathIsEntry) {
    return PlaceProblem::Link;
  }
  return PlaceProblem::None;
}

}  // namespace zentrel
