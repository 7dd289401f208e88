#include "import/king.h"

#include "platform/console.h"

void importKingFile() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
void importKingBlockLayout() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
void importKingLineLayout() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
