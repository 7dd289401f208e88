/*
 * Turns a command's declaration into the checks of its words, its usage errors and its help.
 * runCommand answers a request for help first; otherwise parseArguments sorts the words, checks
 * the number of operands, then the option values, then the operands' own forms, and only after
 * that does the handler run. The handler asks Arguments, which keeps the values as typed beside
 * the numbers and dates already read. Arguments points at its Command, which therefore has to
 * outlive it.
 */
#include "tools/moxdb/common/command_form.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "tools/moxdb/common/messages.h"

// from_chars skips no blanks and takes no plus sign, and reports an empty or overflowing text as
// an error. "12x" is refused because reading stops before the end. `value` is written only on
// success.
bool wholeNumber(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  int number = 0;
  auto [stop, error] = std::from_chars(text.data(), end, number);
  if (error != std::errc() || stop != end || number < low || number > high) return false;
  value = number;
  return true;
}

namespace {

// Cuts valueName at the bars: "auto|always|never" gives three words, and a name without a bar
// gives one. The order matters, since Arguments::choice returns a place in this list.
std::vector<std::string> choicesOf(const Option& option) {
  std::vector<std::string> words;
  std::string_view rest = option.valueName;
  for (size_t bar; (bar = rest.find('|')) != std::string_view::npos; rest.remove_prefix(bar + 1))
    words.emplace_back(rest.substr(0, bar));
  words.emplace_back(rest);
  return words;
}

// "csv, ledger albo beancount"
std::string choicesSaid(const Option& option) {
  const std::vector<std::string> words = choicesOf(option);
  std::string said;
  // The first word is tested before the last, so a single choice gets no separator.
  for (size_t i = 0; i < words.size(); ++i)
    said += (i == 0 ? "" : i + 1 == words.size() ? " albo " : ", ") + words[i];
  return said;
}

// The pointer leads into command.options and holds only while that vector is unchanged.
const Option* findOption(const Command& command, const std::string& name) {
  for (const Option& option : command.options)
    if (name == option.name) return &option;
  return nullptr;
}

// The operands of the form the words chose.
const Operands& operandsOf(const Command& command, const std::set<std::string>& flags) {
  // The null test must come first, as count would build a std::string from modeFlag.
  return command.modeFlag != nullptr && flags.count(command.modeFlag) > 0 ? command.modeOperands
                                                                          : command.operands;
}

struct Range {
  int low, high;
};
// Works on the complete set of given options, so the other option widens the range whether it was
// typed before or after the number.
Range rangeOf(const Option& option, const std::set<std::string>& given) {
  if (option.rangeWith != nullptr && given.count(option.rangeWith) > 0)
    return {option.lowWith, option.highWith};
  return {option.low, option.high};
}

// "--name VALUE" as the usage and the option list show it.
std::string optionShown(const Option& option) {
  // A flag returns early because flagOption leaves its valueName null, which must not be appended.
  if (option.kind == OptionKind::flag) return option.name;
  return std::string(option.name) + (option.attached ? "=" : " ") + option.valueName;
}

}  // namespace

namespace {

// The words as typed, sorted into options and operands.
struct TypedWords {
  std::vector<std::string> operands;
  std::set<std::string> flags;
  std::map<std::string, std::string> values;  // of the options that take one, as typed
  std::set<std::string> given;                // every option named, flags and valued alike
};

// Which words are options, which of those take a value and where it is; an option the command
// does not declare is refused here.
bool sortWords(const Command& command, const std::vector<std::string>& words, TypedWords& typed,
               std::string& problem) {
  bool optionsEnded = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" and an empty word are operands, as is everything after "--". Before that, an
    // operand such as "-5" would be looked up as an option.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      typed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const size_t equals = word.find('=');
    // Without '=' the position is npos and substr takes the whole word. Only the first '='
    // divides, so "--name=a=b" gives the value "a=b".
    const std::string name = word.substr(0, equals);
    const Option* option = findOption(command, name);
    if (option == nullptr) {
      problem = "nieznana opcja " + word;
      return false;
    }
    if (option->kind == OptionKind::flag) {
      if (equals != std::string::npos) {
        problem = "opcja " + name + " nie przyjmuje wartosci";
        return false;
      }
      typed.flags.insert(name);
    } else if (equals != std::string::npos) {
      // Assignment lets a repeated option replace its earlier value. "--name=" gives an empty
      // value, which still counts as given.
      typed.values[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      // Takes the next word whatever it looks like, even "--" or one with a leading '-', and moves
      // `i` past it so that it is not sorted again.
      typed.values[name] = words[++i];
    } else {
      problem = "opcja " + name + " wymaga wartosci";
      return false;
    }
    typed.given.insert(name);
  }
  return true;
}

// How many operands the form the flags chose takes, and what their forms must be.
bool operandsFit(const Operands& operands, const std::vector<std::string>& typed,
                 std::string& problem) {
  // A declaration with `least` above 0 must also set `missing`, because it is copied into a
  // std::string here. The casts suit MANY, which is a positive int.
  if (typed.size() < static_cast<size_t>(operands.least)) {
    problem = operands.missing;
    return false;
  }
  if (typed.size() > static_cast<size_t>(operands.most)) {
    problem = operands.tooMany;
    return false;
  }
  return true;
}

// A value given to an option, against the option's kind; a number and a date come back read.
struct ReadValue {
  std::optional<int> number;
  std::optional<Date> date;
};
// Sets at most one member of `read`, and only for a number or a date; the other kinds are kept
// just as typed.
bool valueFits(const Option& option, const std::string& value, const std::set<std::string>& given,
               ReadValue& read, std::string& problem) {
  const std::string said = stringFormat(", nie \"%s\"", value.c_str());
  switch (option.kind) {
    case OptionKind::flag:
    case OptionKind::text:
      return true;
    case OptionKind::file:
      if (value.empty()) problem = std::string(option.name) + ": brak nazwy pliku";
      return !value.empty();
    case OptionKind::number: {
      const Range range = rangeOf(option, given);
      int number = 0;
      // The message below names the range in force, so with rangeWith given it shows the wider or
      // narrower limits that were really applied.
      if (wholeNumber(value, range.low, range.high, number)) {
        read.number = number;
        return true;
      }
      problem = stringFormat("%s: liczba od %d do %d", option.name, range.low, range.high) + said;
      return false;
    }
    case OptionKind::choice: {
      const std::vector<std::string> choices = choicesOf(option);
      // The match is exact, letter case included.
      if (std::find(choices.begin(), choices.end(), value) != choices.end()) return true;
      problem = std::string(option.name) + ": " + choicesSaid(option) + said;
      return false;
    }
    case OptionKind::date:
      read.date = isoDate(value);
      if (!read.date) problem = std::string(option.name) + ": data RRRR-MM-DD" + said;
      return read.date.has_value();
  }
  return false;
}

}  // namespace

bool parseArguments(const Command& command, const std::vector<std::string>& words,
                    Arguments& arguments, std::string& problem) {
  // Starts from an empty object so that nothing stays from an earlier parse. After a false return
  // it may be partly filled and is not to be used.
  arguments = Arguments();
  arguments.command_ = &command;
  TypedWords typed;
  if (!sortWords(command, words, typed, problem)) return false;
  // Only possible once the words are sorted, since a flag among them may choose the other
  // operands.
  const Operands& operands = operandsOf(command, typed.flags);
  if (!operandsFit(operands, typed.operands, problem)) return false;
  // Goes through the declaration and not the typed words, which is how a missing required option
  // is noticed; errors thus come in declared order. Flags are not in typed.values and pass by. Of
  // a repeated option only the last value is checked.
  for (const Option& option : command.options) {
    auto found = typed.values.find(option.name);
    if (found == typed.values.end()) {
      if (option.required) {
        problem = std::string("brak ") + optionShown(option);
        return false;
      }
      continue;
    }
    ReadValue read;
    if (!valueFits(option, found->second, typed.given, read, problem)) return false;
    if (read.number) arguments.numbers_[option.name] = *read.number;
    if (read.date) arguments.dates_[option.name] = *read.date;
  }
  // Runs after the count check, so `fit` may index up to `least` operands, and before the moves
  // below, which empty `typed`.
  if (operands.fit != nullptr && !operands.fit(typed.operands, problem)) return false;
  arguments.positional = std::move(typed.operands);
  arguments.flags_ = std::move(typed.flags);
  arguments.texts_ = std::move(typed.values);
  return true;
}

// The gate for the typed accessors: the kind must match, except that text may be asked of any
// option that takes a value. A flag can only be asked about through has or declares.
const Option& Arguments::declared(const std::string& name, OptionKind kind) const {
  const Option* option = command_ == nullptr ? nullptr : findOption(*command_, name);
  // Any value can be had as it was typed.
  const bool fits =
      option != nullptr &&
      (option->kind == kind || (kind == OptionKind::text && option->kind != OptionKind::flag));
  if (!fits) throw std::logic_error("moxdb: option " + name + " is not declared so");
  return *option;
}

// Tells only what was typed; an option resting on its fallback gives false.
bool Arguments::has(const std::string& name) const {
  if (command_ == nullptr || findOption(*command_, name) == nullptr)
    throw std::logic_error("moxdb: option " + name + " is not declared");
  return flags_.count(name) > 0 || texts_.count(name) > 0;
}

// Does not throw for an unknown name, so code shared by several commands can ask this before
// calling has.
bool Arguments::declares(const std::string& name) const {
  return command_ != nullptr && findOption(*command_, name) != nullptr;
}

// A number's fallback lives in numberFallback, which is not consulted here: a numberOption that
// was not given reads as "".
std::string Arguments::text(const std::string& name) const {
  const Option& option = declared(name, OptionKind::text);
  auto found = texts_.find(name);
  if (found != texts_.end()) return found->second;
  return option.fallback == nullptr ? "" : option.fallback;
}

// A typed number was checked against its range in parseArguments; the fallback is returned as
// declared, without that check.
int Arguments::number(const std::string& name) const {
  const Option& option = declared(name, OptionKind::number);
  auto found = numbers_.find(name);
  if (found != numbers_.end()) return found->second;
  if (!option.numberFallback) throw std::logic_error("moxdb: option " + name + " has no fallback");
  return *option.numberFallback;
}

// With "auto|always|never" the word "never" gives 2. A typed word is known to be among the
// choices, but a fallback is not checked, so the declaration must use one of its own words.
int Arguments::choice(const std::string& name) const {
  const Option& option = declared(name, OptionKind::choice);
  auto found = texts_.find(name);
  const char* word = found != texts_.end() ? found->second.c_str() : option.fallback;
  if (word == nullptr) throw std::logic_error("moxdb: option " + name + " has no fallback");
  const std::vector<std::string> choices = choicesOf(option);
  return static_cast<int>(std::find(choices.begin(), choices.end(), word) - choices.begin());
}

std::optional<Date> Arguments::date(const std::string& name) const {
  // Called only for its check of the name and kind; a date has no fallback, and one not given is
  // nullopt.
  declared(name, OptionKind::date);
  auto found = dates_.find(name);
  if (found == dates_.end()) return std::nullopt;
  return found->second;
}

// The fallback stands in for the first operand only and comes from the form the flags chose.
// Reaching it dereferences command_, so the object must have been through parseArguments.
std::string Arguments::operand(size_t index) const {
  if (index < positional.size()) return positional[index];
  const Operands& operands = operandsOf(*command_, flags_);
  if (index == 0 && operands.fallback != nullptr) return operands.fallback;
  throw std::logic_error("moxdb: no operand " + std::to_string(index));
}

namespace {

// Usage lines are wrapped at this width, with the words below the first option.
constexpr size_t HELP_WIDTH = 92;

// `lead` and the items, wrapped with the later lines' items below the first one.
std::string usageLines(const std::string& lead, const std::vector<std::string>& items) {
  // One more than the lead, for the blank put before each item: a lead of 19 characters gives an
  // indent of 20, where the first item starts.
  const std::string indent(lead.size() + 1, ' ');
  std::string text;
  std::string line = lead;
  for (const std::string& item : items) {
    // An empty item is a command without operands to show, and would leave a stray blank.
    if (item.empty()) continue;
    // The first test is false while the line holds only the lead, so an item too long for the
    // width is written over it instead of leaving the lead alone on a line.
    if (line.size() > indent.size() && line.size() + 1 + item.size() > HELP_WIDTH) {
      text += line + "\n";
      line = indent + item;
    } else {
      line += " " + item;
    }
  }
  return text + line + "\n";
}

// Builds the note from the values the parser itself uses, for example "(od 1 do 500, domyslnie
// 20)", so the help follows a changed declaration.
std::string optionHelp(const Option& option) {
  std::string help = option.help;
  std::string notes;
  if (option.kind == OptionKind::number) {
    notes = stringFormat("od %d do %d", option.low, option.high);
    if (option.rangeWith != nullptr)
      notes +=
          stringFormat(", z %s od %d do %d", option.rangeWith, option.lowWith, option.highWith);
    if (option.numberFallback) notes += stringFormat(", domyslnie %d", *option.numberFallback);
  } else if (option.fallback != nullptr) {
    notes = std::string("domyslnie ") + option.fallback;
  }
  return notes.empty() ? help : help + " (" + notes + ")";
}

}  // namespace

std::string helpText(const Command& command) {
  std::vector<std::string> items;
  for (const Option& option : command.options) {
    // The mode flag has a usage line of its own below, but it still appears in the list of
    // options.
    if (command.modeFlag != nullptr && std::string(option.name) == command.modeFlag) continue;
    const std::string shown = optionShown(option);
    items.push_back(option.required ? shown : "[" + shown + "]");
  }
  items.push_back(command.operands.shown);
  const std::string name = std::string("moxdb ") + command.name;
  std::string text = usageLines("Uzycie: " + name, items);
  if (command.modeFlag != nullptr)
    text += usageLines("       " + name, {"[OPCJE]", command.modeFlag, command.modeOperands.shown});
  // Only an empty description is left out; the pointer itself must not be null.
  if (command.description[0] != '\0') text += std::string("\n") + command.description;
  if (!command.options.empty()) {
    size_t width = 0;
    for (const Option& option : command.options)
      width = std::max(width, optionShown(option).size());
    text += "\nOpcje:\n";
    for (const Option& option : command.options) {
      std::string shown = optionShown(option);
      // Pads to the longest option so that the help texts line up; nothing is cut, as `width` is
      // the maximum over the same strings.
      shown.resize(width, ' ');
      text += "  " + shown + "  " + optionHelp(option) + "\n";
    }
  }
  return text;
}

int runCommand(const Command& command, const std::vector<std::string>& words) {
  // Help is sought before parsing, so it is given even when other words are wrong or a required
  // option is missing. After "--" the word is an ordinary operand.
  for (const std::string& word : words) {
    if (word == "--") break;
    if (word == "--help" || word == "-h") {
      std::fputs(helpText(command).c_str(), stdout);
      return STATUS_OK;
    }
  }
  Arguments arguments;
  std::string problem;
  if (!parseArguments(command, words, arguments, problem)) return usageError(command.name, problem);
  return command.run(arguments);
}
