/*
 * Asks isatty whether the descriptor under a stream is a terminal.
 */
#include "platform/stream_kind.h"

#include <unistd.h>

bool streamIsTerminal(FILE* stream) {
  return isatty(fileno(stream)) == 1;
}
