#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/hex.h"
#include "platform/path_placeholder.h"
#include "platform/path_text.h"
#include "platform/system/console.h"
#include "platform/utf8_sequence.h"

namespace zentrel {
namespace {

// One standard stream, written with the system's own calls. A write cut short or interrupted by a signal
// is continued: the standard I/O library gives such a write up and drops what it held. Standard output
// collects what is printed and writes it in large pieces unless it is a terminal, where every message is
// shown at once; standard error writes at once. Once a write fails the stream keeps nothing more, and
// says so.
class Stream {
 public:
  Stream(int fd, bool collects) : fd_(fd), collects_(collects && ::isatty(fd) == 0) {}
  ~Stream() { Drain(); }

  void Put(std::string_view text) {
    if (collects_ && pending_.size() + text.size() < PieceBytes) {
      pending_ += text;
      return;
    }
    // A piece as large as the collection's goes out as it is, after what was collected before it, rather
    // than copied into the collection first (the companions hand over a megabyte at a time).
    Drain();
    WriteAll(text);
  }

  // False when anything put so far was lost.
  bool Drain() {
    WriteAll(pending_);
    pending_.clear();
    return !lost_;
  }

 private:
  static constexpr std::size_t PieceBytes = 1 << 16;

  void WriteAll(std::string_view text) {
    while (!lost_ && !text.empty()) {
      const ssize_t moved = ::write(fd_, text.data(), text.size());
      if (moved < 0 && errno == EINTR) continue;
      if (moved <= 0) {
        lost_ = true;
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(moved));
    }
  }

  int fd_;
  bool collects_;
  bool lost_ = false;
  std::string pending_;
};

Stream& Output() {
  static Stream stream(STDOUT_FILENO, true);
  return stream;
}

Stream& Errors() {
  static Stream stream(STDERR_FILENO, false);
  return stream;
}

}  // namespace

void PrintMessage(std::string_view format) { Output().Put(format); }

void PrintMessage(std::string_view format, const NativePath& path) {
  // A POSIX path is a byte string: it is printed byte for byte, valid UTF-8 or not.
  ForEachMessagePiece(
      format, [](std::string_view piece) { Output().Put(piece); }, [&path] { Output().Put(path.native()); });
}

void PrintText(std::string_view utf8) { Output().Put(utf8); }

void PrintErrorText(std::string_view utf8) { Errors().Put(utf8); }

void KeepLineFeedsAsGiven() {}

bool FlushOutput() { return Output().Drain(); }

std::string PathText(const NativePath& path) {
  std::string shown;
  for (std::string_view rest = path.native(); !rest.empty();) {
    const std::size_t length = Utf8SequenceLength(rest);
    if (length != 0) {
      shown += rest.substr(0, length);
      rest.remove_prefix(length);
    } else {
      const auto byte = static_cast<unsigned char>(rest[0]);
      shown += "\\x";
      AppendHex(shown, byte, 2);
      rest.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace zentrel
