// The text reader on arbitrary bytes, under options taken from the first byte: lines come in
// rising order, every kept field lies inside its line where its columns say (exactly, on a line
// without quotes, where every separator parts two fields), and folding and numbers keep their
// promises.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/moxdb/readers/text_reader.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bits 0 and 1 pick the separator and the bits above them the other options; the text itself
  // starts at the second byte. A first byte of 0x45 reads with ',' and without quotes, in comment
  // mode 2, keeping at most three fields.
  const uint8_t choice = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr char SEPARATORS[] = {0, ',', ';', ' '};
  TextOptions options;
  options.separator = SEPARATORS[choice & 3];
  options.quotes = (choice & 4) == 0;
  // The shift is not masked, so bits 3 to 7 all count here: 0x45 >> 3 is 8, and 8 % 3 gives 2. The
  // remainder keeps the value within 0 to 2.
  options.comments = static_cast<TextComments>((choice >> 3) % 3);
  options.commentHoldsNoSeparator = (choice & 0x20) != 0;
  options.keptFields = (choice & 0x40) != 0 ? 3 : 64;
  const bool thousands = (choice & 0x80) != 0;

  TextReader reader(bytes, options);
  // Starting from 0 makes a line number below 1 fail too; gaps between numbers are allowed,
  // repeats are not.
  int last = 0;
  while (reader.next()) {
    if (reader.line() <= last) fail("lines do not rise");
    last = reader.line();
    const std::string_view line = reader.text();
    if (line.find('\n') != std::string_view::npos) fail("a line holds its end");
    if (reader.separator() == 0) fail("a line was read with no separator decided");
    if (reader.keptCount() > reader.fieldCount() || reader.keptCount() > options.keptFields)
      fail("more fields kept than counted or allowed");
    // A separator inside quotes may be part of a field, so counting characters settles the field
    // count just for lines without them: a;b;;c has three ';' and must give four fields. Lines
    // split at blanks are left out of that count.
    const bool plain = !options.quotes || line.find('"') == std::string_view::npos;
    if (plain && reader.openQuote() != 0) fail("a quote open on a line without one");
    if (plain && reader.separator() != ' ' &&
        reader.fieldCount() !=
            static_cast<size_t>(std::count(line.begin(), line.end(), reader.separator())) + 1)
      fail("a separator missed or counted twice");
    for (size_t i = 0; i < reader.keptCount(); ++i) {
      const TextField& field = reader.field(i);
      if (field.column < 1 || field.column > reader.endColumn()) fail("a column outside the line");
      if (!field.text.empty() &&
          (isTextBlank(field.text.front()) || isTextBlank(field.text.back())))
        fail("a field keeps its blanks");
      // Columns count from 1 and substr from 0. A column more than one past the line's end makes
      // substr throw, which stops the run as well.
      if (plain &&
          line.substr(static_cast<size_t>(field.textColumn - 1), field.text.size()) != field.text)
        fail("a field's text is not where its column says");
      int stray = 0;
      const std::string folded = reader.folded(field, &stray);
      if (folded.size() > field.text.size()) fail("folding made a name longer");
      if (reader.encoding() == TextEncoding::cp1250 && stray != 0)
        fail("a stray byte named in a CP1250 file");
      // A comma may be in the field only when the reader takes it as the decimal mark, and the
      // number given back must have none left.
      if (const auto number = reader.numberText(field.text, thousands)) {
        if (!reader.decimalComma() && field.text.find(',') != std::string_view::npos)
          fail("a comma taken where it is no decimal mark");
        if (number->find(',') != std::string_view::npos) fail("a decimal comma left in a number");
      }
    }
  }
  return 0;
}
