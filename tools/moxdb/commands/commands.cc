/*
 * Holds the command line of moxdb as constant data: one table ties each command word to its
 * summary, help text, options, operand rules and the function that runs it. Callers either walk
 * the table or look up one entry by its word, and both ways lead to the same stored entries, not
 * to copies. The handlers lean on the limits set here: runBuild takes operands 0 and 1 without
 * testing how many there are, and runChart reads --sessions without asking whether it was given. A
 * changed count, default or option name therefore has to be checked against the handler that uses
 * it.
 */
#include "tools/moxdb/commands/commands.h"

#include "database/quote_database.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/commands/show.h"
#include "tools/moxdb/commands/split.h"
#include "tools/moxdb/fetch/fetch.h"
#include "tools/moxdb/import/import.h"

namespace {

// The portfolio a command values unless told otherwise: the program's own, beside the database
// (portfolioPath).
const char* const PORTFOLIO = PORTFOLIO_FILE;

// The database a command reads or changes unless told otherwise: the program's own.
const Option DATABASE = fileOption("--db", "PLIK", "baza", PROGRAM_FILES.current);
// In the order of ColourMode.
const Option COLOUR =
    choiceOption("--color", "auto|always|never", "kolory: na terminalu, zawsze albo nigdy", "auto")
        .shownAttached();

// The investor's journal of trades, beside the database unless told otherwise.
const Option JOURNAL =
    fileOption("--journal", "DZIENNIK", "dziennik (domyslnie transakcje.csv obok bazy)");
// Shared by gains and returns. The history entry builds its own option with the same choices and
// default, so a new output form for all three has to be added in both places; export has a
// different list and no default, because there the option is mandatory. This option and the ones
// above it must stand before the table, whose entries use them by name: objects at namespace scope
// in one file are initialised in the order of their definitions, so these are ready when the table
// is built.
const Option TEXT_OR_CSV = choiceOption("--format", "text|csv", "postac wyniku", "text");

// Entries are filled by position: word, summary, help, options, operands, handler, and for fetch,
// chart and journal a flag with the operands that apply when it is given. Operands are a form, the
// least and greatest count, the message for too few, a default, the message for too many and, for
// split, a check of the values. So chart takes one or more codes, but with --portfolio at most one
// file, PORTFOLIO if none is named. Swapping two neighbouring strings would still compile, and an
// empty {} means the command takes no operands.
const Command COMMANDS[] = {
    {"dump",
     "baza (domyslnie MOX.DAT) jako tekst na standardowe wyjscie",
     "Wypisuje baze PLIK (domyslnie MOX.DAT) jako tekst, ktory moxdb build zamienia z powrotem\n"
     "na ten sam plik bajt w bajt. Opis tekstu: share/doc/merkasto/docs/moxdb.md.\n",
     {},
     {"[PLIK]", 0, 1, nullptr, PROGRAM_FILES.current},
     runDump},
    {"build",
     "baza z tekstu; istniejacy PLIK zastepuje tylko z --force",
     "Tworzy baze PLIK z tekstu TEKST. Nowa baza: same wiersze company, np.\n"
     "  company 101 code \"ALFA\" name \"Alfa SA\"\n"
     "Istniejacy PLIK zostaje zastapiony tylko z opcja --force; zostaje wtedy w PLIK.OLD\n"
     "(MOX.OLD dla MOX.DAT), jak po kazdej zmianie bazy.\n",
     {flagOption("--force", "zastepuje istniejacy PLIK")},
     {"TEKST PLIK", 2, 2, "build wymaga pliku tekstowego i pliku bazy", nullptr,
      "build wymaga pliku tekstowego i pliku bazy"},
     runBuild},
    {"check",
     "czy program wczyta baze (domyslnie MOX.DAT), a jesli nie, to dlaczego",
     "Sprawdza, czy program wczyta baze PLIK (domyslnie MOX.DAT); jesli nie, mowi dlaczego.\n"
     "Ostrzega, gdy etykiety kilku sesji wskazuja ten sam dzien (sesja wczytana dwa razy?).\n"
     "--jumps: wypisuje zmiany ceny zamkniecia z sesji na sesje o czynnik bliski 2, 3, 4, 5\n"
     "albo 10 (lub ich odwrotnosci, do 3%), zwykly znak niezapisanego splitu, i podzialy\n"
     "z dziennika (transakcje.csv obok bazy albo --journal), ktorych kursy nie sa przeliczone.\n"
     "Status 0 gdy plik jest poprawny (ostrzezenia to tylko rady), 1 gdy nie.\n",
     {flagOption("--jumps", "skoki cen z sesji na sesje, zwykly znak niezapisanego splitu"),
      JOURNAL},
     {"[PLIK]", 0, 1, nullptr, PROGRAM_FILES.current},
     runCheck},
    {"import",
     "notowania z dzisiejszych plikow CSV, TXT, MST, PRN i archiwow ZIP do bazy",
     "Dopisuje do bazy (domyslnie MOX.DAT) sesje nowsze niz najpozniejsza data w bazie,\n"
     "z plikow notowan dziennych (ZRODLO: plik albo archiwum .zip). Rozpoznaje po tresci:\n"
     "  Data,Otwarcie,Najwyzszy,Najnizszy,Zamkniecie[,Wolumen]   (ticker z nazwy pliku)\n"
     "  Date,Open,High,Low,Close[,Adj Close][,Volume]             (ticker z nazwy pliku)\n"
     "  <TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
     "  <TICKER>,<DTYYYYMMDD>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>   (z naglowkiem albo bez)\n"
     "Separator ';' oznacza przecinek dziesietny. Ceny zapisuje w zl, jak w pliku. Wiersz bez\n"
     "wolumenu daje wolumen 0. Gdy zaden plik nie daje notowan spolkom z bazy, nic nie zapisuje.\n"
     "\n"
     "Indeks to ticker WIG; daty sesji to daty WIG, a bez WIG wszystkie daty z plikow.\n"
     "Poprzednia baza zostaje w MOX.OLD. Status 0 gdy sie udalo, 1 przy zlych danych, 2 przy\n"
     "zlym wywolaniu. Opis: man moxdb, share/doc/merkasto/docs/moxdb.md.\n",
     {DATABASE,
      textOption("--map", "PLIK", "wiersze \"TICKER KOD\" dla tickerow innych niz kody w bazie"),
      flagOption("--add", "nieznane tickery jako nowe spolki (najwyzej 25); bez bazy tworzy nowa"),
      flagOption("--dry-run", "tylko podsumowanie, nic nie zapisuje"),
      dateOption("--after", "najnowsza sesja w bazie ma te date (gdy jej etykieta nie jest data)"),
      flagOption("--allow-gap", "dopuszcza WIG zaczynajacy sie ponad 7 dni po dacie z bazy")},
     {"ZRODLO...", 1, MANY, "brak plikow z notowaniami"},
     runImport},
    {"fetch",
     "nowe sesje z archiwum notowan gieldy (akcje i WIG), bez recznego pobierania plikow",
     "Pobiera z archiwum notowan gieldy (www.gpw.pl/archiwum-notowan) tabele akcji i indeksow\n"
     "kazdego dnia roboczego po najpozniejszej dacie w bazie (domyslnie MOX.DAT), albo od\n"
     "--from, do dzis, najwyzej 300 sesji, i dopisuje je do bazy jak moxdb import. Spolka\n"
     "dostaje wiersz, ktorego nazwa jest jej kodem (AMBERBUD) albo ktorego nazwe lub ISIN\n"
     "plik --map podaje dla jej kodu (wiersze \"NAZWA KOD\" albo \"ISIN KOD\"); WIG z tabeli\n"
     "indeksow. Dzien bez sesji (pusta tabela) jest pominiety; dzisiejsza pusta tabela to\n"
     "sesja jeszcze nie opublikowana (ok. 18:45): tam fetch konczy (status 0).\n"
     "\n"
     "Pobrane tabele zostaja w folderze archiwum-gpw obok bazy: zadnego dnia nie pobiera\n"
     "drugi raz, a --offline czyta tylko stamtad. Strona inna niz tabela (weryfikacja,\n"
     "limit zapytan), blad sieci albo Ctrl-C koncza z bledem (status 1) bez zmiany bazy;\n"
     "nastepne uruchomienie zaczyna tam, gdzie to skonczylo. Dane gieldy tylko do wlasnego\n"
     "uzytku. Opis: man moxdb, share/doc/merkasto/docs/moxdb.md.\n",
     {DATABASE,
      textOption("--map", "PLIK",
                 "wiersze \"NAZWA KOD\" albo \"ISIN KOD\" dla nazw innych niz kody"),
      dateOption("--from", "pierwszy dzien (zamiast dnia po najpozniejszej dacie w bazie)"),
      flagOption("--add", "spolki o podanych nazwach jako nowe (najwyzej 25 w bazie)"),
      flagOption("--offline", "tylko tabele pobrane wczesniej, bez sieci"),
      flagOption("--dry-run", "tylko podsumowanie, nic nie zapisuje do bazy"),
      textOption("--source", "URL", "inny adres o tych samych zapytaniach (https)")},
     {},
     runFetch,
     "--add",
     {"NAZWA...", 1, MANY, "--add wymaga nazwy spolki"}},
    {"split",
     "zapisuje split akcji (takze 3/2 i scalenie 1/10) w cenach spolki",
     "Dzieli ceny spolki KOD (kod bez wzgledu na wielkosc liter albo numer 101..) z sesji do\n"
     "DATA wlacznie przez STOSUNEK. DATA to ostatnia sesja PRZED splitem: data RRRR-MM-DD\n"
     "(albo w formie etykiety, np. 07.01.97) lub numer sesji. STOSUNEK to liczba nowych akcji\n"
     "na jedna stara: 10, 3/2, 1/10 (scalenie). Drugiej liczby (wolumenu) nie zmienia,\n"
     "jak w splicie z menu programu. Poprzednia baza zostaje w MOX.OLD (PLIK.OLD).\n",
     {DATABASE},
     {"KOD DATA STOSUNEK", 3, 3, "potrzebne sa trzy argumenty: KOD DATA STOSUNEK", nullptr,
      "potrzebne sa trzy argumenty: KOD DATA STOSUNEK", splitOperandsFit},
     runSplit},
    {"show",
     "ostatni kurs kazdej spolki i WIG ze zmianami, w kolumnach",
     "Jeden wiersz na spolke i jeden na WIG: kod, nazwa, data ostatniego kursu, kurs, zmiana\n"
     "od poprzedniej sesji (zl i %), zmiana z N sesji (w %), najwyzszy i najnizszy kurs\n"
     "w bazie. Baza: PLIK (domyslnie MOX.DAT). Kolory (wzrost zielony, spadek czerwony)\n"
     "tylko na terminalu, nigdy przy NO_COLOR albo TERM=dumb, chyba ze --color=always.\n",
     {DATABASE,
      numberOption("--sessions", "N", "zmiana z N sesji", 1, MAX_SESSIONS - 1, DEFAULT_SESSIONS),
      COLOUR},
     {},
     runShow},
    {"value",
     "wartosc portfela (domyslnie MERKASTO.PFL) na ostatniej sesji",
     "Wycenia portfel PORTFEL (domyslnie MERKASTO.PFL obok bazy) kursami ostatniej sesji\n"
     "bazy PLIK (domyslnie MOX.DAT): liczba akcji, kurs, wartosc, zmiana od poprzedniej sesji\n"
     "(zl i %), udzial w calosci, sumy. Wiersz moze podac cene zakupu po liczbie akcji\n"
     "(PKOBP 300 38.50 albo 38,50): wtedy tez koszt i zysk. Liczba akcji, ktora program\n"
     "zawinalby (ponad 32767), jest oznaczona; spolki spoza bazy sa wymienione (status 1).\n"
     "Spolka bez kursu na ostatniej sesji jest wyceniona swoim ostatnim kursem (\"kurs z\n"
     "DATA\"); bez zadnego kursu: \"brak kursu\", poza suma.\n",
     {DATABASE},
     {"[PORTFEL]", 0, 1, nullptr, PORTFOLIO},
     runValue},
    {"history",
     "portfel (dziennik albo MERKASTO.PFL) na kazdej sesji, obok WIG",
     "Wycenia portfel na kazdej sesji bazy PLIK (domyslnie MOX.DAT): wartosc, zmiana od\n"
     "poprzedniej sesji (zl i %) i WIG. Potem stopy zwrotu z 1, 5, 20 i 60 sesji i z calego\n"
     "okna, portfela i WIG obok siebie, najwiekszy spadek od szczytu, najlepsza i najgorsza\n"
     "sesja. Spolka bez kursu na sesji jest wyceniona ostatnim wczesniejszym kursem (wiersz\n"
     "oznaczony *), przed pierwszym kursem pominieta w sumie.\n"
     "\n"
     "Akcje: z pliku PORTFEL, gdy jest podany; inaczej z dziennika (--journal albo\n"
     "transakcje.csv obok bazy, gdy istnieje): na kazdej sesji te, ktore dziennik daje po\n"
     "wierszach z data do dnia sesji wlacznie, a stopy zwrotu sa czasowe (TWR, jak w moxdb\n"
     "returns), bo kupno i sprzedaz zmieniaja wartosc, nie wynik; inaczej akcje posiadane\n"
     "dzis z MERKASTO.PFL, a zmiany i stopy zwrotu licza sie od pierwszej sesji z kursem\n"
     "kazdej spolki. Naglowek mowi, skad sa akcje.\n"
     "--format csv: sam szereg sesji (date,value,change,change_percent,wig,\n"
     "wig_change_percent,estimated; z dziennikiem twr_percent zamiast change_percent).\n",
     {DATABASE, choiceOption("--format", "text|csv", "postac wyniku", "text"), JOURNAL},
     {"[PORTFEL]", 0, 1, nullptr, PORTFOLIO},
     runHistory},
    {"export",
     "wszystkie kursy z datami: csv, ledger albo beancount",
     "Wypisuje kazdy zapisany kurs bazy PLIK (domyslnie MOX.DAT) z data sesji, od --from:\n"
     "  csv        date,code,close,volume\n"
     "  ledger     P 2026-12-23 PKOBP 41.80 PLN (hledger, Ledger)\n"
     "  beancount  2026-12-23 price PKOBP 41.80 PLN\n"
     "Na standardowe wyjscie albo do pliku WYNIK. Sesje, ktorych etykieta nie jest data, sa\n"
     "pominiete (jedno ostrzezenie), tak samo sesje bez kursu spolki (kurs 0).\n"
     "beancount z dziennikiem (transakcje.csv obok bazy albo --journal): takze transakcje,\n"
     "partie FIFO po koszcie, prowizje (Expenses:Prowizje), dywidendy i zyski zrealizowane\n"
     "(Income:Zyski:Gains, rownie moxdb gains).\n",
     // In the order of export's Format.
     {choiceOption("--format", "csv|ledger|beancount", "postac wyniku").mandatory(),
      dateOption("--from", "tylko sesje od tego dnia"), DATABASE,
      textOption("--output", "WYNIK", "plik wyniku (bez tej opcji standardowe wyjscie)"), JOURNAL},
     {},
     runExport},
    {"chart",
     "kursy spolek albo portfel i WIG jako wykres na terminalu albo w pliku SVG",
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
     "--portfolio: zamiast spolek wartosc portfela, jak w moxdb history, a obok WIG w tej\n"
     "samej skali: akcje z PORTFEL, gdy jest podany, inaczej z MERKASTO.PFL od pierwszej\n"
     "sesji z kursem kazdej spolki. Z dziennikiem (--journal albo transakcje.csv obok bazy)\n"
     "wzrost 100 zl wedlug stopy czasowej portfela (TWR, jak w moxdb returns) obok wzrostu\n"
     "100 zl w WIG od tej samej sesji, tak ze kupno nie wyglada na zysk; --value rysuje\n"
     "zamiast tego wartosc akcji z dziennika w zl od pierwszej sesji z ich wartoscia.\n",
     {DATABASE, numberOption("--sessions", "N", "ostatnie N sesji", 1, MAX_SESSIONS, MAX_SESSIONS),
      textOption("--svg", "PLIK_SVG", "wykres do pliku SVG zamiast na terminal"),
      flagOption("--ascii", "znaki ASCII zamiast punktow Braille'a"),
      numberOption("--width", "N", "liczba kolumn", 20, 1000).whenGiven("--svg", 200, 10000),
      numberOption("--height", "N", "liczba wierszy", 2, 200).whenGiven("--svg", 150, 10000),
      COLOUR, flagOption("--portfolio", "wartosc portfela zamiast kursow spolek"),
      flagOption("--value", "z --portfolio i dziennikiem: wartosc w zl zamiast wzrostu 100"),
      JOURNAL},
     {"KOD...", 1, MANY, "brak kodu spolki"},
     runChart,
     "--portfolio",
     {"[PORTFEL]", 0, 1, nullptr, PORTFOLIO,
      "z --portfolio tylko jeden PORTFEL, bez kodow spolek"}},
    {"report",
     "cala baza na jednej stronie HTML",
     "Zapisuje do pliku WYNIK jedna strone HTML z bazy PLIK (domyslnie MOX.DAT): najnowsza\n"
     "sesje, tabele polecen show i value, portfel na tle WIG (wykres i stopy zwrotu) i maly\n"
     "wykres kazdej spolki ze zmiana w oknie sesji. Strona nie potrzebuje sieci ani skryptow;\n"
     "daje sie czytac na telefonie i drukowac na A4. Istniejacy WYNIK jest zastepowany; bazy,\n"
     "jej plikow .NEW i .OLD ani portfela nie zastapi. Portfel: PORTFEL, gdy jest podany;\n"
     "inaczej dziennik (transakcje.csv obok bazy albo --journal), jak w moxdb journal i moxdb\n"
     "history; inaczej MERKASTO.PFL. Z dziennikiem takze jego stopy zwrotu obok WIG, zyski\n"
     "zrealizowane i dywidendy roku i otwarte partie akcji.\n",
     {DATABASE, fileOption("--output", "WYNIK", "plik strony", "merkasto.html"), JOURNAL},
     {"[PORTFEL]", 0, 1, nullptr, PORTFOLIO},
     runReport},
    {"journal",
     "dziennik transakcji (transakcje.csv): sprawdzenie i posiadane akcje",
     "Sprawdza dziennik DZIENNIK (domyslnie transakcje.csv obok bazy): naglowek Data, Rodzaj,\n"
     "Kod, Liczba, Cena, Prowizja, Kwota, Uwagi (dowolna kolejnosc); rodzaje kupno, sprzedaz,\n"
     "dywidenda, podzial. Zly wiersz: plik:wiersz:kolumna i co jest zle, nic nie wypisuje.\n"
     "Potem na spolke: liczba akcji, sredni koszt akcji, koszt, wartosc na ostatniej sesji,\n"
     "zysk niezrealizowany, zyski zrealizowane i dywidendy roku ostatniej sesji. Ostrzega o\n"
     "podziale, ktorego kursy w bazie nie pokazuja przeliczonych.\n"
     "--write-pfl: zapisuje te akcje jako PORTFEL (domyslnie MERKASTO.PFL obok bazy): kod,\n"
     "liczba, sredni koszt jako cena zakupu; poprzedni zostaje w PORTFEL.OLD. Liczby ponad\n"
     "32767 ani spolki spoza bazy, ktorych program nie odczyta, nie zapisze.\n"
     "--import PLIK...: dopisuje do dziennika transakcje z historii maklera (mBank, Bossa,\n"
     "PKO BP BM, ING, DEGIRO, XTB; makler rozpoznany po pliku): tylko GPW w zl, po jednym\n"
     "wierszu na transakcje (XTB: i dywidendy netto), z godzina, data rozliczenia, maklerem\n"
     "i numerem w Uwagi; Rachunek to --account albo nazwa maklera. Inne gieldy i waluty,\n"
     "anulowane, sumy i operacje gotowkowe pomija, liczac je. Wiersze juz w dzienniku\n"
     "pomija. Nazwa papieru to kod spolki z bazy (bez .PL), inaczej wiersz NAZWA KOD albo\n"
     "ISIN KOD z pliku --map; nieznane nazwy wypisuje i nic nie zapisuje. Poprzedni\n"
     "dziennik zostaje w DZIENNIK.OLD.\n",
     {DATABASE, JOURNAL, flagOption("--write-pfl", "zapisuje posiadane akcje do PORTFEL"),
      flagOption("--import", "dopisuje transakcje z plikow maklera"),
      fileOption("--map", "MAPA", "nazwy papierow maklera na kody (NAZWA KOD, ISIN KOD)"),
      textOption("--account", "RACHUNEK", "Rachunek dopisanych wierszy (domyslnie makler)"),
      flagOption("--dry-run", "tylko pokazuje, co by dopisal")},

     {"[PORTFEL]", 0, 1, nullptr, PORTFOLIO},
     runJournal,
     "--import",
     {"PLIK...", 1, MANY, "--import wymaga pliku maklera"}},
    {"gains",
     "zyski zrealizowane roku z dziennika: FIFO, z prowizjami, do zeznania",
     "Z dziennika (domyslnie transakcje.csv obok bazy) jeden wiersz na sprzedaz roku RRRR\n"
     "(domyslnie roku ostatniej sesji bazy): data, kod, liczba, przychod, koszt, prowizja,\n"
     "zysk; potem Przychod, Koszty uzyskania przychodu, Dochod albo Strata, Podstawa\n"
     "opodatkowania (do pelnego zl) i Podatek 19%. Koszt sprzedanych akcji liczy sie FIFO,\n"
     "najstarsze partie najpierw, prowizje kupna i sprzedazy sa kosztem, rok to rok daty\n"
     "transakcji. To sprawdzenie, nie porada: rozstrzyga roczne zestawienie od maklera.\n"
     "--format csv: date,code,count,proceeds,cost,fees,gain.\n",
     {DATABASE, JOURNAL, numberOption("--year", "RRRR", "rok zeznania", 1900, 9999), TEXT_OR_CSV},
     {},
     runGains},
    {"returns",
     "stopy zwrotu z dziennika (TWR, IRR) obok zmiany WIG",
     "Wycenia akcje z dziennika (domyslnie transakcje.csv obok bazy) na kazdej sesji bazy i\n"
     "podaje stope czasowa (TWR: r = (V + S + D) / (V_poprz + B) - 1 sesja po sesji) i\n"
     "roczna stope wewnetrzna przeplywow (IRR, '-' gdy jej nie ma) obok zmiany WIG: od\n"
     "pierwszej sesji okna, od ostatniej sesji przed pierwszym wierszem dziennika i od\n"
     "ostatniej sesji poprzedniego roku, do najnowszej.\n"
     "--format csv: period,start,end,twr_percent,irr_percent,wig_percent.\n",
     {DATABASE, JOURNAL, TEXT_OR_CSV},
     {},
     runReturns},
};

}  // namespace

// Gives the whole table in its written order, dump first and returns last, so moving an entry
// changes the order a caller sees. The array has static storage, so the span and any pointer taken
// from it stay valid until the program ends, and a caller may keep them without owning or freeing
// anything. The elements are const, so they can't be altered through the span.
std::span<const Command> commands() {
  // The span takes its length from the array's type, so a new entry is included with no count to
  // update. That works only while COMMANDS is a real array here; a bare pointer would carry no
  // length.
  return COMMANDS;
}

// Finds an entry by its exact word. The result points into the table, so the caller must not
// delete it and can hold it for the rest of the run. Case and length both count: "check" finds its
// entry, while "Check", "chec" and an empty name find none, as no entry has such a word. Options
// are not looked at here, so the name has to be the command word alone.
const Command* commandNamed(const std::string& name) {
  // The loop variable must stay a reference: with a copy, the address returned below would point
  // to a local object that is gone once the function returns. The scan stops at the first match,
  // so a second entry with the same word could not be reached by name, though it would still
  // appear in commands(). With fifteen entries a plain scan is enough, and the table can keep an
  // order meant for reading instead of a sorted one; "returns", the last, takes fifteen
  // comparisons.
  for (const Command& command : COMMANDS)
    if (name == command.name) return &command;
  // Reached only after every entry has been compared, so null means that the word is unknown and
  // nothing else. The caller has to test for it before using the handler or any other field; there
  // is no fallback entry.
  return nullptr;
}
