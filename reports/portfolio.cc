#include "reports/portfolio.h"

#include "platform/console.h"

void valuePortfolio() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
