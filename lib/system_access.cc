#include "lib/system_access.h"

#include <mutex>

#include "platform/system/system_environment.h"
#include "platform/system/system_file.h"

namespace zentrel::library {
namespace {

// A library's caller is no window of its own: nothing waits for a key and nothing is opened for a person.
class NoDesktop final : public Desktop {
 public:
  bool WindowIsThisProcessesOwn() const override { return false; }
  void HoldWindowIfOwnedByThisProcess() override {}
  bool OpenWithDefaultProgram(const NativePath&, std::string& problem) override {
    problem = "the library opens nothing for a person";
    return false;
  }
};

}  // namespace

std::unique_ptr<OpenFile> OpenSystemFile(const NativePath& path, std::string& error) {
  std::unique_ptr<OpenFile> file = SystemFile::OpenForReading(path);
  error = file ? std::string() : LastSystemErrorText();
  return file;
}

PageMemory& SystemPages() { return SystemPageMemory(); }

int RunWithSystemFiles(Console& console, int (*run)(void* context, Environment env), void* context) {
  static std::mutex oneRunAtATime;
  const std::lock_guard<std::mutex> hold(oneRunAtATime);
  NoDesktop desktop;
  const Environment system = SystemEnvironment();
  return run(context, Environment{system.files, console, desktop, system.pages});
}

}  // namespace zentrel::library
