#pragma once

#include <string>
#include <string_view>

namespace zentrel {

// Collects UTF-8 text and hands it to standard output in large pieces, so that a listing of a million
// entries costs a few hundred writes rather than millions of small ones.
class TextOutput {
 public:
  TextOutput() = default;
  ~TextOutput() { Flush(); }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  TextOutput& operator<<(std::string_view text) {
    pending_ += text;
    if (pending_.size() >= FlushBytes) Flush();
    return *this;
  }
  TextOutput& operator<<(char c) { return *this << std::string_view(&c, 1); }

  void Flush();

 private:
  static constexpr std::size_t FlushBytes = 64 * 1024;
  std::string pending_;
};

}  // namespace zentrel
