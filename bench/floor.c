/* The least any program can do for a durable save: read MOX.DAT, write a MOX.NEW of the same
 * size, put it on disk, rename it over MOX.DAT and put the rename on disk. The benchmark
 * compares the program's whole-run cost with this. */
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
  if (out < 0 || write(out, bytes, (size_t)size) != size || fsync(out) != 0 || close(out) != 0)
    return 1;
  if (rename("MOX.NEW", "MOX.DAT") != 0) return 1;
  int dir = open(".", O_RDONLY | O_DIRECTORY);
  return dir >= 0 && fsync(dir) == 0 && close(dir) == 0 ? 0 : 1;
}
