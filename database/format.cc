#include "database/format.h"

#include <cstring>

namespace {

// Reads the file front to back; every read is checked against the end so that a short file is
// reported, never read past.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t offset;

  bool has(size_t count) const { return size - offset >= count; }
  int16_t int16() {
    auto value = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    offset += 2;
    return static_cast<int16_t>(value);
  }
  uint32_t bits32() {
    uint32_t value = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                     static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                     static_cast<uint32_t>(bytes[offset + 3]) << 24;
    offset += 4;
    return value;
  }
  float float32() {
    uint32_t value = bits32();
    float result;
    std::memcpy(&result, &value, sizeof result);
    return result;
  }
  void label(LabelField& field) {
    std::memcpy(field.bytes.data(), bytes + offset, LABEL_FIELD_BYTES);
    offset += LABEL_FIELD_BYTES;
  }
};

struct Writer {
  uint8_t* out;
  size_t offset;

  void int16(int16_t value) {
    auto bits = static_cast<uint16_t>(value);
    out[offset++] = static_cast<uint8_t>(bits);
    out[offset++] = static_cast<uint8_t>(bits >> 8);
  }
  void bits32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out[offset++] = static_cast<uint8_t>(value >> shift);
  }
  void float32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits32(bits);
  }
  void label(const LabelField& field) {
    std::memcpy(out + offset, field.bytes.data(), LABEL_FIELD_BYTES);
    offset += LABEL_FIELD_BYTES;
  }
  void byte(uint8_t value) { out[offset++] = value; }
};

DatabaseCheck damaged(DatabaseDamage damage, long value, int company = -1) {
  DatabaseCheck check;
  check.damage = damage;
  check.value = value;
  check.company = company;
  return check;
}

DatabaseCheck truncated(size_t needed) {
  DatabaseCheck check;
  check.damage = DatabaseDamage::truncated;
  check.needed = needed;
  return check;
}

}  // namespace

DatabaseCheck parseDatabase(const uint8_t* bytes, size_t size, QuoteDatabase& db) {
  std::memset(&db, 0, sizeof db);  // rows outside every window read 0
  Reader in{bytes, size, 0};

  if (!in.has(2)) return truncated(2);
  db.companyCount = in.int16();
  if (db.companyCount > MAX_COMPANIES)
    return damaged(DatabaseDamage::tooManyCompanies, db.companyCount);
  if (db.companyCount < 0) return damaged(DatabaseDamage::negativeCompanyCount, db.companyCount);

  for (int c = 0; c < db.companyCount; ++c) {
    if (!in.has(COMPANY_RECORD_BYTES)) return truncated(in.offset + COMPANY_RECORD_BYTES);
    CompanyRecord& company = db.companies[c];
    company.firstSession = in.int16();
    company.sessionSpan = in.int16();
    company.companyNumber = in.int16();
    in.label(company.codeField);
    in.label(company.nameField);
    for (uint32_t& figure : company.extraFigures) figure = in.bits32();
    std::memcpy(db.companyCodes[c].data(), company.codeField.bytes.data() + 1, CODE_LENGTH);
    db.companyCodes[c][CODE_LENGTH] = '\0';
  }

  if (!in.has(4)) return truncated(in.offset + 4);
  db.droppedCount = in.int16();
  db.sessionCount = in.int16();
  if (db.droppedCount < 0) return damaged(DatabaseDamage::negativeDroppedCount, db.droppedCount);
  if (db.sessionCount < 0 || db.sessionCount > MAX_SESSIONS)
    return damaged(DatabaseDamage::sessionCountOutOfRange, db.sessionCount);

  // Every window must end at the newest session; this also keeps every row index below 300.
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& company = db.companies[c];
    if (company.firstSession < 1)
      return damaged(DatabaseDamage::firstSessionBelowOne, company.firstSession, c);
    if (company.sessionSpan < 0) return damaged(DatabaseDamage::negativeSpan, company.sessionSpan, c);
    long end = company.firstSession - 1L + company.sessionSpan;
    if (end != db.sessionCount) return damaged(DatabaseDamage::windowNotAtNewest, end, c);
  }

  const auto sessions = static_cast<size_t>(db.sessionCount);
  if (!in.has(sessions * (LABEL_FIELD_BYTES + 4)))
    return truncated(in.offset + sessions * (LABEL_FIELD_BYTES + 4));
  for (size_t row = 0; row < sessions; ++row) in.label(db.sessionLabels[row]);
  for (size_t row = 0; row < sessions; ++row) db.wigTable[row] = in.float32();

  for (int c = 0; c < db.companyCount; ++c) {
    const auto first = static_cast<size_t>(db.companies[c].firstSession - 1);
    const auto span = static_cast<size_t>(db.companies[c].sessionSpan);
    if (!in.has(span * 10)) return truncated(in.offset + span * 10);
    for (size_t k = 0; k < span; ++k) db.priceTable[first + k][c] = in.float32();
    for (size_t k = 0; k < span; ++k) db.noteCodeTable[first + k][c] = in.bytes[in.offset++];
    for (size_t k = 0; k < span; ++k) db.noteNumberTable[first + k][c] = in.bytes[in.offset++];
    for (size_t k = 0; k < span; ++k) db.secondTable[first + k][c] = in.float32();
  }
  return DatabaseCheck{};
}

size_t serializeDatabase(const QuoteDatabase& db, uint8_t* out) {
  Writer w{out, 0};
  w.int16(db.companyCount);
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& company = db.companies[c];
    w.int16(company.firstSession);
    w.int16(company.sessionSpan);
    w.int16(company.companyNumber);
    w.label(company.codeField);
    w.label(company.nameField);
    for (uint32_t figure : company.extraFigures) w.bits32(figure);
  }
  w.int16(db.droppedCount);
  w.int16(db.sessionCount);

  // After an import into a full window the oldest row is left out; after one into a growing
  // window the counts already include the incoming row, which is not stored yet.
  const int start = db.dropOldest ? 1 : 0;
  const int stop = db.sessionCount - (db.grewByOne ? 1 : 0);
  for (int row = start; row < stop; ++row) w.label(db.sessionLabels[row]);
  if (db.hasIncoming) w.label(db.sessionLabels[INCOMING_ROW]);
  for (int row = start; row < stop; ++row) w.float32(db.wigTable[row]);
  if (db.hasIncoming) w.float32(db.wigTable[INCOMING_ROW]);

  for (int c = 0; c < db.companyCount; ++c) {
    const int first = db.companies[c].firstSession - 1;
    const int stored = db.companies[c].sessionSpan - (db.grewByOne ? 1 : 0);
    for (int k = start; k < stored; ++k) w.float32(db.priceTable[first + k][c]);
    if (db.hasIncoming) w.float32(db.priceTable[INCOMING_ROW][c]);
    for (int k = start; k < stored; ++k) w.byte(db.noteCodeTable[first + k][c]);
    if (db.hasIncoming) w.byte(db.noteCodeTable[INCOMING_ROW][c]);
    for (int k = start; k < stored; ++k) w.byte(db.noteNumberTable[first + k][c]);
    if (db.hasIncoming) w.byte(db.noteNumberTable[INCOMING_ROW][c]);
    for (int k = start; k < stored; ++k) w.float32(db.secondTable[first + k][c]);
    if (db.hasIncoming) w.float32(db.secondTable[INCOMING_ROW][c]);
  }
  return w.offset;
}
