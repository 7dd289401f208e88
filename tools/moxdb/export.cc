// moxdb export: every stored close, dated, as CSV or as the price directives of hledger, Ledger
// and beancount.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "tools/moxdb/common/commodity_name.h"
#include "tools/moxdb/common/moxdb.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/beancount_journal.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/readers/session_date.h"

namespace {

QuoteDatabase exportDatabase;  // some 190 KB, too much for a stack

const char* const CURRENCY = "PLN";

// runExport casts the --format choice straight to this, so the order here must match the order in
// which the choices are declared.
enum class Format { csv, ledger, beancount };

// A price to export, kept as its place in the database; the figures are read again when the line
// is written. The company is an index, not the companyNumber shown in messages.
struct Price {
  Date date;
  int row;
  int company;
};

// The second figure as stored: the shortest text that reads back to it; empty when not finite.
std::string volumeText(float value) {
  if (!std::isfinite(value)) return "";
  char text[64];
  // The fixed form never uses an exponent, and 64 characters hold any finite float: the largest
  // has 39 digits before the point.
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (error != std::errc()) return "";
  return std::string(text, end);
}

// A beancount string: printable ASCII without its quote and escape characters.
std::string beancountString(std::string text) {
  for (char& ch : text)
    if (ch == '"' || ch == '\\') ch = '?';
  return text;
}

}  // namespace

int runExport(const Arguments& arguments) {
  const auto format = static_cast<Format>(arguments.choice("--format"));
  const std::optional<Date> from = arguments.date("--from");
  const std::string path = arguments.text("--db");
  const std::string output = arguments.text("--output");
  std::string problem;
  // Refused before any work is done, since writing the result there would overwrite the user's own
  // data.
  if (!output.empty())
    if (auto own = databaseFileNamed(output, path))
      return fail(stringFormat("nie zapisze wyniku na plik bazy %s", own->c_str()));

  QuoteDatabase& db = exportDatabase;
  if (!loadQuotes(path, db, problem)) return fail(problem);

  // Rows outside a company's window read 0, as does a session it was not quoted in: neither is
  // a price, and neither is exported.
  std::vector<Price> prices;
  // These two run parallel to db.companies; firstDate means something only where exported is true.
  std::vector<bool> exported(static_cast<size_t>(db.companyCount), false);
  std::vector<Date> firstDate(static_cast<size_t>(db.companyCount));
  int undated = 0;
  int fromProgram = 0;
  for (int row = 0; row < db.sessionCount; ++row) {
    const std::optional<Date> date = labelDate(db.sessionLabels[row]);
    if (!date) {
      ++undated;
      continue;
    }
    // A session on the --from date itself is kept.
    if (from && *date < *from) continue;
    if (programImportLabel(db.sessionLabels[row])) ++fromProgram;
    for (int c = 0; c < db.companyCount; ++c) {
      if (!isPrice(closeAt(db, c, row))) continue;
      const auto index = static_cast<size_t>(c);
      // Rows are not assumed to be in date order, so the earliest date is sought: the 5th of a
      // month followed by the 1st leaves the 1st.
      if (!exported[index] || *date < firstDate[index]) firstDate[index] = *date;
      exported[index] = true;
      prices.push_back({*date, row, c});
    }
  }
  // The notes go to stderr, which keeps them out of the exported text.
  if (undated > 0)
    std::fprintf(stderr, "moxdb: pominieto sesje bez daty w etykiecie: %d\n", undated);
  // Written as stored, so these figures are thousandths of the quoted price, not zl.
  if (fromProgram > 0)
    std::fprintf(stderr, "moxdb: sesje z importu programu (kursy: cena notowana / 1000): %d\n",
                 fromProgram);

  // One name a company; two companies under one name would mix their prices.
  std::vector<std::string> names(static_cast<size_t>(db.companyCount));
  for (int c = 0; c < db.companyCount; ++c) {
    const auto index = static_cast<size_t>(c);
    // A company without an exported price needs no usable name; its entry stays empty and cannot
    // match in the comparison below, where the name is not empty.
    if (!exported[index]) continue;
    const std::string code = trimmedText(db.companyCodes[c].data(), CODE_LENGTH);
    std::optional<std::string> name;
    if (format == Format::csv) {
      name = code;
    } else if (format == Format::ledger) {
      name = ledgerCommodity(code);
    } else {
      name = beancountCommodity(code);
    }
    const int number = db.companies[c].companyNumber;
    if (!name || name->empty())
      return fail(stringFormat("kodu spolki %d \"%s\" nie da sie zapisac jako nazwy towaru", number,
                               shownCode(db, c).c_str()));
    // A company named PLN would be priced in itself and confused with the currency. CSV has no
    // currency column, so there the code is allowed.
    if (format != Format::csv && *name == CURRENCY)
      return fail(stringFormat("kod spolki %d \"%s\" to nazwa waluty %s", number,
                               shownCode(db, c).c_str(), CURRENCY));
    // Comparing with the earlier companies alone covers each pair once. The names are compared
    // after conversion, so two different codes that become one name are refused too.
    for (int other = 0; other < c; ++other) {
      if (names[static_cast<size_t>(other)] != *name) continue;
      return fail(stringFormat("spolki %d \"%s\" i %d \"%s\" mialyby ten sam kod %s",
                               db.companies[other].companyNumber, shownCode(db, other).c_str(),
                               number, shownCode(db, c).c_str(), name->c_str()));
    }
    names[index] = *name;
  }

  std::string text;
  if (format == Format::csv) text = "date,code,close,volume\n";
  if (format == Format::beancount) {
    text = stringFormat("option \"operating_currency\" \"%s\"\n\n", CURRENCY);
    // Each commodity is declared on its earliest exported date, so no price of it is dated before
    // its declaration.
    for (int c = 0; c < db.companyCount; ++c) {
      const auto index = static_cast<size_t>(c);
      if (!exported[index]) continue;
      text += isoText(firstDate[index]) + " commodity " + names[index] + "\n";
      text += "  code: \"" + beancountString(shownCode(db, c)) + "\"\n";
      const std::string name = shownName(db, c);
      if (!name.empty()) text += "  name: \"" + beancountString(name) + "\"\n";
    }
    if (!prices.empty()) text += "\n";
  }
  // Prices keep the order of collection: by stored session, and by company index within one.
  for (const Price& price : prices) {
    const std::string& name = names[static_cast<size_t>(price.company)];
    const std::string date = isoText(price.date);
    const std::string close = priceText(closeAt(db, price.company, price.row));
    if (format == Format::csv) {
      // Only the code goes through csvField, as the date and the figures hold no comma or quote.
      text += date + "," + csvField(name) + "," + close + "," +
              volumeText(db.secondTable[price.company][price.row]) + "\n";
    } else if (format == Format::ledger) {
      text += "P " + date + " " + name + " " + close + " " + CURRENCY + "\n";
    } else {
      text += date + " price " + name + " " + close + " " + CURRENCY + "\n";
    }
  }
  // The journal is appended for beancount alone. A failure returns before writeOutput, so no half
  // export is written.
  if (format == Format::beancount && !appendJournalBeancount(arguments, path, text, problem))
    return fail(problem);
  if (!writeOutput(output, text, problem)) return fail(problem);
  return STATUS_OK;
}
