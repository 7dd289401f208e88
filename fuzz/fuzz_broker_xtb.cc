// The reader of XTB's cash history as CSV on arbitrary bytes (see fuzz_broker_reader.h).
#include "fuzz/fuzz_broker_reader.h"

extern const BrokerReader XTB_READER;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzBrokerReader(XTB_READER, data, size);
  return 0;
}
