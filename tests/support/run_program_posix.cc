/*
 * Runs a program as a child process and gathers its output, exit status and peak memory. The child
 * points its standard streams at pipes or files, sets the folder, PATH and locale, then becomes
 * the program. The parent drains the pipes until they end and only then waits for the status.
 * Input, output file or folder the child cannot set up ends it with status 126, and a failed exec
 * with 127.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/run_program.h"

namespace zentrel::testing {

ProgramResult RunProgram(const ProgramLaunch& launch) {
  ProgramResult result;
  int outputPipe[2];
  int errorPipe[2];
  if (::pipe(outputPipe) != 0) return result;
  if (::pipe(errorPipe) != 0) {
    ::close(outputPipe[0]);
    ::close(outputPipe[1]);
    return result;
  }
  // Closed before the fork, so neither process holds a read end; -1 marks that there is nothing to
  // collect.
  if (launch.outputReaderGone || !launch.outputFile.empty()) {
    ::close(outputPipe[0]);
    outputPipe[0] = -1;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (launch.outputFile.empty()) {
      ::dup2(outputPipe[1], STDOUT_FILENO);
    } else {
      // The | binds tighter than the ?:, so O_APPEND goes with O_WRONLY alone and O_RDWR writes
      // from offset 0.
      const int file = ::open(launch.outputFile.c_str(), launch.outputAtStart ? O_RDWR : O_WRONLY | O_APPEND);
      if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) ::_exit(126);
      ::close(file);
    }
    ::dup2(errorPipe[1], STDERR_FILENO);
    if (!launch.inputFile.empty()) {
      const int file = ::open(launch.inputFile.c_str(), O_RDONLY);
      if (file < 0) ::_exit(126);
      int feed[2] = {-1, -1};
      if (launch.inputPiped) {
        // A writer of its own copies the file into the pipe, the way `cat FILE |` does.
        if (::pipe(feed) != 0) ::_exit(126);
        if (::fork() == 0) {
          ::close(feed[0]);
          char buffer[65536];
          for (ssize_t got; (got = ::read(file, buffer, sizeof buffer)) > 0;) {
            // A pipe may take only part of a chunk, so the rest is offered again from where the
            // write stopped.
            for (ssize_t put = 0; put < got;) {
              const ssize_t wrote = ::write(feed[1], buffer + put, static_cast<std::size_t>(got - put));
              if (wrote <= 0) ::_exit(0);
              put += wrote;
            }
          }
          ::_exit(0);
        }
        ::close(feed[1]);
      }
      if (::dup2(launch.inputPiped ? feed[0] : file, STDIN_FILENO) < 0) ::_exit(126);
      ::close(file);
      if (launch.inputPiped) ::close(feed[0]);
    }
    for (int end : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]}) {
      if (end >= 0) ::close(end);
    }
    if (!launch.workingDirectory.empty() && ::chdir(launch.workingDirectory.c_str()) != 0) ::_exit(126);
    if (!launch.searchPath.empty()) ::setenv("PATH", launch.searchPath.c_str(), 1);
    ::setenv("LC_ALL", launch.locale.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& argument : launch.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(launch.executable.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outputPipe[1]);
  ::close(errorPipe[1]);
  // Both pipes are drained together, so a program that fills one while the other waits cannot stall.
  pollfd ends[2] = {{outputPipe[0], POLLIN, 0}, {errorPipe[0], POLLIN, 0}};
  std::string* collected[2] = {&result.output, &result.errors};
  // Counts the pipes not yet at their end; poll skips an entry whose descriptor is negative.
  for (int open = outputPipe[0] >= 0 ? 2 : 1; open > 0;) {
    if (::poll(ends, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (ends[i].fd < 0 || ends[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t got = ::read(ends[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        collected[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        ::close(ends[i].fd);
        ends[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& end : ends) {
    if (end.fd >= 0) ::close(end.fd);
  }
  int status = 0;
  struct rusage usage {};
  // After a failed fork child is -1 and nothing is waited for. A program ended by a signal keeps
  // status -1 but still reports its peak memory.
  if (child > 0 && ::wait4(child, &status, 0, &usage) == child) {
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    result.peakKiB = usage.ru_maxrss;
  }
  return result;
}

}  // namespace zentrel::testing
