// The POSIX console's writes, on a real pipe whose reader is slow: a write that a signal interrupts or cuts
// short is continued, so every byte arrives in order and the run does not take the interruption for a
// loss.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/system/console.h"

namespace zentrel {
namespace {

void Ignore(int) {}

TEST(ConsolePosix, WritesInterruptedBySignalsAreContinued) {
  std::string text;
  for (int line = 0; text.size() < (1 << 21); ++line) text += "line " + std::to_string(line) + "\n";
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // A handler installed without SA_RESTART: a blocked write returns early, with EINTR or cut short.
    struct sigaction action {};
    action.sa_handler = Ignore;
    ::sigaction(SIGALRM, &action, nullptr);
    const itimerval often{{0, 500}, {0, 500}};
    ::setitimer(ITIMER_REAL, &often, nullptr);
    PrintText(text);
    const bool flushed = FlushOutput();
    ::_exit(flushed ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string received;
  char piece[4096];
  for (ssize_t moved; (moved = ::read(pipeEnds[0], piece, sizeof piece)) > 0;) {
    received.append(piece, static_cast<std::size_t>(moved));
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // slow, so that the writer blocks
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text);
}

}  // namespace
}  // namespace zentrel
