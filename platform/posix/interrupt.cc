#include "platform/interrupt.h"

#include <signal.h>

namespace {

volatile sig_atomic_t requested = 0;

void noteInterrupt(int) {
  requested = 1;
}

}  // namespace

void catchInterrupts() {
  struct sigaction action = {};
  action.sa_handler = noteInterrupt;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait or a read in progress ends early, so the stop comes soon.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interruptRequested() {
  return requested != 0;
}
