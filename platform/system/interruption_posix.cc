#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/output_folder.h"
#include "platform/system/interruption.h"

namespace zentrel {
namespace {

// A slot's states. The handler reads a slot's folder and name only in Unfinished, and the program writes
// them only in Free, before it moves on to Creating.
enum SlotState : int { SlotFree, SlotCreating, SlotUnfinished };

struct Slot {
  std::atomic<int> state{SlotFree};
  int folder = -1;
  char name[256] = {};  // a name in the folder: at most NAME_MAX bytes, and its terminator
};

// A run writes one file at a time, or holds a batch of replacements written whole until they are flushed
// together and put in place, and the file it writes beside them.
constexpr int Slots = static_cast<int>(MostReplacementsUnplaced) + 8;
Slot slots[Slots];
// A signal that came while a file was being created, taken up once it is.
std::atomic<int> deferredSignal{0};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler may only touch lock-free atomics");

constexpr int Interruptions[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveUnfinishedFiles() {
  for (Slot& slot : slots) {
    if (slot.state.load() == SlotUnfinished) ::unlinkat(slot.folder, slot.name, 0);
  }
}

// Ends the process by `signal` as if nothing had caught it. In the handler the signal is blocked until it
// returns, so the raised one arrives then; outside it, at once.
void EndBy(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void OnInterruption(int signal) {
  const int savedErrno = errno;
  for (const Slot& slot : slots) {
    if (slot.state.load() == SlotCreating) {
      deferredSignal.store(signal);
      errno = savedErrno;
      return;
    }
  }
  RemoveUnfinishedFiles();
  EndBy(signal);
  errno = savedErrno;
}

}  // namespace

void RemoveUnfinishedFilesOnInterruption() {
  struct sigaction action {};
  action.sa_handler = OnInterruption;
  // The transfers go on where the handler interrupted them, and no second signal interleaves with it.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (const int signal : Interruptions) sigaddset(&action.sa_mask, signal);
  for (const int signal : Interruptions) {
    struct sigaction before {};
    // A signal that the process was started ignoring (nohup, a background job) stays ignored.
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

InterruptionsHeld::InterruptionsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : Interruptions) sigaddset(&held, signal);
  ::sigprocmask(SIG_BLOCK, &held, &before_);
}

// A signal that came meanwhile is delivered here, with every file in its place.
InterruptionsHeld::~InterruptionsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

void UnfinishedFile::Creating(NativeHandle folder, const char* name) {
  Finished();
  const std::size_t length = std::strlen(name);
  for (int i = 0; i < Slots && slot_ < 0; ++i) {
    Slot& slot = slots[i];
    if (slot.state.load() != SlotFree || length >= sizeof slot.name) continue;
    slot.folder = folder;
    std::memcpy(slot.name, name, length + 1);
    slot.state.store(SlotCreating);
    slot_ = i;
  }
}

void UnfinishedFile::Created(bool created) {
  if (slot_ < 0) return;
  slots[slot_].state.store(created ? SlotUnfinished : SlotFree);
  if (!created) slot_ = -1;
  if (const int signal = deferredSignal.exchange(0)) {
    RemoveUnfinishedFiles();
    EndBy(signal);
  }
}

void UnfinishedFile::Finished() {
  if (slot_ < 0) return;
  slots[slot_].state.store(SlotFree);
  slot_ = -1;
}

}  // namespace zentrel
