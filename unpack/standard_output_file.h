#pragma once

#include <cstdint>
#include <string_view>

#include "platform/environment.h"
#include "platform/file.h"

namespace zentrel::unpack {

// Standard output as the file that -p copies every entry's data into, one after another: the console
// takes the bytes as they are (line feeds too, once it keeps them as given) and collects them into large
// writes. Whether any was lost shows at the console's FlushOutput, at the end of the run.
class StandardOutputFile final : public File {
 public:
  explicit StandardOutputFile(Console& console) : console_(console) {}

  bool Read(void*, std::uint32_t, std::uint32_t& transferred) override {
    transferred = 0;
    return false;
  }
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    console_.PrintText(std::string_view(static_cast<const char*>(source), count));
    transferred = count;
    return true;
  }
  bool Seek(std::uint64_t) override { return false; }
  bool SetLength(std::uint64_t) override { return false; }
  bool Flush() override { return true; }

 private:
  Console& console_;
};

}  // namespace zentrel::unpack
