// The declared form of a moxdb command and the one parser of its words: from the declaration
// come every usage error and every --help.
#pragma once

#include <climits>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/moxdb/common/session_date.h"

// The whole of `text` as a number from `low` to `high`.
bool wholeNumber(const std::string& text, int low, int high, int& value);

// A command states its form, and from that one declaration come its words' checks, every usage
// error and its --help; its handler receives values that are already checked.
enum class OptionKind { flag, text, file, number, choice, date };

struct Option {
  const char* name;  // "--sessions"
  OptionKind kind;
  const char* valueName;  // after the name in the help: "N", "PLIK"; a choice's words "a|b|c"
  const char* help;       // its line in the command's --help
  const char* fallback = nullptr;  // text, file or choice: the value when not given
  int low = 0, high = 0;           // a number's range
  std::optional<int> numberFallback = std::nullopt;
  const char* rangeWith = nullptr;  // with this option given, a number's range is the next two
  int lowWith = 0, highWith = 0;
  bool required = false;
  bool attached = false;  // shown as --name=VALUE (both forms are read)

  constexpr Option whenGiven(const char* other, int lowest, int highest) const {
    Option wider = *this;
    wider.rangeWith = other;
    wider.lowWith = lowest;
    wider.highWith = highest;
    return wider;
  }
  constexpr Option mandatory() const {
    Option needed = *this;
    needed.required = true;
    return needed;
  }
  constexpr Option shownAttached() const {
    Option shown = *this;
    shown.attached = true;
    return shown;
  }
};

constexpr Option flagOption(const char* name, const char* help) {
  return {name, OptionKind::flag, nullptr, help};
}
// Any text, the empty one too.
constexpr Option textOption(const char* name, const char* valueName, const char* help) {
  return {name, OptionKind::text, valueName, help};
}
// A file's name: never empty.
constexpr Option fileOption(const char* name, const char* valueName, const char* help,
                            const char* fallback = nullptr) {
  return {name, OptionKind::file, valueName, help, fallback};
}
constexpr Option numberOption(const char* name, const char* valueName, const char* help, int low,
                              int high, std::optional<int> fallback = std::nullopt) {
  return {name, OptionKind::number, valueName, help, nullptr, low, high, fallback};
}
// One of the words of `choices` ("auto|always|never"); Arguments::choice gives its place there.
constexpr Option choiceOption(const char* name, const char* choices, const char* help,
                              const char* fallback = nullptr) {
  return {name, OptionKind::choice, choices, help, fallback};
}
// RRRR-MM-DD, a real day.
constexpr Option dateOption(const char* name, const char* help) {
  return {name, OptionKind::date, "RRRR-MM-DD", help};
}

constexpr int MANY = INT_MAX;

// The words that are not options: how many, and what is said when they do not fit.
struct Operands {
  const char* shown = "";  // in the usage line: "[PLIK]", "TEKST PLIK", "KOD..."
  int least = 0;
  int most = 0;
  const char* missing = nullptr;   // said when fewer than `least` are given
  const char* fallback = nullptr;  // the first operand when none is given
  const char* tooMany = "za duzo argumentow";
  // The forms of the operands, once their count fits: false with `problem` set (in Polish).
  bool (*fit)(const std::vector<std::string>& operands, std::string& problem) = nullptr;
};

class Arguments;

struct Command {
  const char* name;
  const char* summary;      // one line for `moxdb --help`
  const char* description;  // `moxdb NAME --help` between the usage and the options
  std::vector<Option> options;
  Operands operands;
  int (*run)(const Arguments& arguments);
  // A flag that gives the command a second form, with operands of its own.
  const char* modeFlag = nullptr;
  Operands modeOperands = {};
};

// A command's words, checked against its declaration. Asking for an option the command does not
// declare, or a value of the wrong kind, is a fault of this program, not of its user, and throws
// std::logic_error.
class Arguments {
 public:
  std::vector<std::string> positional;

  // Given on the command line.
  bool has(const std::string& name) const;
  // Among the command's declared options.
  bool declares(const std::string& name) const;
  // A value as it was typed, else its fallback, else "".
  std::string text(const std::string& name) const;
  int number(const std::string& name) const;  // the value, else its fallback
  int choice(const std::string& name) const;  // the place of the word among the choices
  std::optional<Date> date(const std::string& name) const;
  // The operand at `index`, or the declared fallback of the first.
  std::string operand(size_t index) const;

 private:
  friend bool parseArguments(const Command&, const std::vector<std::string>&, Arguments&,
                             std::string&);
  const Option& declared(const std::string& name, OptionKind kind) const;

  const Command* command_ = nullptr;
  std::map<std::string, std::string> texts_;
  std::set<std::string> flags_;
  std::map<std::string, int> numbers_;
  std::map<std::string, Date> dates_;
};

// False with `problem` set (in Polish) when the words do not fit the declaration. `--name VALUE`
// and `--name=VALUE` both give a value, the last one given counts; "--" ends the options, and a
// word of "-" or without a leading '-' is an operand.
bool parseArguments(const Command& command, const std::vector<std::string>& words,
                    Arguments& arguments, std::string& problem);
// `moxdb NAME --help`: the usage, the description and the declared options.
std::string helpText(const Command& command);
// The command on its words (after its name): its help when they ask for it, a usage error, or
// its handler.
int runCommand(const Command& command, const std::vector<std::string>& words);
