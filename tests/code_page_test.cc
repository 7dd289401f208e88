// The console's code pages: the bytes that show the DOS letter, and typed names read as UTF-16.
#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <string>

TEST(CodePage, TheDosLetterIsWrittenAsEachPageSpellsIt) {
  const struct {
    unsigned page;
    std::string bytes;
  } cases[] = {
      {852, "\xA2"},  // the Polish DOS page: the byte as the program has it
      {437, "\xA2"},  // the other DOS Latin pages put it in the same place
      {850, "\xA2"},
      {1250, "\xF3"},       // Windows Central European
      {1252, "\xF3"},       // Windows Western
      {28592, "\xF3"},      // ISO 8859-2
      {65001, "\xC3\xB3"},  // UTF-8
      {866, "o"},           // Cyrillic DOS has no such letter
      {0, "o"},
  };
  for (const auto& [page, bytes] : cases) EXPECT_EQ(std::string(oAcuteIn(page)), bytes) << page;
}

TEST(CodePage, TypedNamesBecomeUtf16) {
  const struct {
    std::string typed;
    unsigned page;
    NameConversion result;
    std::u16string name;
  } cases[] = {
      {"MOX.DAT", 852, NameConversion::ok, u"MOX.DAT"},
      {"MOX.DAT", 866, NameConversion::ok, u"MOX.DAT"},  // ASCII in any page
      {"\xA2\xA5\x86\xA9\x88\xE4\x98\xAB\xBE", 852, NameConversion::ok, u"óąćęłńśźż"},
      {"\xE3\xA4\x8F\xA8\x9D\xE3\x97\x8D\xBD", 852, NameConversion::ok, u"ŃĄĆĘŁŃŚŹŻ"},
      {"\xF3\xB9\xE6\xEA\xB3\xF1\x9C\x9F\xBF", 1250, NameConversion::ok, u"óąćęłńśźż"},
      {"\xD3\xA5\xC6\xCA\xA3\xD1\x8C\x8F\xAF", 1250, NameConversion::ok, u"ÓĄĆĘŁŃŚŹŻ"},
      {"gie\xC5\x82"
       "da/KURSY.TXT",
       65001, NameConversion::ok, u"giełda/KURSY.TXT"},
      {"\xF0\x9F\x93\x88.txt", 65001, NameConversion::ok, u"\U0001F4C8.txt"},  // a surrogate pair
      {"\x81", 1250, NameConversion::notText, u""},           // a byte the page leaves undefined
      {"\xC5", 65001, NameConversion::notText, u""},          // a sequence cut short
      {"\xC0\xAF", 65001, NameConversion::notText, u""},      // an overlong slash
      {"\xED\xA0\x80", 65001, NameConversion::notText, u""},  // an encoded surrogate
      {"\xA2", 866, NameConversion::unknownPage, u""},        // left to the system
  };
  for (const auto& [typed, page, result, name] : cases) {
    char16_t out[64];
    EXPECT_EQ(utf16FromCodePage(typed, page, out, 64), result) << typed << " in " << page;
    if (result == NameConversion::ok) {
      EXPECT_EQ(std::u16string(out), name) << typed;
    }
  }
}

TEST(CodePage, ANameThatDoesNotFitIsRefusedNotCut) {
  char16_t out[8];
  EXPECT_EQ(utf16FromCodePage("1234567", 852, out, 8), NameConversion::ok);
  EXPECT_EQ(utf16FromCodePage("12345678", 852, out, 8), NameConversion::tooLong);
  EXPECT_EQ(utf16FromCodePage("123456\xF0\x9F\x93\x88", 65001, out, 8), NameConversion::tooLong);
}
