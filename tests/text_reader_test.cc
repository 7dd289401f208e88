// The text reader that every outside file goes through: lines and fields as each kind of file
// writes them, the encoding a file is read in, names compared without case or Polish letters,
// and numbers with a decimal comma or thousands blanks.
#include "tools/moxdb/readers/text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each line read as "LINE: COLUMN=field|COLUMN=field", "(+N)" for fields counted, not kept,
// and "open@C" for a quote left open.
std::vector<std::string> lines(const std::string& bytes, const TextOptions& options) {
  std::vector<std::string> all;
  TextReader reader(bytes, options);
  while (reader.next()) {
    std::string line = std::to_string(reader.line()) + ":";
    for (size_t i = 0; i < reader.keptCount(); ++i)
      line += (i ? "|" : " ") + std::to_string(reader.field(i).column) + "=" +
              std::string(reader.field(i).text);
    if (reader.fieldCount() > reader.keptCount())
      line += " (+" + std::to_string(reader.fieldCount() - reader.keptCount()) + ")";
    if (reader.openQuote()) line += " open@" + std::to_string(reader.openQuote());
    all.push_back(line);
  }
  return all;
}

TEST(TextReader, LinesAndFieldsAsEachKindOfFileWritesThem) {
  const TextOptions guessed;
  const TextOptions journal = {.comments = TextComments::wholeLine,
                               .commentHoldsNoSeparator = true};
  const TextOptions words = {.separator = ' ', .quotes = false, .comments = TextComments::rest};
  struct Case {
    const char* name;
    std::string bytes;
    TextOptions options;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"LF, CR LF, blank lines, a last line without its end",
       "a,b\r\n\n  \t\r\nc, d \nx",
       guessed,
       {"1: 1=a|3=b", "4: 1=c|3=d", "5: 1=x"}},
      {"a byte-order mark is no part of the first field; ';' in the first line decides",
       "\xEF\xBB\xBF"
       "Data;Kurs\n1,5;2\n",
       guessed,
       {"1: 1=Data|6=Kurs", "2: 1=1,5|5=2"}},
      {"quoted fields: the separator and a doubled quote inside, text after the closing quote",
       "\"a,b\",\" x \"\"y\"\" \",  \"q\"r,\"\"\n",
       guessed,
       {"1: 1=a,b|7=x \"y\"|19=qr|26="}},
      {"a quote inside a field is a character; one left open is named",
       "ab\"c,\"open\n",
       guessed,
       {"1: 1=ab\"c|6=open open@6"}},
      {"a line of one empty quoted field holds nothing and decides no separator",
       "\"\"\n\"\"\na;b\n",
       guessed,
       {"3: 1=a|3=b"}},
      {"comments: before the first line read any '#' line; after it only those without the "
       "separator",
       "# moje, transakcje\nData;Kod\n#ARG!;PKO\n  # uwaga, bez srednika\n",
       journal,
       {"2: 1=Data|6=Kod", "3: 1=#ARG!|7=PKO"}},
      {"words between runs of blanks, a comment to the line's end",
       "pko  PKOBP\t# bank\r\n# nothing\n\n cdr CDPROJEKT\n",
       words,
       {"1: 1=pko|6=PKOBP", "4: 2=cdr|6=CDPROJEKT"}},
      {"fields past the kept ones are counted",
       "a,b,c,d,e\n",
       {.keptFields = 2},
       {"1: 1=a|3=b (+3)"}},
      {"a declared separator is not guessed", "a;b,c\n", {.separator = ','}, {"1: 1=a;b|5=c"}},
      {"lines longer than eight bytes: a separator in the last ones, and one the last eight "
       "bytes share with the eight before them",
       "abcdefgh,ij,k\n1234567,9012345,7\n",
       guessed,
       {"1: 1=abcdefgh|10=ij|13=k", "2: 1=1234567|9=9012345|17=7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines(c.bytes, c.options), c.lines);
  }
}

TEST(TextReader, NamesFoldTheirCaseAndPolishLettersInTheFilesEncoding) {
  struct Case {
    const char* name;
    std::string bytes;  // the name is the first field of the last line
    TextEncoding encoding;
    std::string folded;
    int stray;  // the column of a byte that is not UTF-8 text, 0 for none
  };
  const Case cases[] = {
      {"UTF-8", "Najwy\xC5\xBCszy\n", TextEncoding::utf8, "najwyzszy", 0},
      {"upper-case UTF-8", "NAJWY\xC5\xBBSZY\n", TextEncoding::utf8, "najwyzszy", 0},
      {"CP1250", "Najwy\xBFszy\n", TextEncoding::cp1250, "najwyzszy", 0},
      {"upper-case CP1250",
       "ZAMKNI\xCA"
       "CIE\n",
       TextEncoding::cp1250, "zamkniecie", 0},
      {"every Polish letter in UTF-8",
       "\xC4\x84\xC4\x86\xC4\x98\xC5\x81\xC5\x83\xC3\x93\xC5\x9A\xC5\xB9\xC5\xBB"
       "\xC4\x85\xC4\x87\xC4\x99\xC5\x82\xC5\x84\xC3\xB3\xC5\x9B\xC5\xBA\xC5\xBC\n",
       TextEncoding::utf8, "acelnoszzacelnoszz", 0},
      {"every Polish letter in CP1250",
       "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\n",
       TextEncoding::cp1250, "acelnoszzacelnoszz", 0},
      // One stray byte in a remark leaves the file UTF-8; in a name it is named where it stands.
      {"a stray byte elsewhere leaves a UTF-8 file UTF-8", "uwaga \xBF\nsprzeda\xC5\xBC,x\n",
       TextEncoding::utf8, "sprzedaz", 0},
      {"a stray byte in the name itself", "x,x\xC5\xBC\n  sprzeda\xBF,x\n", TextEncoding::utf8,
       "sprzeda\xBF", 10},
      {"a byte-order mark says UTF-8 whatever follows", "\xEF\xBB\xBFsprzeda\xBF\n",
       TextEncoding::utf8, "sprzeda\xBF", 8},
      // CP1250 capitals can pair into a valid UTF-8 character; the rest of the file outvotes it.
      {"CP1250 with one pair that is also UTF-8",
       "W\xD3\xA3 \xB3\xF3\xBF\xBF"
       "ko\n",
       TextEncoding::cp1250, "wol lozzko", 0},
      {"other letters stay, so that they match nothing", "Cen\xC3\xA9\n", TextEncoding::utf8,
       "cen\xC3\xA9", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextReader reader(c.bytes, {.separator = ','});
    TextField last;
    while (reader.next()) last = reader.field(0);
    EXPECT_EQ(reader.encoding(), c.encoding);
    int stray = -1;
    EXPECT_EQ(reader.folded(last, &stray), c.folded);
    EXPECT_EQ(stray, c.stray);
  }
}

TEST(TextReader, NumbersWithADecimalCommaAndThousandsWhereAllowed) {
  struct Case {
    std::string bytes;  // a header line decides the separator and the encoding
    std::string field;
    bool thousands;
    const char* plain;  // nullptr when refused
  };
  const Case cases[] = {
      {"a;b\n", "41,50", false, "41.50"},
      {"a,b\n", "41,50", false, nullptr},
      {"a,b\n", "41.50", false, "41.50"},
      {"a;b\n", "1 234,5", false, "1 234.5"},  // blanks are the parser's to refuse
      {"a;b\n", "1 234 567,25", true, "1234567.25"},
      {"a;b \xC5\xBC\n",
       "12\xC2\xA0"
       "345",
       true, "12345"},
      {"a;b \xBF\n",
       "-12\xA0"
       "345,5",
       true, "-12345.5"},
      {"a;b\n", "12 34", true, nullptr},
      {"a;b\n", "1234 567", true, nullptr},
      {"a;b\n", "1 2345", true, nullptr},
      {"a;b\n", "1 234,567 8", true, nullptr},
      {"a;b\n", "1 ", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TextReader reader(c.bytes, {});
    ASSERT_TRUE(reader.next());
    const std::optional<std::string_view> plain = reader.numberText(c.field, c.thousands);
    if (c.plain == nullptr)
      EXPECT_FALSE(plain) << *plain;
    else
      EXPECT_EQ(plain.value_or("(refused)"), c.plain);
  }
}

}  // namespace
