/*
 * Rewrites one company code as a commodity name, quoting it whole where quotes are allowed and
 * substituting characters where they are not.
 */
#include "tools/moxdb/journal/commodity_name.h"

#include "database/quote_database.h"

namespace {

bool isUpper(char ch) {
  return ch >= 'A' && ch <= 'Z';
}
bool isAlphanumeric(char ch) {
  return isUpper(ch) || (ch >= '0' && ch <= '9');
}

}  // namespace

std::optional<std::string> ledgerCommodity(const std::string& code) {
  if (code.empty()) return std::nullopt;
  bool letters = true;
  for (char ch : code) {
    if (ch < ' ' || ch > '~' || ch == '"') return std::nullopt;
    if (!isUpper(ch) && !(ch >= 'a' && ch <= 'z')) letters = false;
  }
  return letters ? code : "\"" + code + "\"";
}

std::optional<std::string> beancountCommodity(const std::string& code) {
  std::string name;
  for (char ch : code) {
    ch = upperLetter(ch);
    const bool allowed = isAlphanumeric(ch) || ch == '\'' || ch == '.' || ch == '_' || ch == '-';
    name += allowed ? ch : '_';
  }
  while (!name.empty() && !isAlphanumeric(name.back())) name.pop_back();
  if (name.empty()) return std::nullopt;
  // Trimming came first, so a code of only dots or blanks is refused instead of becoming a bare X;
  // "11B" becomes "X11B" and "A" becomes "XA".
  if (!isUpper(name[0]) || name.size() < 2) name.insert(name.begin(), 'X');
  return name;  // at most 11 characters: a code holds ten
}
