/*
 * Asks the system about the descriptor behind a stream, and turns SIGPIPE's process-ending default
 * into a failed write.
 */
#include "platform/output_kind.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

bool streamIsTerminal(FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

int terminalColumns(FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void ignoreBrokenPipes() {
  std::signal(SIGPIPE, SIG_IGN);
}
