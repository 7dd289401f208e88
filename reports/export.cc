#include "reports/export.h"

#include "platform/console.h"

void exportPrices() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
