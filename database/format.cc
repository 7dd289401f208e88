/*
 * Converts the byte image of MOX.DAT to a QuoteDatabase and back, entirely in memory. Parsing
 * moves a Reader once through the sections in file order and returns at the first damage with a
 * DatabaseCheck saying where it stopped. The company windows are checked before any row is cleared
 * or filled, because the row positions come from them. Serializing moves a Writer through the same
 * order, while the window flags choose which stored rows go out and whether the incoming one
 * follows them.
 */
#include "database/format.h"

#include <bit>
#include <cstring>

namespace {

static_assert(sizeof(LabelField) == LABEL_FIELD_BYTES, "labels are copied as runs of bytes");

// The file is little-endian; on such a host a run of floats is the same bytes in memory.
constexpr bool NATIVE_LAYOUT = std::endian::native == std::endian::little;

// Each byte is widened before its shift, so the top one cannot run into a sign bit, and the result
// is the same on any host: 00 00 80 3F gives 3F800000h, the float 1.0.
uint32_t loadBits32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void storeBits32(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Reads the file front to back; the caller checks `has` before each section, so a short file is
// reported, never read past. Floats are copied as bits, so any NaN survives unchanged.
struct Reader {
  const uint8_t* bytes;
  size_t size;
  size_t offset;

  // The subtraction cannot wrap, because offset only moves past bytes this test has granted and so
  // stays within size.
  bool has(size_t count) const { return size - offset >= count; }
  int16_t int16() {
    // The cast back to a signed type lets FF FF read as -1, so the range checks see negative
    // counts.
    auto value = static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
    offset += 2;
    return static_cast<int16_t>(value);
  }
  uint32_t bits32() {
    uint32_t value = loadBits32(bytes + offset);
    offset += 4;
    return value;
  }
  void floats(float* out, size_t count) {
    if constexpr (NATIVE_LAYOUT) {
      std::memcpy(out, bytes + offset, count * 4);
    } else {
      for (size_t i = 0; i < count; ++i)
        out[i] = std::bit_cast<float>(loadBits32(bytes + offset + 4 * i));
    }
    offset += count * 4;
  }
  void raw(void* out, size_t count) {
    std::memcpy(out, bytes + offset, count);
    offset += count;
  }
};

// Mirrors Reader but checks no bounds: the caller provides room for the largest layout, 2 + 1500 +
// 4 + 4500 + 75000 = 81006 bytes.
struct Writer {
  uint8_t* out;
  size_t offset;

  void int16(int16_t value) {
    auto bits = static_cast<uint16_t>(value);
    out[offset] = static_cast<uint8_t>(bits);
    out[offset + 1] = static_cast<uint8_t>(bits >> 8);
    offset += 2;
  }
  void bits32(uint32_t value) {
    storeBits32(out + offset, value);
    offset += 4;
  }
  void floats(const float* values, size_t count) {
    if constexpr (NATIVE_LAYOUT) {
      std::memcpy(out + offset, values, count * 4);
    } else {
      for (size_t i = 0; i < count; ++i)
        storeBits32(out + offset + 4 * i, std::bit_cast<uint32_t>(values[i]));
    }
    offset += count * 4;
  }
  void raw(const void* values, size_t count) {
    std::memcpy(out + offset, values, count);
    offset += count;
  }
};

// The reader's position becomes `used`: a refused value is already counted in it, while a section
// that does not fit is not.
DatabaseCheck stopped(const Reader& in, DatabaseSection section, DatabaseDamage damage,
                      long value = 0, int company = -1) {
  DatabaseCheck check;
  check.damage = damage;
  check.section = section;
  check.company = company;
  check.value = value;
  check.used = in.offset;
  return check;
}

// A 10-byte file announcing one company stops with `used` 2 and `needed` 62.
DatabaseCheck truncated(const Reader& in, DatabaseSection section, size_t count, int company = -1) {
  DatabaseCheck check = stopped(in, section, DatabaseDamage::truncated, 0, company);
  check.needed = in.offset + count;
  return check;
}

// Row `to` itself is kept. Without the test, a reversed range would wrap the unsigned difference
// into a huge size.
template <typename T>
void zeroRows(T* column, size_t from, size_t to) {
  if (to > from) std::memset(column + from, 0, (to - from) * sizeof(T));
}

// Rows outside every window must read 0. Only those are cleared: the window rows are about to be
// read, and clearing the whole tables would cost more than reading the file.
void clearOutsideWindows(QuoteDatabase& db) {
  const auto sessions = static_cast<size_t>(db.sessionCount);
  zeroRows(db.sessionLabels.data(), sessions, TABLE_ROWS);
  zeroRows(db.wigTable.data(), sessions, TABLE_ROWS);
  auto clearColumn = [&db](int c, size_t from, size_t to) {
    zeroRows(db.priceTable[c].data(), from, to);
    zeroRows(db.secondTable[c].data(), from, to);
    zeroRows(db.noteCodeTable[c].data(), from, to);
    zeroRows(db.noteNumberTable[c].data(), from, to);
  };
  for (int c = 0; c < db.companyCount; ++c) {
    // For a window starting at session 41 of 300 this clears rows 0 to 39, and the next call
    // clears only row 300, the incoming one.
    clearColumn(c, 0, static_cast<size_t>(db.companies[c].firstSession - 1));
    clearColumn(c, sessions, TABLE_ROWS);
  }
}

}  // namespace

DatabaseCheck parseDatabase(const uint8_t* bytes, size_t size, QuoteDatabase& db) {
  // Reset before the first read, so a file too short for its company count leaves no companies or
  // sessions of an earlier load.
  db.companyCount = db.sessionCount = db.droppedCount = 0;
  db.hasIncoming = db.dropOldest = db.grewByOne = 0;
  std::memset(db.companies.data(), 0, sizeof db.companies);
  std::memset(db.companyCodes.data(), 0, sizeof db.companyCodes);
  Reader in{bytes, size, 0};

  if (!in.has(2)) return truncated(in, DatabaseSection::companyCount, 2);
  db.companyCount = in.int16();
  // The count is refused before it can index the 25-entry table, and zeroed so that later loops
  // over the companies find none; the result keeps the offending value.
  if (db.companyCount > MAX_COMPANIES) {
    long count = db.companyCount;
    db.companyCount = 0;
    return stopped(in, DatabaseSection::companyCount, DatabaseDamage::tooManyCompanies, count);
  }
  if (db.companyCount < 0) {
    long count = db.companyCount;
    db.companyCount = 0;
    return stopped(in, DatabaseSection::companyCount, DatabaseDamage::negativeCompanyCount, count);
  }

  for (int c = 0; c < db.companyCount; ++c) {
    if (!in.has(COMPANY_RECORD_BYTES))
      return truncated(in, DatabaseSection::companyRecord, COMPANY_RECORD_BYTES, c);
    CompanyRecord& company = db.companies[c];
    company.firstSession = in.int16();
    company.sessionSpan = in.int16();
    company.companyNumber = in.int16();
    in.raw(company.codeField.bytes.data(), LABEL_FIELD_BYTES);
    in.raw(company.nameField.bytes.data(), LABEL_FIELD_BYTES);
    for (uint32_t& figure : company.extraFigures) figure = in.bits32();
    // Byte 0 of the field is its length and is skipped; all ten characters are taken, padding
    // included, because codes are compared over their full width.
    std::memcpy(db.companyCodes[c].data(), company.codeField.bytes.data() + 1, CODE_LENGTH);
    db.companyCodes[c][CODE_LENGTH] = '\0';
  }

  if (!in.has(4)) return truncated(in, DatabaseSection::sessionCounts, 4);
  db.droppedCount = in.int16();
  db.sessionCount = in.int16();
  if (db.droppedCount < 0)
    return stopped(in, DatabaseSection::sessionCounts, DatabaseDamage::negativeDroppedCount,
                   db.droppedCount);
  if (db.sessionCount < 0 || db.sessionCount > MAX_SESSIONS)
    return stopped(in, DatabaseSection::sessionCounts, DatabaseDamage::sessionCountOutOfRange,
                   db.sessionCount);

  // Every window must end at the newest session; this also keeps every row index below 300.
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& company = db.companies[c];
    if (company.firstSession < 1)
      return stopped(in, DatabaseSection::sessionCounts, DatabaseDamage::firstSessionBelowOne,
                     company.firstSession, c);
    if (company.sessionSpan < 0)
      return stopped(in, DatabaseSection::sessionCounts, DatabaseDamage::negativeSpan,
                     company.sessionSpan, c);
    // A window from session 41 with span 260 gives 40 + 260 = 300 and fits 300 sessions. A company
    // without quotes passes with span 0 and a first session one past the newest.
    long windowEnd = company.firstSession - 1L + company.sessionSpan;
    if (windowEnd != db.sessionCount)
      return stopped(in, DatabaseSection::sessionCounts, DatabaseDamage::windowNotAtNewest,
                     windowEnd, c);
  }
  clearOutsideWindows(db);

  const auto sessions = static_cast<size_t>(db.sessionCount);
  if (!in.has(sessions * SESSION_BYTES))
    return truncated(in, DatabaseSection::sessions, sessions * SESSION_BYTES);
  in.raw(db.sessionLabels.data(), sessions * LABEL_FIELD_BYTES);
  in.floats(db.wigTable.data(), sessions);

  for (int c = 0; c < db.companyCount; ++c) {
    const auto first = static_cast<size_t>(db.companies[c].firstSession - 1);
    const auto span = static_cast<size_t>(db.companies[c].sessionSpan);
    if (!in.has(span * QUOTE_BYTES))
      return truncated(in, DatabaseSection::quotes, span * QUOTE_BYTES, c);
    // The file holds each column as a run of its own, so these four reads must keep their order.
    in.floats(db.priceTable[c].data() + first, span);
    in.raw(db.noteCodeTable[c].data() + first, span);
    in.raw(db.noteNumberTable[c].data() + first, span);
    in.floats(db.secondTable[c].data() + first, span);
  }
  // Bytes after the last quote are no damage; `used` tells the caller where the database ends.
  return stopped(in, DatabaseSection::end, DatabaseDamage::none);
}

size_t serializeDatabase(const QuoteDatabase& db, uint8_t* out) {
  Writer w{out, 0};
  w.int16(db.companyCount);
  for (int c = 0; c < db.companyCount; ++c) {
    const CompanyRecord& company = db.companies[c];
    w.int16(company.firstSession);
    w.int16(company.sessionSpan);
    w.int16(company.companyNumber);
    w.raw(company.codeField.bytes.data(), LABEL_FIELD_BYTES);
    w.raw(company.nameField.bytes.data(), LABEL_FIELD_BYTES);
    for (uint32_t figure : company.extraFigures) w.bits32(figure);
  }
  w.int16(db.droppedCount);
  w.int16(db.sessionCount);

  // After an import into a full window the oldest row is left out; after one into a growing
  // window the counts already include the incoming row, which is not stored yet.
  const int start = db.dropOldest ? 1 : 0;
  const int stop = db.sessionCount - (db.grewByOne ? 1 : 0);
  // A full window keeps rows 1 to 299 and a window grown from 10 to 11 keeps rows 0 to 9; the
  // incoming row then brings either up to sessionCount.
  const auto rows = static_cast<size_t>(stop > start ? stop - start : 0);
  w.raw(db.sessionLabels.data() + start, rows * LABEL_FIELD_BYTES);
  if (db.hasIncoming) w.raw(db.sessionLabels[INCOMING_ROW].bytes.data(), LABEL_FIELD_BYTES);
  w.floats(db.wigTable.data() + start, rows);
  if (db.hasIncoming) w.floats(&db.wigTable[INCOMING_ROW], 1);

  for (int c = 0; c < db.companyCount; ++c) {
    // advanceWindow has already moved the window, but the rows have not moved. In a full window,
    // first session 41 with span 260 has become 40 with 261, so `first` is 39 + 1 = 40, the old
    // row, and 260 stored values plus the incoming one make 261.
    const int first = db.companies[c].firstSession - 1 + start;
    const int stored = db.companies[c].sessionSpan - (db.grewByOne ? 1 : 0);
    const auto count = static_cast<size_t>(stored > start ? stored - start : 0);
    w.floats(db.priceTable[c].data() + first, count);
    if (db.hasIncoming) w.floats(&db.priceTable[c][INCOMING_ROW], 1);
    w.raw(db.noteCodeTable[c].data() + first, count);
    if (db.hasIncoming) w.raw(&db.noteCodeTable[c][INCOMING_ROW], 1);
    w.raw(db.noteNumberTable[c].data() + first, count);
    if (db.hasIncoming) w.raw(&db.noteNumberTable[c][INCOMING_ROW], 1);
    w.floats(db.secondTable[c].data() + first, count);
    if (db.hasIncoming) w.floats(&db.secondTable[c][INCOMING_ROW], 1);
  }
  return w.offset;
}
