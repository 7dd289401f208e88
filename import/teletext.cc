#include "import/teletext.h"

#include "platform/console.h"

void importTeletext() { failRun("\n\n Funkcja jeszcze niedostepna \n"); }
