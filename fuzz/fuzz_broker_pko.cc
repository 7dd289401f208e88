// The PKO BP BM reader on arbitrary bytes (see fuzz_broker.h).
#include "fuzz/fuzz_broker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzBroker("PKO BP BM", data, size);
  return 0;
}
