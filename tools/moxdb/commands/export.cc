// moxdb export: every stored close, dated, as CSV or as the price directives of hledger, Ledger
// and beancount.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/beancount_journal.h"
#include "tools/moxdb/journal/commodity_name.h"
#include "tools/moxdb/pictures/text_table.h"
#include "tools/moxdb/view/view.h"

namespace {

const char* const CURRENCY = "PLN";

enum class Format { csv, ledger, beancount };

struct Price {
  Date date;
  int row;
  int company;
};

// The second figure as stored: the shortest text that reads back to it; empty when not finite.
std::string volumeText(float value) {
  if (!std::isfinite(value)) return "";
  char text[64];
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

// The stored closes to export, dated, and how many sessions are left out and why.
struct Selection {
  std::vector<Price> prices;
  std::vector<bool> exported;   // by company
  std::vector<Date> firstDate;  // of an exported company's first price
};

// Rows outside a company's window read 0, as does a session it was not quoted in: neither is
// a price, and neither is exported.
Selection selectPrices(const QuoteDatabase& db, const std::optional<Date>& from) {
  Selection chosen;
  chosen.exported.assign(static_cast<size_t>(db.companyCount), false);
  chosen.firstDate.resize(static_cast<size_t>(db.companyCount));
  int undated = 0, fromProgram = 0;
  for (int row = 0; row < db.sessionCount; ++row) {
    const std::optional<Date> date = labelDate(db.sessionLabels[row]);
    if (!date) {
      ++undated;
      continue;
    }
    if (from && *date < *from) continue;
    if (programImportLabel(db.sessionLabels[row])) ++fromProgram;
    for (int c = 0; c < db.companyCount; ++c) {
      if (!isPrice(closeAt(db, c, row))) continue;
      const auto index = static_cast<size_t>(c);
      if (!chosen.exported[index] || *date < chosen.firstDate[index])
        chosen.firstDate[index] = *date;
      chosen.exported[index] = true;
      chosen.prices.push_back({*date, row, c});
    }
  }
  if (undated > 0)
    std::fprintf(stderr, "moxdb: pominieto sesje bez daty w etykiecie: %d\n", undated);
  // Written as stored, so these figures are thousandths of the quoted price, not zl.
  if (fromProgram > 0)
    std::fprintf(stderr, "moxdb: sesje z importu programu (kursy: cena notowana / 1000): %d\n",
                 fromProgram);
  return chosen;
}

bool refused(const std::string& message) {
  fail(message);
  return false;
}

// One name a company; two companies under one name would mix their prices. False with the
// failure printed.
bool commodityNames(const QuoteDatabase& db, Format format, const Selection& chosen,
                    std::vector<std::string>& names) {
  names.assign(static_cast<size_t>(db.companyCount), "");
  for (int c = 0; c < db.companyCount; ++c) {
    const auto index = static_cast<size_t>(c);
    if (!chosen.exported[index]) continue;
    const std::string code = trimmedText(db.companyCodes[c].data(), CODE_LENGTH);
    const std::optional<std::string> name = format == Format::csv      ? code
                                            : format == Format::ledger ? ledgerCommodity(code)
                                                                       : beancountCommodity(code);
    const int number = db.companies[c].companyNumber;
    if (!name || name->empty())
      return refused(stringFormat("kodu spolki %d \"%s\" nie da sie zapisac jako nazwy towaru",
                                  number, shownCode(db, c).c_str()));
    if (format != Format::csv && *name == CURRENCY)
      return refused(stringFormat("kod spolki %d \"%s\" to nazwa waluty %s", number,
                                  shownCode(db, c).c_str(), CURRENCY));
    for (int other = 0; other < c; ++other) {
      if (names[static_cast<size_t>(other)] != *name) continue;
      return refused(stringFormat("spolki %d \"%s\" i %d \"%s\" mialyby ten sam kod %s",
                                  db.companies[other].companyNumber, shownCode(db, other).c_str(),
                                  number, shownCode(db, c).c_str(), name->c_str()));
    }
    names[index] = *name;
  }
  return true;
}

std::string beancountHeader(const QuoteDatabase& db, const Selection& chosen,
                            const std::vector<std::string>& names) {
  std::string text = stringFormat("option \"operating_currency\" \"%s\"\n\n", CURRENCY);
  for (int c = 0; c < db.companyCount; ++c) {
    const auto index = static_cast<size_t>(c);
    if (!chosen.exported[index]) continue;
    text += isoText(chosen.firstDate[index]) + " commodity " + names[index] + "\n";
    text += "  code: \"" + beancountString(shownCode(db, c)) + "\"\n";
    const std::string name = shownName(db, c);
    if (!name.empty()) text += "  name: \"" + beancountString(name) + "\"\n";
  }
  if (!chosen.prices.empty()) text += "\n";
  return text;
}

std::string priceLines(const QuoteDatabase& db, Format format, const Selection& chosen,
                       const std::vector<std::string>& names) {
  std::string text;
  // A session's prices come together, so its date is written once for them all.
  std::optional<Date> dated;
  std::string date;
  for (const Price& price : chosen.prices) {
    if (price.date != dated) {
      dated = price.date;
      date = isoText(price.date);
    }
    const std::string& name = names[static_cast<size_t>(price.company)];
    const std::string close = priceText(closeAt(db, price.company, price.row));
    if (format == Format::csv) {
      text.append(date).append(",").append(csvField(name)).append(",").append(close);
      text.append(",").append(volumeText(db.secondTable[price.company][price.row])).append("\n");
    } else if (format == Format::ledger) {
      text.append("P ").append(date).append(" ").append(name).append(" ").append(close);
      text.append(" ").append(CURRENCY).append("\n");
    } else {
      text.append(date).append(" price ").append(name).append(" ").append(close);
      text.append(" ").append(CURRENCY).append("\n");
    }
  }
  return text;
}

}  // namespace

int runExport(const Arguments& arguments) {
  const auto format = static_cast<Format>(arguments.choice("--format"));
  View view;
  if (!openView(arguments, {}, view)) return view.status;
  const QuoteDatabase& db = view.db;
  const Selection chosen = selectPrices(db, arguments.date("--from"));
  std::vector<std::string> names;
  if (!commodityNames(db, format, chosen, names)) return STATUS_FAILED;

  std::string text = format == Format::csv         ? "date,code,close,volume\n"
                     : format == Format::beancount ? beancountHeader(db, chosen, names)
                                                   : std::string();
  text += priceLines(db, format, chosen, names);
  std::string problem;
  int status = STATUS_OK;
  // Without a journal of its own beside the database, the export is the prices alone.
  const std::optional<std::string> journal = foundJournal(arguments, view.databasePath);
  if (format == Format::beancount && journal &&
      !appendJournalBeancount(*journal, {db, names}, text, status, problem))
    return fail(problem);
  if (!writeOutput(arguments.text("--output"), text, view.read, problem)) return fail(problem);
  return status;
}
