#pragma once

#include <chrono>
#include <cstdint>

#include "platform/environment.h"

namespace zentrel::unpack {

// One line on standard error that shows how far a long run has come: entries and bytes done, and the rate.
// It appears only when standard error is a terminal (Console::ErrorIsTerminal) and the run has taken more than about a
// second, is redrawn in place a few times a second, and is wiped when the run ends, so that short runs and redirected
// output never see it.
class ProgressLine {
 public:
  // Never shown when not `wanted` (-q).
  ProgressLine(Console& console, std::uint64_t entries, std::uint64_t bytes, bool wanted);
  ~ProgressLine() { Finish(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void AddBytes(std::uint64_t bytes);
  void AddEntry();
  // Wipes the line; nothing after it is redrawn. Call before printing anything else to standard error.
  void Finish();
  // Wipes the line for a message; the next update draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  void MaybeDraw();

  Console& console_;
  bool enabled_;
  bool drawn_ = false;
  std::uint64_t entriesTotal_, bytesTotal_;
  std::uint64_t entriesDone_ = 0, bytesDone_ = 0;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastDrawn_ = start_;
};

}  // namespace zentrel::unpack
