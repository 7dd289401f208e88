// The companion tool's ticker from a file's name: whatever the name, the code it gives holds no
// '_' (a blank in a code is written that way only in names), no part of a folder, and reads back
// as itself, so that a mapping line can always name it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/moxdb/readers/quote_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const std::string ticker = tickerOfName(name);
  if (ticker.size() > name.size() || ticker.find_first_of("_/\\") != std::string::npos ||
      codeOfName(ticker) != ticker)
    std::abort();
  return 0;
}
