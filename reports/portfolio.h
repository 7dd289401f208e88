// Menu choice 5: a portfolio file's holdings valued at the newest and the previous session.
#pragma once

#include <cstdint>

#include "database/quote_database.h"

void valuePortfolio();
