#pragma once

#include <cstdint>

namespace zentrel {

// What makes two paths the same file: the volume and the file's number on it (device and inode on POSIX,
// volume serial and file id on Windows, where ids take up to 128 bits). Two spellings, a hard link or a
// symbolic link compare equal. A number of 0 names no file: it stands for one the system could not tell,
// and never equals anything, itself included.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t object = 0;
  std::uint64_t objectHigh = 0;  // the upper half of a 128-bit id; 0 elsewhere

  bool Known() const { return object != 0 || objectHigh != 0; }
  bool operator==(const FileIdentity& other) const {
    return Known() && volume == other.volume && object == other.object && objectHigh == other.objectHigh;
  }
};

// A file's identity from Windows's numbers: the volume serial, and the file id's two halves (the 64-bit file
// index in the lower half, 0 in the upper). An id of all ones, in either width, is FILE_INVALID_FILE_ID,
// the system's own word that it does not know the file's number: it names no file, as an id of 0 does.
inline FileIdentity WindowsFileIdentity(std::uint64_t volume, std::uint64_t lower, std::uint64_t upper) {
  constexpr std::uint64_t AllOnes = ~std::uint64_t{0};
  if (lower == AllOnes && (upper == 0 || upper == AllOnes)) return {volume, 0, 0};
  return {volume, lower, upper};
}

}  // namespace zentrel
