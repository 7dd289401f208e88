/*
 * Turns the verdict of a DatabaseCheck into one Polish sentence for the user. describeDamage picks
 * the sentence by the kind of damage; a truncated file goes on to truncatedSection, and damage
 * tied to one company starts with the text from companyName. These helpers read the partly filled
 * database, so each case may use only fields that parsing had filled before it stopped.
 */
#include "tools/moxdb/common/damage.h"

#include <cstdio>

#include "database/quote_database.h"
#include "tools/moxdb/common/messages.h"

namespace {

// Only called once the company's record has been read, so its stored number (the one the split
// dialogue lists) is known.
std::string companyName(const QuoteDatabase& db, int c) {
  // The offset counts from zero: the company count takes bytes 0 and 1, so the record of c = 0
  // starts at byte 2, and that of c = 1 at 2 + COMPANY_RECORD_BYTES. The code is printed from
  // after its length byte for the full CODE_LENGTH, whatever that length byte says.
  return stringFormat("spolka nr %d (pozycja %d, kod \"%s\", rekord od bajtu %zu)",
                      db.companies[c].companyNumber, c + 1,
                      escapeBytes(db.companies[c].codeField.bytes.data() + 1, CODE_LENGTH).c_str(),
                      2 + static_cast<size_t>(c) * COMPANY_RECORD_BYTES);
}

// The section that does not fit, as parseDatabase reports it.
std::string truncatedSection(const DatabaseCheck& check, const QuoteDatabase& db) {
  switch (check.section) {
    case DatabaseSection::companyCount:
      return "licznik spolek";
    case DatabaseSection::companyRecord:
      return stringFormat("rekord spolki %d", check.company + 1);
    case DatabaseSection::sessionCounts:
      return "liczniki sesji (droppedCount, sessionCount)";
    case DatabaseSection::sessions:
      return stringFormat("etykiety i wartosci WIG %d sesji", db.sessionCount);
    case DatabaseSection::quotes:
      return stringFormat("notowania spolki %d: %d sesji po %zu bajtow", check.company + 1,
                          db.companies[check.company].sessionSpan, QUOTE_BYTES);
    case DatabaseSection::end:
      break;
  }
  return "dane";
}

}  // namespace

std::string escapeBytes(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    uint8_t ch = bytes[i];
    // The quote and the backslash are escaped too, so the result can stand between quotes and each
    // \x in it is an escape: bytes 41 22 00 come out as A\x22\x00.
    if (ch >= 0x20 && ch < 0x7f && ch != '"' && ch != '\\')
      text += static_cast<char>(ch);
    else
      text += stringFormat("\\x%02X", ch);
  }
  return text;
}

std::string describeDamage(const DatabaseCheck& check, const QuoteDatabase& db, size_t size) {
  switch (check.damage) {
    case DatabaseDamage::none:
      return "plik jest poprawny";
    case DatabaseDamage::truncated:
      return stringFormat("plik konczy sie za wczesnie (%s): potrzeba %zu bajtow, jest %zu",
                          truncatedSection(check, db).c_str(), check.needed, size);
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
    // A window's last session is firstSession - 1 + sessionSpan and has to equal sessionCount.
    // With firstSession 11 and sessionSpan 90 it ends at 100, which fits 100 sessions but is one
    // short of 101.
    case DatabaseDamage::windowNotAtNewest: {
      const CompanyRecord& company = db.companies[check.company];
      return stringFormat(
          "%s: okno nie konczy sie na najnowszej sesji: firstSession %d - 1 + sessionSpan %d = "
          "%ld, a sessionCount = %d",
          companyName(db, check.company).c_str(), company.firstSession, company.sessionSpan,
          check.value, db.sessionCount);
    }
  }
  return "nieznane uszkodzenie";
}
