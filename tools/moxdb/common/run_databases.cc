#include "tools/moxdb/common/run_databases.h"

#include <cstddef>

QuoteDatabase& runDatabase(DatabaseSlot slot) {
  // Static rather than on the stack: a QuoteDatabase is some 190 KB, too large for a stack, and
  // one run needs at most two (build reads its text into one and the file it made into the other).
  static QuoteDatabase databases[2];
  return databases[static_cast<size_t>(slot)];
}
