// The day after which a database's sessions are new, as every command that adds sessions reads it.
#pragma once

#include <optional>

#include "database/quote_database.h"
#include "tools/moxdb/import/series.h"

// The latest date that any stored label names; none when no label is a date.
std::optional<Day> latestLabelledDay(const QuoteDatabase& db);
