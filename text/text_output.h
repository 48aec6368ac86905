#pragma once

#include <string>
#include <string_view>

#include "platform/environment.h"

namespace zentrel {

// Collects UTF-8 text and hands it to standard output in large pieces, a megabyte at a time, so that a
// listing of a million entries costs a hundred writes rather than millions of small ones.
class TextOutput {
 public:
  explicit TextOutput(Console& console) : console_(console), arrow_(console.TakesUnicode() ? " \u2192 " : " -> ") {}
  ~TextOutput() { Flush(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  TextOutput& operator<<(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= FlushBytes) Flush();
    return *this;
  }
  TextOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }

  // What is collected, for a writer of a million lines to put each one together in place rather than in a
  // string of its own that is then copied; Collected() after each line.
  std::string& collected() { return pending_; }
  void Collected() {
    if (pending_.size() >= FlushBytes) Flush();
  }

  // Hands what is collected to standard output and writes it out.
  void Flush();

  // Hands what is collected to standard output, then has it take line feeds as given from here on
  // (Console::KeepLineFeedsAsGiven).
  void KeepLineFeedsAsGiven() {
    Flush();
    console_.KeepLineFeedsAsGiven();
  }

  // Whether output has been lost (a closed pipe, a full disk), so that a long listing can stop at once.
  bool lost() const { return lost_; }

  // The arrow between a value before and after, spaced: " → ", or " -> " where the console takes ASCII
  // alone (Console::TakesUnicode).
  std::string_view arrow() const { return arrow_; }

 private:
  static constexpr std::size_t FlushBytes = 1024 * 1024;
  Console& console_;
  std::string_view arrow_;
  std::string pending_;
  bool lost_ = false;
};

}  // namespace zentrel
