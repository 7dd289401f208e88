// When a Warsaw trade settles: the depository moves shares and cash a fixed number of its
// working days after the trade, and the tax year of a sale is that of its settlement.
#pragma once

#include "tools/moxdb/common/session_date.h"
#include "tools/moxdb/journal/journal_file.h"

// Whether the depository settles on `day`: not on a weekend, a Polish public holiday or a day the
// exchange is closed every year (Good Friday, 24 and 31 December).
bool settlementDay(Date day);

// The trade date plus the settlement cycle in settlement days: three before 2014-10-06, two since.
Date settlementDate(Date trade);

// A line's own Rozliczenie when it gives one, else the cycle's date.
Date settledOn(const JournalEntry& entry);
