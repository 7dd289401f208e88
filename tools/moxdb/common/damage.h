// Says, in the program's language, why the loader refuses a database file: which count, which
// company and field, or where the file ends too early.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "database/format.h"
#include "database/quote_database.h"

// `db` is what parseDatabase left after the damage; `size` the file's length.
std::string describeDamage(const DatabaseCheck& check, const QuoteDatabase& db, size_t size);

// Printable ASCII as it stands, anything else (and '"', '\') as \xHH.
std::string escapeBytes(const uint8_t* bytes, size_t count);
