/*
 * Runs importKingFile on arbitrary file contents, typing RESULTS.TXT as its answer.
 */
#include "fuzz/fuzz_reader.h"
#include "import/king.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzReader(data, size, importKingFile, true);
  return 0;
}
