/* Wall time of whole runs. Each round runs every program once, in turn, so that a busy spell of
 * the machine falls on all of them alike; before each run the run directory is emptied and the
 * fixtures are copied into it, outside the timed span. Prints each program's median in
 * milliseconds and its ratio to the first program's median.
 * Usage: bench_wall ROUNDS FIXTURES RUNDIR NAME PROGRAM INPUT [NAME PROGRAM INPUT ...] */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { MAX_PROGRAMS = 16, MAX_ROUNDS = 1000 };

static double times[MAX_PROGRAMS][MAX_ROUNDS];

static int copyInto(const char* from, const char* to) {
  char path[4096];
  DIR* dir = opendir(to);
  if (dir == NULL) return 0;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    if (entry->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "%s/%s", to, entry->d_name);
    unlink(path);
  }
  closedir(dir);
  dir = opendir(from);
  if (dir == NULL) return 0;
  static char bytes[1 << 20];
  int ok = 1;
  for (struct dirent* entry; (entry = readdir(dir)) != NULL;) {
    if (entry->d_name[0] == '.') continue;
    snprintf(path, sizeof path, "%s/%s", from, entry->d_name);
    int in = open(path, O_RDONLY);
    snprintf(path, sizeof path, "%s/%s", to, entry->d_name);
    int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ssize_t size = in < 0 ? -1 : read(in, bytes, sizeof bytes);
    if (in < 0 || out < 0 || size < 0 || write(out, bytes, (size_t)size) != size) ok = 0;
    if (in >= 0) close(in);
    if (out >= 0) close(out);
  }
  closedir(dir);
  return ok;
}

static double runOnce(const char* rundir, const char* program, const char* input) {
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t child = fork();
  if (child == 0) {
    int in = open(input, O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0 || chdir(rundir) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    execl(program, program, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    fprintf(stderr, "bench_wall: run of %s failed\n", program);
    exit(1);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  return (double)(end.tv_sec - start.tv_sec) * 1e3 + (double)(end.tv_nsec - start.tv_nsec) / 1e6;
}

static int byValue(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 0;
  int programs = (argc - 4) / 3;
  if (argc < 7 || (argc - 4) % 3 != 0 || rounds < 1 || rounds > MAX_ROUNDS ||
      programs > MAX_PROGRAMS) {
    fprintf(stderr, "usage: bench_wall ROUNDS FIXTURES RUNDIR NAME PROGRAM INPUT ...\n");
    return 2;
  }
  for (int r = 0; r < rounds; ++r)
    for (int p = 0; p < programs; ++p) {
      if (!copyInto(argv[2], argv[3])) {
        fprintf(stderr, "bench_wall: cannot copy the fixtures\n");
        return 1;
      }
      times[p][r] = runOnce(argv[3], argv[5 + 3 * p], argv[6 + 3 * p]);
    }
  double floor = 0;
  for (int p = 0; p < programs; ++p) {
    qsort(times[p], (size_t)rounds, sizeof times[p][0], byValue);
    double median =
        rounds % 2 ? times[p][rounds / 2] : (times[p][rounds / 2 - 1] + times[p][rounds / 2]) / 2;
    if (p == 0) floor = median;
    printf("%-8s %10.3f %8.2f\n", argv[4 + 3 * p], median, median / floor);
  }
  return 0;
}
