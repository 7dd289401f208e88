// moxdb: the companion tool of merkasto. One binary, its commands in one table; each command
// lives in a file of its own named after it.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/output_kind.h"
#include "tools/moxdb/database_change.h"
#include "tools/moxdb/moxdb.h"

namespace {

const Command COMMANDS[] = {
    {"dump", "baza (domyslnie MOX.DAT) jako tekst na standardowe wyjscie",
     "Uzycie: moxdb dump [PLIK]\n"
     "\n"
     "Wypisuje baze PLIK (domyslnie MOX.DAT) jako tekst, ktory moxdb build zamienia z powrotem\n"
     "na ten sam plik bajt w bajt. Opis tekstu: share/doc/merkasto/docs/moxdb.md.\n",
     runDump},
    {"build", "baza z tekstu; istniejacy PLIK zastepuje tylko z --force",
     "Uzycie: moxdb build [--force] TEKST PLIK\n"
     "\n"
     "Tworzy baze PLIK z tekstu TEKST. Nowa baza: same wiersze company, np.\n"
     "  company 101 code \"ALFA\" name \"Alfa SA\"\n"
     "Istniejacy PLIK zostaje zastapiony tylko z opcja --force; zostaje wtedy w PLIK.OLD\n"
     "(MOX.OLD dla MOX.DAT), jak po kazdej zmianie bazy.\n",
     runBuild},
    {"check", "czy program wczyta baze (domyslnie MOX.DAT), a jesli nie, to dlaczego",
     "Uzycie: moxdb check [--jumps] [PLIK]\n"
     "\n"
     "Sprawdza, czy program wczyta baze PLIK (domyslnie MOX.DAT); jesli nie, mowi dlaczego.\n"
     "Ostrzega, gdy etykiety kilku sesji wskazuja ten sam dzien (sesja wczytana dwa razy?).\n"
     "--jumps: wypisuje zmiany ceny zamkniecia z sesji na sesje o czynnik bliski 2, 3, 4, 5\n"
     "albo 10 (lub ich odwrotnosci, do 3%), zwykly znak niezapisanego splitu.\n"
     "Status 0 gdy plik jest poprawny (ostrzezenia to tylko rady), 1 gdy nie.\n",
     runCheck},
    {"import", "notowania z dzisiejszych plikow CSV, TXT, MST, PRN i archiwow ZIP do bazy",
     "Uzycie: moxdb import [--db PLIK] [--map PLIK] [--add] [--dry-run] [--after RRRR-MM-DD]\n"
     "                    ZRODLO...\n"
     "\n"
     "Dopisuje do bazy (domyslnie MOX.DAT) sesje nowsze niz najpozniejsza data w bazie,\n"
     "z plikow notowan dziennych (ZRODLO: plik albo archiwum .zip). Rozpoznaje po tresci:\n"
     "  Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie[,Wolumen]   (ticker z nazwy pliku)\n"
     "  Date,Open,High,Low,Close[,Adj Close][,Volume]             (ticker z nazwy pliku)\n"
     "  <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
     "  <TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>   (z naglowkiem albo bez)\n"
     "Separator ';' oznacza przecinek dziesietny. Ceny zapisuje w zl, jak w pliku. Wiersz bez\n"
     "wolumenu daje wolumen 0. Gdy zaden plik nie daje notowan spolkom z bazy, nic nie zapisuje.\n"
     "\n"
     "  --db PLIK      baza (domyslnie MOX.DAT)\n"
     "  --map PLIK     wiersze \"TICKER KOD\" dla tickerow innych niz kody w bazie\n"
     "  --add          nieznane tickery jako nowe spolki (najwyzej 25); bez bazy tworzy nowa\n"
     "  --dry-run      tylko podsumowanie, nic nie zapisuje\n"
     "  --after DATA   najnowsza sesja w bazie ma te date (gdy jej etykieta nie jest data)\n"
     "\n"
     "Indeks to ticker WIG; daty sesji to daty WIG, a bez WIG wszystkie daty z plikow.\n"
     "Poprzednia baza zostaje w MOX.OLD. Status 0 gdy sie udalo, 1 przy zlych danych, 2 przy\n"
     "zlym wywolaniu. Opis: man moxdb, share/doc/merkasto/docs/moxdb.md.\n",
     runImport},
    {"split", "zapisuje split akcji (takze 3/2 i scalenie 1/10) w cenach spolki",
     "Uzycie: moxdb split [--db PLIK] KOD DATA STOSUNEK\n"
     "\n"
     "Dzieli ceny spolki KOD (kod bez wzgledu na wielkosc liter albo numer 101..) z sesji do\n"
     "DATA wlacznie przez STOSUNEK. DATA to ostatnia sesja PRZED splitem: data RRRR-MM-DD\n"
     "(albo w formie etykiety, np. 07.01.97) lub numer sesji. STOSUNEK to liczba nowych akcji\n"
     "na jedna stara: 10, 3/2, 1/10 (scalenie). Drugiej liczby (wolumenu) nie zmienia,\n"
     "jak w splicie z menu programu. Poprzednia baza zostaje w MOX.OLD (PLIK.OLD).\n",
     runSplit},
    {"show", "ostatni kurs kazdej spolki i WIG ze zmianami, w kolumnach",
     "Uzycie: moxdb show [--db PLIK] [--sessions N] [--color=auto|always|never]\n"
     "\n"
     "Jeden wiersz na spolke i jeden na WIG: kod, nazwa, data ostatniego kursu, kurs, zmiana\n"
     "od poprzedniej sesji (zl i %), zmiana z N sesji (domyslnie 20, w %), najwyzszy i\n"
     "najnizszy kurs w bazie. Baza: PLIK (domyslnie MOX.DAT). Kolory (wzrost zielony, spadek\n"
     "czerwony) tylko na terminalu, nigdy przy NO_COLOR albo TERM=dumb, chyba ze --color=always.\n",
     runShow},
    {"value", "wartosc portfela (domyslnie MERKASTO.PFL) na ostatniej sesji",
     "Uzycie: moxdb value [--db PLIK] [PORTFEL]\n"
     "\n"
     "Wycenia portfel PORTFEL (domyslnie MERKASTO.PFL, plik programu) kursami ostatniej sesji\n"
     "bazy PLIK (domyslnie MOX.DAT): liczba akcji, kurs, wartosc, zmiana od poprzedniej sesji\n"
     "(zl i %), udzial w calosci, sumy. Wiersz moze podac cene zakupu po liczbie akcji\n"
     "(PKOBP 300 38.50 albo 38,50): wtedy tez koszt i zysk. Liczba akcji, ktora program\n"
     "zawinalby (ponad 32767), jest oznaczona; spolki spoza bazy sa wymienione (status 1).\n",
     runValue},
    {"history", "dzisiejszy portfel (domyslnie MERKASTO.PFL) na kazdej sesji, obok WIG",
     "Uzycie: moxdb history [--db PLIK] [--format text|csv] [PORTFEL]\n"
     "\n"
     "Wycenia akcje posiadane dzis (PORTFEL, domyslnie MERKASTO.PFL) na kazdej sesji bazy PLIK\n"
     "(domyslnie MOX.DAT): wartosc, zmiana od poprzedniej sesji (zl i %) i WIG. Potem stopy\n"
     "zwrotu z 1, 5, 20 i 60 sesji i z calego okna, portfela i WIG obok siebie, najwiekszy\n"
     "spadek od szczytu, najlepsza i najgorsza sesja. Spolka bez kursu na sesji jest\n"
     "wyceniona ostatnim wczesniejszym kursem (wiersz oznaczony *), przed pierwszym kursem\n"
     "liczy sie 0; zmiany i stopy zwrotu licza sie od pierwszej sesji z kursem kazdej spolki.\n"
     "--format csv: sam szereg sesji (date,value,change,change_percent,wig,\n"
     "wig_change_percent,estimated) dla arkusza.\n",
     runHistory},
    {"export", "wszystkie kursy z datami: csv, ledger albo beancount",
     "Uzycie: moxdb export --format csv|ledger|beancount [--from RRRR-MM-DD] [--db PLIK]\n"
     "                    [--output WYNIK]\n"
     "\n"
     "Wypisuje kazdy zapisany kurs bazy PLIK (domyslnie MOX.DAT) z data sesji, od --from:\n"
     "  csv        date,code,close,volume\n"
     "  ledger     P 2026-12-23 PKOBP 41.80 PLN (hledger, Ledger)\n"
     "  beancount  2026-12-23 price PKOBP 41.80 PLN\n"
     "Na standardowe wyjscie albo do pliku WYNIK. Sesje, ktorych etykieta nie jest data, sa\n"
     "pominiete (jedno ostrzezenie), tak samo sesje bez kursu spolki (kurs 0).\n",
     runExport},
    {"chart", "kursy spolek albo portfel i WIG jako wykres na terminalu albo w pliku SVG",
     "Uzycie: moxdb chart [--db PLIK] [--sessions N] [--svg PLIK_SVG] [--ascii]\n"
     "                    [--width N] [--height N] [--color=auto|always|never] KOD...\n"
     "       moxdb chart [OPCJE] --portfolio [PORTFEL]\n"
     "\n"
     "Rysuje kursy zamkniecia spolek KOD (z bazy PLIK, domyslnie MOX.DAT) z calego okna sesji\n"
     "albo z ostatnich N sesji, a obok WIG przeliczony na skale pierwszej spolki. Gdy\n"
     "najwyzsze kursy spolek roznia sie wiecej niz trzykrotnie, kolejne spolki tez sa\n"
     "przeliczane na skale pierwszej (legenda to mowi). Brak kursu to przerwa w linii.\n"
     "\n"
     "Na terminalu: wykres z punktow Braille'a na cala szerokosc terminala; --ascii, albo\n"
     "locale bez UTF-8, rysuje znakami ASCII. --width to liczba kolumn, --height liczba\n"
     "wierszy wykresu (domyslnie 16). Kolory tylko na terminalu, bez NO_COLOR i TERM=dumb,\n"
     "chyba ze --color=always.\n"
     "\n"
     "--svg PLIK_SVG zapisuje wykres jako plik SVG (--width i --height w pikselach,\n"
     "domyslnie 800 na 450) i nic nie wypisuje.\n"
     "\n"
     "--portfolio: zamiast spolek wartosc akcji z PORTFEL (domyslnie MERKASTO.PFL), jak w\n"
     "moxdb history, od pierwszej sesji z kursem kazdej spolki, a obok WIG w tej samej skali.\n",
     runChart},
    {"report", "cala baza na jednej stronie HTML (domyslnie merkasto.html)",
     "Uzycie: moxdb report [--db PLIK] [--output WYNIK] [PORTFEL]\n"
     "\n"
     "Zapisuje do pliku WYNIK (domyslnie merkasto.html) jedna strone HTML z bazy PLIK\n"
     "(domyslnie MOX.DAT): najnowsza sesje, tabele polecen show i value (portfel PORTFEL,\n"
     "domyslnie MERKASTO.PFL), portfel na tle WIG (wykres i stopy zwrotu) i maly wykres\n"
     "kazdej spolki ze zmiana w oknie sesji. Strona nie potrzebuje sieci ani skryptow; daje\n"
     "sie czytac na telefonie i drukowac na A4. Istniejacy WYNIK jest zastepowany; bazy,\n"
     "jej plikow .NEW i .OLD ani portfela nie zastapi.\n",
     runReport},
};

void printHelp() {
  std::printf("Uzycie: moxdb POLECENIE [OPCJE] [ARGUMENTY]\n\nPolecenia:\n");
  for (const Command& command : COMMANDS) std::printf("  %-8s %s\n", command.name, command.summary);
  std::printf(
      "\n"
      "moxdb POLECENIE --help opisuje jedno polecenie; moxdb --version podaje wersje.\n"
      "Status: 0 gdy sie udalo, 1 gdy nie (zle dane), 2 przy zlym wywolaniu.\n"
      "Opis: man moxdb; pelny opis w share/doc/merkasto/docs/moxdb.md w katalogu\n"
      "instalacji (/usr, /usr/local albo ~/.local).\n");
}

// Output that never arrived is a failure, whichever command wrote it: data lost to a full disk or
// a closed pipe must not end with status 0. Except once a change is saved: the work is done, and
// a script that retried on the status would make the change twice (a split divided again).
int checkedOutput(int status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
  if (status != STATUS_OK) return status;  // the command has already said what went wrong
  const DatabaseChange* saved = savedChange();
  if (saved == nullptr) return fail("blad zapisu na standardowe wyjscie");
  fail(stringFormat(
      "baza zostala zapisana; jej raport nie dotarl na standardowe wyjscie (blad zapisu): "
      "zapisano %s%s",
      saved->current.c_str(),
      saved->existed ? (", poprzednia baza: " + saved->backup).c_str() : ""));
  return STATUS_OK;
}

int dispatch(std::vector<std::string>& words) {
  if (words.empty()) return usageError(nullptr, "brak polecenia");
  const std::string& name = words[0];
  if (name == "--help" || name == "-h" || name == "help") {
    printHelp();
    return STATUS_OK;
  }
  if (name == "--version") {
    std::printf("moxdb %s\n", MERKASTO_VERSION);
    return STATUS_OK;
  }
  for (const Command& command : COMMANDS) {
    if (name != command.name) continue;
    words.erase(words.begin());
    for (const std::string& word : words) {
      if (word == "--") break;
      if (word == "--help" || word == "-h") {
        std::fputs(command.usage, stdout);
        return STATUS_OK;
      }
    }
    try {
      return command.run(words);
    } catch (const std::bad_alloc&) {
      return fail("za malo pamieci");  // a clear failure, never an abort
    }
  }
  return usageError(nullptr, stringFormat("nieznane polecenie \"%s\"", name.c_str()));
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that has gone is a write error like any other, never a death half-way through.
  ignoreBrokenPipes();
  std::vector<std::string> words(argv + 1, argv + argc);
  return checkedOutput(dispatch(words));
}
