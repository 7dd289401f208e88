/*
 * Asks the system about a stream's terminal and the locale's character encoding.
 */
#include "platform/output_kind.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstring>

bool streamIsTerminal(FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

int terminalColumns(FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

bool terminalShowsColour(FILE* stream) {
  return streamIsTerminal(stream);
}

bool textIsUtf8() {
  // Until this call the "C" locale hides the user's encoding.
  std::setlocale(LC_CTYPE, "");
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

void ignoreBrokenPipes() {
  // A write then fails with EPIPE instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
}
