// The command line as Windows keeps it, in UTF-16, made UTF-8; the names then go back to
// UTF-16 unchanged for every file call.
#include "platform/command_line.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "platform/code_page.h"
#include "platform/windows/names.h"

namespace {

std::string utf8Of(const wchar_t* word) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, word, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, word, -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<size_t>(size) - 1);
  return text;
}

}  // namespace

std::vector<std::string> commandLineWords(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
  std::vector<std::string> result;
  for (int i = 1; i < count; ++i) result.push_back(utf8Of(words[i]));
  LocalFree(words);
  setNameCodePage(CODE_PAGE_UTF8);
  return result;
}
