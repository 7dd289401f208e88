// The ING BM reader on arbitrary bytes (see fuzz_broker_reader.h).
#include "fuzz/fuzz_broker_reader.h"

extern const BrokerReader ING_READER;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzBrokerReader(ING_READER, data, size);
  return 0;
}
