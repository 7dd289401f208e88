/*
 * Reads the map of names to codes, one line at a time, into NameMap. readNameMap stores each name
 * under its mapKey, so a lookup must pass its name through mapKey too.
 */
#include "tools/moxdb/readers/name_map.h"

#include "database/quote_database.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/readers/quote_files.h"
#include "tools/moxdb/readers/text_reader.h"

std::string mapKey(std::string_view name) {
  std::string key;
  for (char ch : codeOfName(name)) {
    // Drops leading blanks and all but the first of a run; one may remain at the end, which the
    // loop below removes.
    if (ch == ' ' && (key.empty() || key.back() == ' ')) continue;
    key += ch;
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// Stops at the first bad line. The map is not cleared first, and entries from earlier lines stay
// in it after a failure.
bool readNameMap(std::string_view bytes, const std::string& path, NameMap& map,
                 std::string& problem) {
  TextReader words(bytes, {.separator = ' ', .quotes = false, .comments = TextComments::rest});
  while (words.next()) {
    const size_t count = words.keptCount();
    // Were some words not kept, the last kept one would not be the code.
    if (count < 2 || count != words.fieldCount()) {
      problem = stringFormat("%s:%d: oczekiwano \"NAZWA KOD\" albo \"ISIN KOD\"", path.c_str(),
                             words.line());
      return false;
    }
    const std::string_view code = words.field(count - 1).text;
    if (code.size() > static_cast<size_t>(CODE_LENGTH)) {
      problem = stringFormat("%s:%d: kod \"%s\" ma wiecej niz %d znakow", path.c_str(),
                             words.line(), shownField(code).c_str(), CODE_LENGTH);
      return false;
    }
    const TextField first = words.field(0), last = words.field(count - 2);
    const std::string_view line = words.text();
    // Columns count from 1. In "FUND ABC XYZ" the name runs from 0 to 5 + 3 = 8: "FUND ABC".
    const size_t from = static_cast<size_t>(first.textColumn - 1);
    const size_t to = static_cast<size_t>(last.textColumn - 1) + last.text.size();
    const std::string key = mapKey(line.substr(from, to - from));
    // A repeated key is refused even with the same code, and names differing only in case or
    // blanks share a key.
    if (!map.codes.emplace(key, codeOfName(code)).second) {
      problem = stringFormat("%s:%d: nazwa %s podana drugi raz", path.c_str(), words.line(),
                             shownField(key).c_str());
      return false;
    }
  }
  return true;
}
