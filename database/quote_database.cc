#include "database/quote_database.h"

QuoteDatabase quoteDatabase;
