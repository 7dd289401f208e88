#include "tools/moxdb/brokers/broker_file.h"

// Each broker's reader is defined in a file of its own (brokers/NAME.cc).
extern const BrokerReader MBANK_READER;
extern const BrokerReader BOSSA_READER;
extern const BrokerReader PKO_READER;
extern const BrokerReader DEGIRO_READER;
extern const BrokerReader XTB_READER;
extern const BrokerReader XTB_WORKBOOK_READER;
extern const BrokerReader ING_READER;

// Asked in this order; a file's header is told apart by names no other broker's holds, so the
// order only matters for the shape-detected ones, which come last.
const std::vector<BrokerReader>& brokerReaders() {
  static const std::vector<BrokerReader> readers = {
      MBANK_READER, BOSSA_READER,        PKO_READER, DEGIRO_READER,
      XTB_READER,   XTB_WORKBOOK_READER, ING_READER,
  };
  return readers;
}
