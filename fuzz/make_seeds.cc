// Writes the database target's seeds into a directory: loadable files of every shape the fixed
// databases have, and a few that the loader refuses.
#include <cstdio>
#include <string>

#include "mox_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIRECTORY\n");
    return 2;
  }
  const std::string dir = argv[1];
  MoxFile late = sampleDatabase(3, 6, 4);
  late.companies[1].firstSession = 5;
  late.companies[1].sessionSpan = 2;
  late.companies[2].firstSession = 7;
  late.companies[2].sessionSpan = 0;
  MoxFile tooMany = sampleDatabase(2, 1);
  tooMany.companyCountOverride = 26;
  MoxFile badWindow = sampleDatabase(2, 3);
  badWindow.companies[0].sessionSpan = 2;
  std::string truncated = sampleDatabase(2, 4).bytes();
  truncated.resize(truncated.size() - 3);

  bool ok = saveBytes(dir + "/empty.dat", sampleDatabase(2, 0).bytes()) &&
            saveBytes(dir + "/small.dat", sampleDatabase(2, 3).bytes()) &&
            saveBytes(dir + "/late.dat", late.bytes()) &&
            saveBytes(dir + "/full.dat", sampleDatabase(25, 300, 7).bytes()) &&
            saveBytes(dir + "/too_many.dat", tooMany.bytes()) &&
            saveBytes(dir + "/bad_window.dat", badWindow.bytes()) &&
            saveBytes(dir + "/truncated.dat", truncated);
  return ok ? 0 : 1;
}
