/* The least any importer of daily CSV files can do: read each file named on the command line
 * and convert every close (the fifth field of each line after the header) with strtod. The
 * import benchmark compares `moxdb import` of the same files with this. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char bytes[16 << 20];

int main(int argc, char** argv) {
  double sum = 0;
  long rows = 0;
  for (int i = 1; i < argc; ++i) {
    FILE* file = fopen(argv[i], "rb");
    if (file == NULL) return 1;
    size_t size = fread(bytes, 1, sizeof bytes - 1, file);
    fclose(file);
    bytes[size] = '\0';
    char* line = memchr(bytes, '\n', size);
    while (line != NULL && line[1] != '\0') {
      char* field = line + 1;
      for (int comma = 0; comma < 4 && field != NULL; ++comma) {
        field = strchr(field, ',');
        if (field != NULL) ++field;
      }
      if (field == NULL) return 1;
      sum += strtod(field, NULL);
      ++rows;
      line = strchr(field, '\n');
    }
  }
  printf("%ld %.2f\n", rows, sum);
  return 0;
}
