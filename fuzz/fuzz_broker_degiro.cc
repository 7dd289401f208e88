// The DEGIRO reader on arbitrary bytes (see fuzz_broker_reader.h).
#include "fuzz/fuzz_broker_reader.h"

extern const BrokerReader DEGIRO_READER;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzBrokerReader(DEGIRO_READER, data, size);
  return 0;
}
