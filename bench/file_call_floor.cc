// What the file calls of an extraction cost by themselves: file-call-floor CACHE OUTPUT
//
// Loads CACHE and saves it to OUTPUT once, as the tool does, recording every call made on the two system
// files (below the cache's read-ahead); then removes OUTPUT and replays exactly those calls, in order and
// with the same sizes, on newly opened files (the output staged as the tool stages it: a temporary file
// renamed into place), with nothing done between them. Prints the replay's wall and CPU seconds.
// No extraction that makes the same calls can take less.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "index/cache_index.h"
#include "index/format.h"
#include "platform/read_ahead_file.h"
#include "platform/system/system_file.h"
#include "platform/system/system_staged_output.h"

namespace {

using zentrel::File;
using zentrel::SystemFile;

struct FileCall {
  enum Kind { Read, Write, Seek, Flush, SetLength, SizeHint } kind;
  std::uint64_t count;  // bytes asked for, the offset of a seek, or the length set
};

// Passes every call on to `inner` and notes it.
class RecordingFile final : public File {
 public:
  RecordingFile(File& inner, std::vector<FileCall>& calls) : inner_(inner), calls_(calls) {}
  bool Read(void* destination, std::uint32_t count, std::uint32_t& transferred) override {
    calls_.push_back({FileCall::Read, count});
    return inner_.Read(destination, count, transferred);
  }
  bool Write(const void* source, std::uint32_t count, std::uint32_t& transferred) override {
    calls_.push_back({FileCall::Write, count});
    return inner_.Write(source, count, transferred);
  }
  bool Seek(std::uint64_t offset) override {
    calls_.push_back({FileCall::Seek, offset});
    return inner_.Seek(offset);
  }
  bool Flush() override {
    calls_.push_back({FileCall::Flush, 0});
    return inner_.Flush();
  }
  bool SetLength(std::uint64_t length) override {
    calls_.push_back({FileCall::SetLength, length});
    return inner_.SetLength(length);
  }
  std::optional<std::uint64_t> SizeHint() override {
    calls_.push_back({FileCall::SizeHint, 0});
    return inner_.SizeHint();
  }

 private:
  File& inner_;
  std::vector<FileCall>& calls_;
};

bool Replay(File& file, const std::vector<FileCall>& calls, std::uint8_t* buffer) {
  for (const FileCall& call : calls) {
    std::uint32_t moved = 0;
    const auto count = static_cast<std::uint32_t>(call.count);
    switch (call.kind) {
      case FileCall::Read:
        if (!file.Read(buffer, count, moved)) return false;
        break;
      case FileCall::Write:
        if (!file.Write(buffer, count, moved) || moved != count) return false;
        break;
      case FileCall::Seek:
        if (!file.Seek(call.count)) return false;
        break;
      case FileCall::Flush:
        if (!file.Flush()) return false;
        break;
      case FileCall::SetLength:
        if (!file.SetLength(call.count)) return false;
        break;
      case FileCall::SizeHint:
        file.SizeHint();
        break;
    }
  }
  return true;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int count, char** arguments) {
  if (count != 3) {
    std::fprintf(stderr, "usage: file-call-floor CACHE OUTPUT\n");
    return 2;
  }
  const std::filesystem::path cachePath = arguments[1];
  const std::filesystem::path outputPath = arguments[2];

  std::vector<FileCall> loadCalls;
  std::vector<FileCall> saveCalls;
  {
    zentrel::CacheIndex index;
    const auto cache = SystemFile::OpenForReading(cachePath);
    if (!cache) return 1;
    // Recorded below the read-ahead, as the system sees them.
    RecordingFile recordedCache(*cache, loadCalls);
    zentrel::ReadAheadFile cacheReads(recordedCache, cache->IsRegular());
    if (!index.Load(cacheReads, zentrel::SystemPageMemory())) return 1;
    const auto output = zentrel::SystemStagedOutput::Open(outputPath);
    zentrel::File* file = output ? output->Start() : nullptr;
    if (file == nullptr) return 1;
    RecordingFile recordedOutput(*file, saveCalls);
    if (!index.Save(recordedOutput, zentrel::SystemPageMemory()) || output->Place() != zentrel::PlaceOutcome::Placed) {
      return 1;
    }
  }
  std::filesystem::remove(outputPath);

  auto* buffer = static_cast<std::uint8_t*>(zentrel::SystemPageMemory().Obtain(zentrel::TransferBufferBytes));
  if (buffer == nullptr) return 1;
  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  bool replayed = false;
  {
    const auto cache = SystemFile::OpenForReading(cachePath);
    replayed = cache && Replay(*cache, loadCalls, buffer);
  }
  if (replayed) {
    const auto output = zentrel::SystemStagedOutput::Open(outputPath);
    zentrel::File* file = output ? output->Start() : nullptr;
    replayed = file != nullptr && Replay(*file, saveCalls, buffer) && output->Place() == zentrel::PlaceOutcome::Placed;
  }
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!replayed) return 1;
  std::printf("wall_s %.6f\ncpu_s %.6f\ncalls %zu\n", wall, cpu, loadCalls.size() + saveCalls.size());
  return 0;
}
