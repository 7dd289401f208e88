// The journal as beancount transactions beside export's prices: buys as lots at their cost
// (count x price + fee), sales booked FIFO against named lots, dividends, the realized gain of
// each sale in an account ending in Gains, fees in an Expenses account.
#pragma once

#include <string>
#include <vector>

#include "database/quote_database.h"
#include "tools/moxdb/journal/journal_source.h"

// The commodity each code of the prices stands for: the database's codes by company (empty for
// one without exported prices), for the journal's codes to be checked against.
struct PriceCommodities {
  const QuoteDatabase& db;
  const std::vector<std::string>& names;
};

// False with `problem` set for a code that cannot be a beancount commodity, or that names one
// commodity with another code of the journal or of the prices.
bool journalBeancount(const Journal& journal, const PriceCommodities& prices, std::string& text,
                      std::string& problem);

// export --format beancount: the transactions of the journal at `path` after `text`. A journal
// code the database lacks is named as the journal's views name it, and `status` becomes
// STATUS_FAILED; the transactions are still written. False with `problem` set for a bad journal.
bool appendJournalBeancount(const std::string& path, const PriceCommodities& prices,
                            std::string& text, int& status, std::string& problem);
