#include <windows.h>

#include <atomic>

#include "platform/output_folder.h"
#include "platform/system/handle_moves.h"
#include "platform/system/interruption.h"

// The console's events reach the program on a thread of their own, while the program's own thread goes on
// writing. So the handler does not remove a file by its name, which the program still holds open without
// sharing its removal, but marks it, through the program's own handle, to be removed when the handle is
// closed; the system then ends the process, which closes every handle. A slot that the handler has marked
// is Claimed, and the program's thread never closes or reuses its handle again (UnfinishedFile::Finished).

namespace zentrel {
namespace {

enum SlotState : int { SlotFree, SlotCreating, SlotUnfinished, SlotClaimed };

struct Slot {
  std::atomic<int> state{SlotFree};
  std::atomic<HANDLE> handle{nullptr};
};

// A run writes one file at a time, or holds a batch of replacements written whole until they are flushed
// together and put in place, and the file it writes beside them.
constexpr int Slots = static_cast<int>(MostReplacementsUnplaced) + 8;
Slot slots[Slots];
// How many InterruptionsHeld live on the program's thread.
std::atomic<int> held{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  while (held.load() != 0) ::Sleep(1);
  for (Slot& slot : slots) {
    // A file being created is waited for: it is the program's own once Created tells.
    while (slot.state.load() == SlotCreating) ::Sleep(1);
    int unfinished = SlotUnfinished;
    if (slot.state.compare_exchange_strong(unfinished, SlotClaimed)) SetRemovedOnClose(slot.handle.load(), true);
  }
  // The next handler, the system's own, ends the process with the exit code it gives such an event.
  return FALSE;
}

}  // namespace

void RemoveUnfinishedFilesOnInterruption() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

InterruptionsHeld::InterruptionsHeld() { held.fetch_add(1); }

InterruptionsHeld::~InterruptionsHeld() { held.fetch_sub(1); }

void UnfinishedFile::Creating() {
  Finished();
  for (int i = 0; i < Slots && slot_ < 0; ++i) {
    int free = SlotFree;
    if (slots[i].state.compare_exchange_strong(free, SlotCreating)) slot_ = i;
  }
}

void UnfinishedFile::Created(NativeHandle handle) {
  if (slot_ < 0) return;
  const bool created = handle != nullptr && handle != INVALID_HANDLE_VALUE;
  if (created) slots[slot_].handle.store(handle);
  slots[slot_].state.store(created ? SlotUnfinished : SlotFree);
  if (!created) slot_ = -1;
}

void UnfinishedFile::Finished() {
  if (slot_ < 0) return;
  // Only this thread moves a slot out of Creating; the handler moves it from Unfinished to Claimed.
  int unfinished = SlotUnfinished;
  if (slots[slot_].state.load() == SlotCreating) {
    slots[slot_].state.store(SlotFree);
  } else if (!slots[slot_].state.compare_exchange_strong(unfinished, SlotFree) && unfinished == SlotClaimed) {
    // The process is ending: the file is marked for removal, and its handle must stay what it is.
    for (;;) ::Sleep(INFINITE);
  }
  slot_ = -1;
}

}  // namespace zentrel
