#include "reports/split.h"

#include "platform/console.h"

void recordSplit() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
