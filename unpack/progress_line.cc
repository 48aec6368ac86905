/*
 * Counts the entries and bytes done and draws them as one line that a carriage return overwrites
 * in place. Both Add methods end in MaybeDraw, which limits drawing by time, so a caller may
 * report as often as it likes. Finish turns drawing off for good, while after Clear the line comes
 * back.
 */
#include "unpack/progress_line.h"

#include <cstdio>
#include <string>

namespace zentrel::unpack {
namespace {

constexpr auto ShowAfter = std::chrono::seconds(1);
constexpr auto RedrawEvery = std::chrono::milliseconds(250);
constexpr std::size_t LineWidth = 78;

std::string Mebibytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

ProgressLine::ProgressLine(Console& console, std::uint64_t entries, std::uint64_t bytes, bool wanted)
    : console_(console), enabled_(wanted && console.ErrorIsTerminal()), entriesTotal_(entries), bytesTotal_(bytes) {}

void ProgressLine::AddBytes(std::uint64_t bytes) {
  bytesDone_ += bytes;
  MaybeDraw();
}

void ProgressLine::AddEntry() {
  ++entriesDone_;
  MaybeDraw();
}

void ProgressLine::MaybeDraw() {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // RedrawEvery counts only while a line is up, so the first update after Clear draws at once.
  // Past this check `seconds` is at least 1, which the division for the rate relies on.
  if (now - start_ < ShowAfter || (drawn_ && now - lastDrawn_ < RedrawEvery)) return;
  lastDrawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::string line = std::to_string(entriesDone_) + "/" + std::to_string(entriesTotal_) + " entries, " +
                     Mebibytes(bytesDone_) + " of " + Mebibytes(bytesTotal_) + " MiB, " +
                     Mebibytes(static_cast<std::uint64_t>(static_cast<double>(bytesDone_) / seconds)) + " MiB/s";
  if (line.size() < LineWidth) line.append(LineWidth - line.size(), ' ');
  console_.PrintErrorText("\r" + line);
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  console_.PrintErrorText("\r" + std::string(LineWidth, ' ') + "\r");
  drawn_ = false;
}

void ProgressLine::Finish() {
  Clear();
  enabled_ = false;
}

}  // namespace zentrel::unpack
