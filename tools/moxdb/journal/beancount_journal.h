// The journal as beancount transactions beside export's prices: buys as lots at their cost
// (count x price + fee), sales booked FIFO against named lots, dividends, the realized gain of
// each sale in an account ending in Gains, fees in an Expenses account.
#pragma once

#include <string>

#include "tools/moxdb/journal/journal_source.h"

// False with `problem` set for a code that cannot be a beancount commodity.
bool journalBeancount(const Journal& journal, std::string& text, std::string& problem);

// export --format beancount: the transactions of the journal at `path` after `text`. False with
// `problem` set for a bad one.
bool appendJournalBeancount(const std::string& path, std::string& text, std::string& problem);
