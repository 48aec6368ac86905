#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "zentrel/zentrel.h"

namespace zentrel::library {

// A file that the library's caller reads for it (zentrel_open_callbacks): a pipe, memory, an archive's
// member. It is only read: the library never writes through callbacks.
class CallbackFile final : public File {
 public:
  explicit CallbackFile(const zentrel_callbacks& callbacks) : callbacks_(callbacks) {}
  ~CallbackFile() override;
  CallbackFile(const CallbackFile&) = delete;
  CallbackFile& operator=(const CallbackFile&) = delete;

  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override;
  bool Write(const void*, std::uint32_t, std::uint32_t& transferred) override;
  bool Seek(std::uint64_t offset) override;
  bool SetLength(std::uint64_t) override { return Failed("the callbacks' file is only read"); }
  bool Flush() override { return Failed("the callbacks' file is only read"); }
  std::string LastError() const override { return lastError_; }
  std::optional<std::uint64_t> SizeHint() override;

  bool CanSeek() const { return callbacks_.seek != nullptr; }

 private:
  bool Failed(std::string why) {
    lastError_ = std::move(why);
    return false;
  }

  zentrel_callbacks callbacks_;
  std::string lastError_;
  bool sizeAsked_ = false;
  std::optional<std::uint64_t> size_;
};

}  // namespace zentrel::library
