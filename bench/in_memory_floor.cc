// The least an extraction that holds the index in memory can do:
//     in-memory-floor CACHE OUTPUT BYTES [--large-pages]
//
// Reads the first BYTES bytes of CACHE (the index, padded to a sector as the tool writes it) into fresh
// memory in 512 KiB reads, writes them to a new file beside OUTPUT in 512 KiB writes, with the tool's
// flushes: the first sector written and flushed to the disk, then the whole, flushed, then the first sector
// rewritten, flushed again; renames it to OUTPUT and flushes the folder. No parsing, no checks, no copies of its own.
// The benchmark times it as a whole program, beside the tool. With --large-pages the memory is asked for as the tool
// asks for its tables (AdviseLargePages), which shows what that alone saves.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/memory_advice.h"

namespace {

constexpr std::size_t PieceBytes = 512 * 1024;
constexpr std::size_t SectorBytes = 512;

bool ReadAll(int fd, std::uint8_t* at, std::size_t count) {
  while (count != 0) {
    const ssize_t moved = ::read(fd, at, std::min(count, PieceBytes));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    at += moved;
    count -= static_cast<std::size_t>(moved);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* at, std::size_t count) {
  while (count != 0) {
    const ssize_t moved = ::write(fd, at, std::min(count, PieceBytes));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    at += moved;
    count -= static_cast<std::size_t>(moved);
  }
  return true;
}

}  // namespace

int main(int count, char** arguments) {
  const bool largePages = count == 5 && std::strcmp(arguments[4], "--large-pages") == 0;
  if (count != 4 && !largePages) {
    std::fprintf(stderr, "usage: in-memory-floor CACHE OUTPUT BYTES [--large-pages]\n");
    return 2;
  }
  const std::size_t bytes = std::strtoull(arguments[3], nullptr, 10);
  if (bytes < SectorBytes) return 1;
  // Fresh memory, not zeroed by the program: the reads are its first touch, as the tool's are.
  constexpr std::align_val_t Alignment{zentrel::LargePageBytes};
  const std::size_t allocated =
      (bytes + zentrel::LargePageBytes - 1) / zentrel::LargePageBytes * zentrel::LargePageBytes;
  std::uint8_t* const memory =
      static_cast<std::uint8_t*>(largePages ? ::operator new(allocated, Alignment, std::nothrow) : std::malloc(bytes));
  if (memory == nullptr) return 1;
  if (largePages) zentrel::AdviseLargePages(memory, allocated);
  const auto release = [&](std::uint8_t* at) {
    if (largePages) {
      ::operator delete(at, Alignment);
    } else {
      std::free(at);
    }
  };
  const std::unique_ptr<std::uint8_t, decltype(release)> index(memory, release);

  const int cache = ::open(arguments[1], O_RDONLY | O_CLOEXEC);
  if (cache < 0) return 1;
  const bool read = ReadAll(cache, index.get(), bytes);
  ::close(cache);
  if (!read) return 1;

  // Written beside the output and renamed over it, as the tool puts its index in place.
  const std::string path = arguments[2];
  const std::string temporary = path + ".floor.tmp";
  const int output = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (output < 0) return 1;
  const auto toStart = [&] { return ::lseek(output, 0, SEEK_SET) == 0; };
  const bool written = WriteAll(output, index.get(), SectorBytes) && ::fdatasync(output) == 0 && toStart() &&
                       WriteAll(output, index.get(), bytes) && ::fdatasync(output) == 0 && toStart() &&
                       WriteAll(output, index.get(), SectorBytes) && ::fdatasync(output) == 0;
  if (::close(output) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) return 1;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int entry = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool durable = entry >= 0 && ::fsync(entry) == 0;
  if (entry >= 0) ::close(entry);
  return durable ? 0 : 1;
}
