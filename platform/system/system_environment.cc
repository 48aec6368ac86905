/*
 * Implements the environment's file system, console and desktop interfaces on top of the operating
 * system. Most methods only forward to a free function or a system class. The file system also
 * keeps state: opening a file, standard input or a staged output records why it failed, or clears
 * the reason, and LastOpenError reads it back. SystemEnvironment hands every caller the same three
 * objects, so that reason is shared as well.
 */
#include "platform/system/system_environment.h"

#include <cerrno>
#include <system_error>

#include "platform/system/console.h"
#include "platform/system/console_window.h"
#include "platform/system/default_program.h"
#include "platform/system/output_directory.h"
#include "platform/system/process.h"
#include "platform/system/system_file.h"
#include "platform/system/system_staged_output.h"
#include "platform/system/terminal.h"

namespace zentrel {

namespace {

class SystemFileSystem final : public FileSystem {
 public:
  std::unique_ptr<OpenFile> OpenForReading(const NativePath& path) override {
    // The type is spelled out because it cannot be deduced through the conversion from a
    // SystemFile pointer.
    return Remembering<OpenFile>(SystemFile::OpenForReading(path));
  }
  std::unique_ptr<OpenFile> OpenStandardInput() override {
    // Asked before opening, since a read from a terminal would wait for typing; no system call has
    // failed here, so the reason is written directly.
    if (StandardInputIsTerminal()) {
      lastOpenError_ = "standard input is a terminal; pipe a cache into it (< cache.zcache) or name the file";
      return nullptr;
    }
    return Remembering<OpenFile>(SystemFile::OpenStandardInput());
  }
  std::unique_ptr<StagedOutput> StageOutput(const NativePath& path) override {
    return Remembering<StagedOutput>(SystemStagedOutput::Open(path));
  }
  std::string LastOpenError() const override { return lastOpenError_; }
  std::unique_ptr<OutputFolder> OpenOutputFolder(const NativePath& path, bool& created,
                                                 PlaceProblem& problem) override {
    // Leaves lastOpenError_ alone: LastOpenError still tells of the previous open.
    return SystemOutputFolder::OpenOrCreate(path, created, problem);
  }
  bool Exists(const NativePath& path) const override {
    // With an error code the lookup does not throw; a path that cannot be examined counts as
    // absent.
    std::error_code lookupFailed;
    return std::filesystem::exists(path, lookupFailed);
  }
  // The qualification here and below is needed: the bare name would find the member itself and
  // recurse without end.
  std::vector<FileIdentity> StandardStreamIdentities() const override { return zentrel::StandardStreamIdentities(); }
  std::optional<FileIdentity> StandardInputIdentity() const override {
    // Opens a copy only to ask, closed again on return, and bypasses Remembering so that the last
    // open's reason survives.
    const std::unique_ptr<SystemFile> input = SystemFile::OpenStandardInput();
    return input && !input->IsPipe() ? input->Identity() : std::nullopt;
  }
  StandardStreamFiles StandardStreams() const override { return zentrel::StandardStreams(); }
  std::optional<FileIdentity> IdentityAt(const NativePath& path) const override { return zentrel::IdentityAt(path); }
  std::optional<NativePath> RunningExecutablePath() const override { return zentrel::RunningExecutablePath(); }

 private:
  // The system's reason is kept at once, before any other call can replace it.
  template <typename Opened>
  std::unique_ptr<Opened> Remembering(std::unique_ptr<Opened> opened) {
    // Can be empty after a failure too: on Windows a refused device sets NO_ERROR.
    lastOpenError_ = opened ? std::string() : LastSystemErrorText();
    return opened;
  }
  std::string lastOpenError_;
};

class SystemConsole final : public Console {
 public:
  void PrintMessage(std::string_view format) override { zentrel::PrintMessage(format); }
  void PrintMessage(std::string_view format, const NativePath& path) override { zentrel::PrintMessage(format, path); }
  void PrintText(std::string_view utf8) override { zentrel::PrintText(utf8); }
  void PrintErrorText(std::string_view utf8) override { zentrel::PrintErrorText(utf8); }
  bool FlushOutput() override { return zentrel::FlushOutput(); }
  void KeepLineFeedsAsGiven() override { zentrel::KeepLineFeedsAsGiven(); }
  bool ErrorIsTerminal() const override { return StandardErrorIsTerminal(); }
  bool OutputIsTerminal() const override { return StandardOutputIsTerminal(); }
  bool OutputClosedAtStart() const override { return StandardOutputWasClosedAtStart(); }
  bool TakesUnicode() const override { return takesUnicode_; }

 private:
  // Asked once, when the console object is built; later changes go unnoticed.
  const bool takesUnicode_ = TextTakesUnicode();
};

class SystemDesktop final : public Desktop {
 public:
  bool WindowIsThisProcessesOwn() const override { return ConsoleIsThisProcessesOwn(); }
  void HoldWindowIfOwnedByThisProcess() override { HoldConsoleWindowIfOwnedByThisProcess(); }
  bool OpenWithDefaultProgram(const NativePath& path, std::string& problem) override {
    return zentrel::OpenWithDefaultProgram(path, problem);
  }
};

}  // namespace

Environment SystemEnvironment() {
  // Built on the first call and kept until the program exits, so references to them outlive this
  // function.
  static SystemFileSystem files;
  static SystemConsole console;
  static SystemDesktop desktop;
  return {files, console, desktop, SystemPageMemory()};
}

}  // namespace zentrel
