/* The least any program can do for a save: read MOX.DAT, write a MOX.NEW of the same size and
 * rename it over MOX.DAT. The benchmark compares the program's whole-process cost with this. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

static unsigned char bytes[1 << 20];

int main(void) {
  int in = open("MOX.DAT", O_RDONLY);
  if (in < 0) return 1;
  ssize_t size = read(in, bytes, sizeof bytes);
  close(in);
  if (size < 0) return 1;
  int out = open("MOX.NEW", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || write(out, bytes, (size_t)size) != size || close(out) != 0) return 1;
  return rename("MOX.NEW", "MOX.DAT") == 0 ? 0 : 1;
}
