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

// A run that finds the database's folder held by another, once, before it loads.
inline const std::string FOLDER_WAITING = "\n\n Baza jest uzywana przez inny program, czekam... \n";

// A save that fails at one of its steps.
inline const std::string CANNOT_CREATE_NEW = "\n\n Nie moge utworzyc pliku MOX.NEW \n";
inline const std::string NEW_NOT_WRITTEN = "\n\n Blad zapisu pliku MOX.NEW \n";
inline const std::string CANNOT_RENAME_NEW =
    "\n\n Nie moge zmienic nazwy pliku MOX.NEW na MOX.DAT \n";

inline const std::string SAVED = "\n\nUtworzony zostal nowy plik MOX.DAT\n";
inline const std::string END_OF_INPUT = "\n\n Koniec danych wejsciowych \n";
inline std::string cannotOpen(const std::string& name) {
  return "\n\n Nie moge otworzyc pliku " + name + " \n";
}

// The imports' question and their refusal of a file they cannot read.
inline const std::string IMPORT_PROMPT = "\n\nPodaj nazwe pliku z nowymi wynikami : ";
inline const std::string BAD_FORMAT = "\n\n\aNieprawidlowy format pliku wynikow ! ";

// The split's three questions.
inline const std::string SPLIT_COMPANY_PROMPT = "\n\n Kod spolki kt\xA2ra wykonala split akcji : ";
inline const std::string SPLIT_SESSION_PROMPT = "\n Numer ostatniej sesji PRZED splitem   : ";
inline const std::string SPLIT_RATIO_PROMPT = "\n Na ile akcji podzielono kazda stara ? : ";

// What a piped run prints up to and including the echoed menu key.
inline std::string menuScreen(char key) {
  return LOADING_LINE + MENU_TITLE + MENU_OPTIONS + std::string(1, key);
}
