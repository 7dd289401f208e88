/*
 * Turns stored codes and labels into message text by first finding how many bytes count, then
 * escaping only those.
 */
#include "tools/moxdb/import/codes_and_labels.h"

#include "database/quote_database.h"
#include "tools/moxdb/common/damage.h"

namespace {

size_t codeLength(const QuoteDatabase& db, int company) {
  return unpaddedLength(db.companyCodes[static_cast<size_t>(company)].data(), CODE_LENGTH);
}

}  // namespace

std::string escapedCode(const QuoteDatabase& db, int company) {
  const char* code = db.companyCodes[static_cast<size_t>(company)].data();
  return escapeBytes(reinterpret_cast<const uint8_t*>(code), codeLength(db, company));
}

std::string escapedLabel(const LabelField& label) {
  // The length byte can hold up to 255; a value such as 200 is cut to CODE_LENGTH, which bounds
  // the read.
  size_t length = label.bytes[0] > CODE_LENGTH ? CODE_LENGTH : label.bytes[0];
  return escapeBytes(label.bytes.data() + 1, length);
}
