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

}  // namespace zentrel
