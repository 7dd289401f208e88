#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> requested{false};

// The console calls this on a thread of its own; returning TRUE keeps the process alive, so the
// run stops at its next check instead of in the middle of a write.
BOOL WINAPI noteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  requested = true;
  return TRUE;
}

}  // namespace

void catchInterrupts() {
  SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

bool interruptRequested() {
  return requested;
}
