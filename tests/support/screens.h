// The program's fixed screens, as the tests expect them byte for byte (before CR LF expansion).
#pragma once

#include <string>

inline const std::string LOADING_LINE = "\nWczytywanie danych z pliku MOX.DAT ...czekaj cierpliwie";
inline const std::string MENU_TITLE =
    "\n\n        MERKASTO  1.3.4  demo\n        =====================\n";
inline const std::string MENU_OPTIONS =
    "\n"
    "\n   1 :  Wczytanie nowej sesji - format KING"
    "\n   2 :  Wczytanie nowej sesji - telegazeta"
    "\n   3 :  Wprowadzenie splitu"
    "\n   4 :  Export wynikow"
    "\n   5 :  Wartosc portfela akcji"
    "\n\n   0 :  Zakonczenie pracy"
    "\n\n        wybierz opcje : ";

// What a piped run prints up to and including the echoed menu key.
inline std::string menuScreen(char key) {
  return LOADING_LINE + MENU_TITLE + MENU_OPTIONS + std::string(1, key);
}
