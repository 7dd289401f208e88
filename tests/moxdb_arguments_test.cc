// The one parser of moxdb's command lines, on a command declared here, and the real commands'
// --help against the options each one takes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "tools/moxdb/commands/commands.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/session_date.h"

namespace {

// Feeds word lists to parseArguments against one made-up command, SAMPLE, and compares either the
// refusal text or the line that seen builds from the filled Arguments. The same SAMPLE is turned
// into help text and asked for things it does not declare, so a change to it shifts the expected
// strings of several tests at once. The later tests start the real program through runMoxdb in a
// temporary directory and read its help and its usage errors. In between, a small table checks the
// noun forms that counted picks.
int noRun(const Arguments&) {
  return STATUS_OK;
}

// An operand that is there but empty names nothing.
bool noEmptyOperand(const std::vector<std::string>& operands, std::string& problem) {
  // The result is read from problem itself, so the caller must pass it in empty: a text already
  // there would make good operands count as refused.
  for (const std::string& operand : operands)
    if (operand.empty()) problem = "pusty KOD";
  return problem.empty();
}

// Two operand forms live side by side. Without --portfolio one to three KOD are needed and
// noEmptyOperand checks them; with it the second form allows none or one, falls back to
// MERKASTO.PFL and has no check of its own. The range of --width likewise depends on another
// option: 100 fits alone but not beside --svg, and 5000 the other way round.
const Command SAMPLE = {
    "sample",
    "a command of every kind of option",
    "Opis polecenia.\n",
    {fileOption("--db", "PLIK", "baza", "MOX.DAT"), flagOption("--force", "zastepuje"),
     numberOption("--sessions", "N", "ostatnie N sesji", 1, 299, 20),
     numberOption("--width", "N", "liczba kolumn", 20, 1000).whenGiven("--svg", 200, 10000),
     textOption("--svg", "PLIK_SVG", "wykres do pliku"),
     choiceOption("--color", "auto|always|never", "kolory", "auto").shownAttached(),
     choiceOption("--format", "csv|ledger|beancount", "postac wyniku").mandatory(),
     dateOption("--from", "od dnia"), flagOption("--portfolio", "portfel zamiast spolek")},
    {.shown = "KOD...",
     .least = 1,
     .most = 3,
     .missing = "brak kodu spolki",
     .fit = noEmptyOperand},
    noRun,
    "--portfolio",
    {"[PORTFEL]", 0, 1, nullptr, "MERKASTO.PFL", "z --portfolio tylko jeden PORTFEL"},
};

// What the handler would see, in one line.
std::string seen(const Arguments& arguments) {
  std::string text;
  // Asks for operand 0 even when no operand was typed, because that is how the second form's
  // fallback shows up: "--portfolio --format=csv" gives MERKASTO.PFL. A loop over the typed
  // operands alone would leave it out.
  for (size_t i = 0; i < std::max<size_t>(arguments.positional.size(), 1); ++i)
    text += arguments.operand(i) + " ";
  text += "db=" + arguments.text("--db");
  text += arguments.has("--force") ? " force" : "";
  text += " sessions=" + std::to_string(arguments.number("--sessions"));
  // A choice comes back as its place in the declared list, counted from 0: in auto|always|never,
  // "never" is 2. Reordering the choices in SAMPLE changes the numbers expected below.
  text += " color=" + std::to_string(arguments.choice("--color"));
  text += " format=" + std::to_string(arguments.choice("--format"));
  // --width has no fallback, so number would throw if it were asked without has first.
  if (arguments.has("--width")) text += " width=" + std::to_string(arguments.number("--width"));
  // Guarded by has rather than by the text being empty, so that "--svg=" leaves " svg=" in the
  // line while an option not given leaves nothing.
  if (arguments.has("--svg")) text += " svg=" + arguments.text("--svg");
  if (auto from = arguments.date("--from")) text += " from=" + isoText(*from);
  return text;
}

TEST(MoxdbArguments, WordsAreCheckedAgainstTheDeclaration) {
  struct Case {
    std::vector<std::string> words;
    std::string problem;  // empty when the words fit
    std::string seen;
  };
  // Starts with a blank because seen puts one after each operand: "A" + plain is "A db=MOX.DAT
  // ...", and plain alone is what one empty operand gives. Cases that change one of these four
  // values spell the whole line out.
  const std::string plain = " db=MOX.DAT sessions=20 color=0 format=0";
  const Case cases[] = {
      // Both forms of a value, the last one given counting, and the declared fallbacks.
      {{"--format", "csv", "A"}, "", "A" + plain},
      {{"--format=beancount", "--format", "ledger", "A", "B"},
       "",
       "A B db=MOX.DAT sessions=20 color=0 format=1"},
      {{"--db=X.DAT", "--sessions", "299", "--color", "never", "--format=csv", "--force", "A"},
       "",
       "A db=X.DAT force sessions=299 color=2 format=0"},
      {{"--from", "2024-02-29", "--format=csv", "A"}, "", "A" + plain + " from=2024-02-29"},
      // A value is the next word, whatever it looks like; "--" ends the options; "-" is a word.
      {{"--db", "-x", "--format=csv", "A"}, "", "A db=-x sessions=20 color=0 format=0"},
      {{"--format=csv", "--", "-2", "--force"}, "", "-2 --force" + plain},
      {{"--format=csv", "-"}, "", "-" + plain},
      {{"--svg=", "--format=csv", "A"}, "", "A" + plain + " svg="},
      // A range that another option widens.
      {{"--width", "20", "--format=csv", "A"}, "", "A" + plain + " width=20"},
      {{"--width", "5000", "--svg", "x.svg", "--format=csv", "A"},
       "",
       "A" + plain + " width=5000 svg=x.svg"},
      // The second form's operands, with its fallback.
      {{"--portfolio", "--format=csv"}, "", "MERKASTO.PFL" + plain},
      {{"--portfolio", "--format=csv", "MOJ.PFL"}, "", "MOJ.PFL" + plain},

      {{"--x", "A"}, "nieznana opcja --x", ""},
      {{"--x=1", "A"}, "nieznana opcja --x=1", ""},
      {{"-2", "A"}, "nieznana opcja -2", ""},
      {{"--dbx", "A"}, "nieznana opcja --dbx", ""},
      {{"A", "--sessions"}, "opcja --sessions wymaga wartosci", ""},
      {{"--force=yes", "A"}, "opcja --force nie przyjmuje wartosci", ""},
      {{"--format=csv", "--sessions", "0", "A"}, "--sessions: liczba od 1 do 299, nie \"0\"", ""},
      {{"--format=csv", "--sessions", "300", "A"},
       "--sessions: liczba od 1 do 299, nie \"300\"",
       ""},
      {{"--format=csv", "--sessions=20x", "A"}, "--sessions: liczba od 1 do 299, nie \"20x\"", ""},
      {{"--format=csv", "--sessions=+5", "A"}, "--sessions: liczba od 1 do 299, nie \"+5\"", ""},
      {{"--format=csv", "--sessions=", "A"}, "--sessions: liczba od 1 do 299, nie \"\"", ""},
      {{"--format=csv", "--width", "2000", "A"}, "--width: liczba od 20 do 1000, nie \"2000\"", ""},
      {{"--format=csv", "--width", "100", "--svg", "x.svg", "A"},
       "--width: liczba od 200 do 10000, nie \"100\"",
       ""},
      {{"--format=csv", "--color=yes", "A"}, "--color: auto, always albo never, nie \"yes\"", ""},
      {{"--format", "qif", "A"}, "--format: csv, ledger albo beancount, nie \"qif\"", ""},
      {{"A"}, "brak --format csv|ledger|beancount", ""},
      {{"--format=csv", "--from", "2026-02-30", "A"},
       "--from: data RRRR-MM-DD, nie \"2026-02-30\"",
       ""},
      {{"--format=csv", "--from", "22.12.2026", "A"},
       "--from: data RRRR-MM-DD, nie \"22.12.2026\"",
       ""},
      {{"--format=csv", "--db=", "A"}, "--db: brak nazwy pliku", ""},
      {{"--format=csv"}, "brak kodu spolki", ""},
      {{"--format=csv", "--", "--force"}, "", "--force" + plain},
      {{"--format=csv", "A", "B", "C", "D"}, "za duzo argumentow", ""},
      {{"--format=csv", "--portfolio", "A", "B"}, "z --portfolio tylko jeden PORTFEL", ""},
      // The operands' forms, checked once their count and the options fit, in the form chosen.
      {{"--format=csv", "A", ""}, "pusty KOD", ""},
      {{"--format", "qif", ""}, "--format: csv, ledger albo beancount, nie \"qif\"", ""},
      {{"--format=csv", "A", "B", "C", ""}, "za duzo argumentow", ""},
      {{"--portfolio", "--format=csv", ""}, "", plain},
  };
  for (const Case& test : cases) {
    std::string words;
    for (const std::string& word : test.words) words += " " + word;
    SCOPED_TRACE(words);
    // Fresh for each case, so that neither a value nor a problem from the previous words can carry
    // over into this one.
    Arguments arguments;
    std::string problem;
    const bool fits = parseArguments(SAMPLE, test.words, arguments, problem);
    EXPECT_EQ(problem, test.problem);
    // The return value and the message must agree: true goes with an empty problem, false with a
    // text.
    EXPECT_EQ(fits, test.problem.empty());
    // What a refused parse leaves in arguments is not looked at; such cases carry an empty seen.
    if (fits) {
      EXPECT_EQ(seen(arguments), test.seen);
    }
  }
}

TEST(MoxdbArguments, AskingForWhatIsNotDeclaredIsAFaultOfTheProgram) {
  Arguments arguments;
  std::string problem;
  // Must hold before the rest means anything, hence ASSERT. Only --format and one operand are
  // given, so --width has no value at all and operand 1 does not exist.
  ASSERT_TRUE(parseArguments(SAMPLE, {"--format=csv", "A"}, arguments, problem)) << problem;
  EXPECT_THROW(arguments.has("--nothing"), std::logic_error);
  EXPECT_THROW(arguments.number("--db"), std::logic_error);  // a file, not a number
  EXPECT_THROW(arguments.number("--width"), std::logic_error) << "no fallback and not given";
  EXPECT_THROW(arguments.text("--force"), std::logic_error);
  EXPECT_THROW(arguments.operand(1), std::logic_error);
  // Unlike number, which would answer the declared 20 here, text does not turn a numeric fallback
  // into words.
  EXPECT_EQ(arguments.text("--sessions"), "") << "a value as typed; none was";
}

TEST(MoxdbArguments, TheHelpIsMadeFromTheDeclaration) {
  // Compared whole, so the layout counts too: the mandatory --format stands without brackets,
  // --color is shown with "=", and --portfolio is left out of the first usage line because it
  // opens the second. Descriptions start two blanks after the widest option, --format with its
  // choices.
  EXPECT_EQ(
      helpText(SAMPLE),
      "Uzycie: moxdb sample [--db PLIK] [--force] [--sessions N] [--width N] [--svg PLIK_SVG]\n"
      "                     [--color=auto|always|never] --format csv|ledger|beancount\n"
      "                     [--from RRRR-MM-DD] KOD...\n"
      "       moxdb sample [OPCJE] --portfolio [PORTFEL]\n"
      "\n"
      "Opis polecenia.\n"
      "\n"
      "Opcje:\n"
      "  --db PLIK                      baza (domyslnie MOX.DAT)\n"
      "  --force                        zastepuje\n"
      "  --sessions N                   ostatnie N sesji (od 1 do 299, domyslnie 20)\n"
      "  --width N                      liczba kolumn (od 20 do 1000, z --svg od 200 do "
      "10000)\n"
      "  --svg PLIK_SVG                 wykres do pliku\n"
      "  --color=auto|always|never      kolory (domyslnie auto)\n"
      "  --format csv|ledger|beancount  postac wyniku\n"
      "  --from RRRR-MM-DD              od dnia\n"
      "  --portfolio                    portfel zamiast spolek\n");
}

// The options in a help's list, as "--name" words.
std::set<std::string> listedOptions(const std::string& help) {
  std::set<std::string> names;
  const std::vector<std::string> all = lines(help);
  // A help without this heading gives an empty set, which is what a command without options, such
  // as dump, is expected to have.
  auto at = std::find(all.begin(), all.end(), "Opcje:");
  if (at == all.end()) return names;
  // The list ends at the first line that does not start with two blanks and "--". The name runs
  // from column 2 to a blank or "=", so "  --color=auto|always|never" yields "--color".
  for (++at; at != all.end() && at->rfind("  --", 0) == 0; ++at)
    names.insert(at->substr(2, at->find_first_of(" =", 2) - 2));
  return names;
}

// The options named in the usage lines above the description.
std::set<std::string> usageOptions(const std::string& help) {
  std::set<std::string> names;
  // Cut at the first blank line, so that options mentioned in the description or the list cannot
  // stand in for ones absent from the usage lines.
  const std::string usage = help.substr(0, help.find("\n\n"));
  for (size_t at = 0; (at = usage.find("--", at)) != std::string::npos;) {
    // The "]" ends a flag in brackets, as in "[--force]", and the line break ends a name that
    // closes a line. If the name closes the whole text, end is npos, substr takes the rest and the
    // next find stops the loop.
    const size_t end = usage.find_first_of(" =]\n", at);
    names.insert(usage.substr(at, end - at));
    at = end;
  }
  return names;
}

TEST(MoxdbArguments, EachCommandsHelpListsTheOptionsItTakes) {
  // Both sets read from the help must equal these exactly, so an option added to or removed from a
  // command's help has to be changed here as well.
  const std::pair<const char*, std::set<std::string>> commands[] = {
      {"dump", {}},
      {"build", {"--force"}},
      {"check", {"--jumps", "--journal"}},
      {"import", {"--db", "--map", "--add", "--dry-run", "--after", "--allow-gap"}},
      {"split", {"--db"}},
      {"show", {"--db", "--sessions", "--color"}},
      {"value", {"--db"}},
      {"history", {"--db", "--format", "--journal"}},
      {"export", {"--format", "--from", "--db", "--output", "--journal"}},
      {"report", {"--db", "--output", "--journal"}},
      {"journal",
       {"--db", "--journal", "--write-pfl", "--import", "--map", "--account", "--dry-run"}},
      {"gains", {"--db", "--journal", "--year", "--format"}},
      {"returns", {"--db", "--journal", "--format"}},
      {"chart",
       {"--db", "--sessions", "--svg", "--ascii", "--width", "--height", "--color", "--portfolio",
        "--value", "--journal"}},
  };
  TempDir dir;
  for (const auto& [name, options] : commands) {
    SCOPED_TRACE(name);
    const RunResult help = runMoxdb(dir, {name, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(listedOptions(help.output), options) << help.output;
    EXPECT_EQ(usageOptions(help.output), options) << help.output;
    // The option is passed alone, without a value or operands, so the run may well fail; its
    // status is left unchecked and only the complaint about an unknown option counts.
    for (const std::string& option : options) {
      // Known to the parser: whatever else is wrong, it is not an unknown option.
      const RunResult run = runMoxdb(dir, {name, option});
      EXPECT_EQ(run.output.find("nieznana opcja"), std::string::npos) << run.output;
    }
  }
}

// A usage error quotes what was typed; a control byte there would be a command to the terminal.
// Nothing goes to standard output, so the joined output is the one line on standard error.
TEST(MoxdbMessages, ACountTakesThePolishFormOfItsNoun) {
  // The numbers sit on the edges of the rule: 1 alone takes the first form; a last digit of 2 to 4
  // takes the second, unless the last two digits are 12 to 14; the rest take the third. So 22
  // gives "sesje" but 112 "sesji", and 21 does not follow 1.
  const std::pair<long long, const char*> cases[] = {
      {0, "0 sesji"},     {1, "1 sesja"},   {2, "2 sesje"},     {4, "4 sesje"},
      {5, "5 sesji"},     {11, "11 sesji"}, {12, "12 sesji"},   {14, "14 sesji"},
      {21, "21 sesji"},   {22, "22 sesje"}, {112, "112 sesji"}, {124, "124 sesje"},
      {300, "300 sesji"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(counted(n, "sesja", "sesje", "sesji"), text);
}

TEST(MoxdbArguments, AUsageErrorShowsTypedControlBytesAsQuestionMarks) {
  TempDir dir;
  const struct {
    const char *typed, *shown;
  } colours[] = {
  // A lone byte 9Bh, the terminal's CSI: on Windows no argument holds one (the command line is
  // UTF-16, and the ANSI page's 9Bh is a letter), so there the CSI comes as its character.
#ifndef _WIN32
      {"\x1b[2J\x9b", "?[2J?"},
#endif
      {"\x1b[2J\xc2\x9b", "?[2J??"},
  };
  // Replacement goes byte by byte: the escape byte becomes one mark, the two bytes C2 9B become
  // two, and the printable "[2J" between them stays.
  for (const auto& [typed, shown] : colours) {
    const RunResult colour = runMoxdb(dir, {"show", std::string("--color=") + typed});
    EXPECT_EQ(colour.status, 2);
    EXPECT_EQ(colour.output, std::string("moxdb show: --color: auto, always albo never, nie \"") +
                                 shown + "\" (opis: moxdb show --help)\n");
  }
  // Here the bytes are in the option's name instead of its value. The line break must be replaced
  // too, or the message would spread over two lines.
  const RunResult option = runMoxdb(dir, {"dump", "--x\x07\ny"});
  EXPECT_EQ(option.status, 2);
  EXPECT_EQ(option.output, "moxdb dump: nieznana opcja --x??y (opis: moxdb dump --help)\n");
}

}  // namespace
