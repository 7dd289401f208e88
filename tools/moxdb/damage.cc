/*
 * Puts into words why a database failed to parse, and computes the length its counts call for.
 * describeDamage picks a sentence by the kind of damage and fills it from the check and from
 * fields already parsed; for a short file, truncatedSection finds the section that ends at the
 * needed length. That function and databaseLength add up the same layout, so a change of the
 * format must reach both.
 */
#include "tools/moxdb/damage.h"

#include <cstdio>

#include "tools/moxdb/moxdb.h"

namespace {

// Only called once the company's record has been read, so its stored number (the one the split
// dialogue lists) is known.
std::string companyName(const QuoteDatabase& db, int c) {
  // The position counts from 1, the offset from 0: for c = 2 the position is 3 and the record
  // starts after the 2-byte count and two whole records.
  return stringFormat("spolka nr %d (pozycja %d, kod \"%s\", rekord od bajtu %zu)",
                      db.companies[c].companyNumber, c + 1,
                      escapeBytes(db.companies[c].codeField.bytes.data() + 1, CODE_LENGTH).c_str(),
                      2 + static_cast<size_t>(c) * COMPANY_RECORD_BYTES);
}

// parseDatabase stops at the first section that does not fit, and its `needed` is that
// section's end, which the counts read before it place exactly.
std::string truncatedSection(const QuoteDatabase& db, size_t needed) {
  if (needed == 2) return "licznik spolek";
  const size_t records = 2 + static_cast<size_t>(db.companyCount) * COMPANY_RECORD_BYTES;
  // Record n ends at 2 + n * COMPANY_RECORD_BYTES, so the division gives n counted from 1. This
  // comes before the tests that need sessionCount, which is stored after the records.
  if (needed <= records)
    return stringFormat("rekord spolki %zu", (needed - 2) / COMPANY_RECORD_BYTES);
  if (needed == records + 4) return "liczniki sesji (droppedCount, sessionCount)";
  size_t end = records + 4 + static_cast<size_t>(db.sessionCount) * (LABEL_FIELD_BYTES + 4);
  if (needed == end) return stringFormat("etykiety i wartosci WIG %d sesji", db.sessionCount);
  // With spans 3 and 5 the quotes end 30 and 80 bytes past the labels, and the first match names
  // the company. One with span 0 is never named, as its end equals one already tested.
  for (int c = 0; c < db.companyCount; ++c) {
    end += static_cast<size_t>(db.companies[c].sessionSpan) * 10;
    if (needed == end)
      return stringFormat("notowania spolki %d: %d sesji po 10 bajtow", c + 1,
                          db.companies[c].sessionSpan);
  }
  return "dane";
}

}  // namespace

std::string escapeBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = bytes[i];
    // Escaping the quote and the backslash too lets the result stand between quotes without
    // ambiguity: a quote becomes \x22, a line feed \x0A.
    if (ch >= 0x20 && ch < 0x7f && ch != '"' && ch != '\\')
      text += static_cast<char>(ch);
    else
      text += stringFormat("\\x%02X", ch);
  }
  return text;
}

// The counts and spans must not be negative: the casts would turn such a one into a huge size.
size_t databaseLength(const QuoteDatabase& db) {
  size_t length = 2 + static_cast<size_t>(db.companyCount) * COMPANY_RECORD_BYTES + 4 +
                  static_cast<size_t>(db.sessionCount) * (LABEL_FIELD_BYTES + 4);
  for (int c = 0; c < db.companyCount; ++c)
    length += static_cast<size_t>(db.companies[c].sessionSpan) * 10;
  return length;
}

std::string describeDamage(const DatabaseCheck& check, const QuoteDatabase& db, size_t size) {
  switch (check.damage) {
    case DatabaseDamage::none:
      return "plik jest poprawny";
    case DatabaseDamage::truncated:
      return stringFormat("plik konczy sie za wczesnie (%s): potrzeba %zu bajtow, jest %zu",
                          truncatedSection(db, check.needed).c_str(), check.needed, size);
    case DatabaseDamage::negativeCompanyCount:
      return stringFormat("liczba spolek (companyCount) %ld jest ujemna", check.value);
    case DatabaseDamage::tooManyCompanies:
      return stringFormat("liczba spolek (companyCount) %ld przekracza %d", check.value,
                          MAX_COMPANIES);
    case DatabaseDamage::negativeDroppedCount:
      return stringFormat("liczba usunietych sesji (droppedCount) %ld jest ujemna", check.value);
    case DatabaseDamage::sessionCountOutOfRange:
      return stringFormat("liczba sesji (sessionCount) %ld poza zakresem 0..%d", check.value,
                          MAX_SESSIONS);
    case DatabaseDamage::firstSessionBelowOne:
      return stringFormat("%s: firstSession %ld jest mniejsze niz 1",
                          companyName(db, check.company).c_str(), check.value);
    case DatabaseDamage::negativeSpan:
      return stringFormat("%s: sessionSpan %ld jest ujemne", companyName(db, check.company).c_str(),
                          check.value);
    case DatabaseDamage::windowNotAtNewest: {
      const CompanyRecord& company = db.companies[check.company];
      // firstSession counts from 1, so 11 with a span of 90 ends at session 11 - 1 + 90 = 100.
      return stringFormat(
          "%s: okno nie konczy sie na najnowszej sesji: firstSession %d - 1 + sessionSpan %d = "
          "%ld, a sessionCount = %d",
          companyName(db, check.company).c_str(), company.firstSession, company.sessionSpan,
          check.value, db.sessionCount);
    }
  }
  return "nieznane uszkodzenie";
}
