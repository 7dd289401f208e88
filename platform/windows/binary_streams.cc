// Linked into every Windows program before its main: the C runtime opens the standard streams,
// and by default every file, in text mode, which would write each "\n" as CR LF (and the
// program's own CR LF as CR CR LF) and end a read at a Ctrl-Z byte. In binary mode every byte
// passes as on POSIX. Standard output is buffered, as on POSIX: the C runtime leaves a
// console's unbuffered and then writes it a byte at a time, which a UTF-8 console shows as one
// unknown letter per byte.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void binaryStreams() {
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

}  // namespace
