// The removal of unfinished files on a signal, in-process: each case runs in a child process of its own,
// which the signal ends, and the test looks at how it ended and at what is left.
#include "platform/system/interruption.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"

namespace zentrel {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

int CreateNew(int folder, const char* name) {
  return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
}

struct Case {
  const char* what;
  std::function<void(int folder)> run;  // in the child, after the handlers are in place
  int endedBy;                          // the signal that ends the child; 0: it exits with 0
  bool fileLeft;                        // "file" is in the folder afterwards
  bool movedLeft = false;               // "moved" is
};

TEST(Interruption, EachSignalRemovesWhatIsUnfinishedAndNothingElse) {
  const std::vector<Case> cases = {
      {"a file being written",
       [](int folder) {
         UnfinishedFile file;
         file.Creating(folder, "file");
         file.Created(CreateNew(folder, "file") >= 0);
         ::raise(SIGTERM);
       },
       SIGTERM, false},
      {"a signal while the file is being created waits until it is",
       [](int folder) {
         UnfinishedFile file;
         file.Creating(folder, "file");
         ::raise(SIGINT);
         file.Created(CreateNew(folder, "file") >= 0);
         ::_exit(3);  // never reached
       },
       SIGINT, false},
      {"a file of that name that was there is never removed",
       [](int folder) {
         ::close(CreateNew(folder, "file"));
         UnfinishedFile file;
         file.Creating(folder, "file");
         ::raise(SIGHUP);
         file.Created(CreateNew(folder, "file") >= 0);
       },
       SIGHUP, true},
      {"a file written whole stays",
       [](int folder) {
         UnfinishedFile file;
         file.Creating(folder, "file");
         file.Created(CreateNew(folder, "file") >= 0);
         file.Finished();
         ::raise(SIGTERM);
       },
       SIGTERM, true},
      {"a signal while a file is moved into place waits until it is there",
       [](int folder) {
         UnfinishedFile file;
         file.Creating(folder, "file");
         file.Created(CreateNew(folder, "file") >= 0);
         const InterruptionsHeld held;
         file.Finished();
         ::raise(SIGTERM);
         ::renameat(folder, "file", folder, "moved");
       },
       SIGTERM, false, true},
      {"a signal the program was started ignoring stays ignored", nullptr, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const pid_t child = ::fork();
    if (child == 0) {
      if (!c.run) ::signal(SIGHUP, SIG_IGN);
      RemoveUnfinishedFilesOnInterruption();
      const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
      if (c.run) {
        c.run(folder);
      } else {
        UnfinishedFile file;
        file.Creating(folder, "file");
        file.Created(CreateNew(folder, "file") >= 0);
        ::raise(SIGHUP);
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.endedBy != 0) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.endedBy);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(fs::exists(dir / "file"), c.fileLeft);
    EXPECT_EQ(fs::exists(dir / "moved"), c.movedLeft);
  }
}

}  // namespace
}  // namespace zentrel
