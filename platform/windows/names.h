// The conversion of names to UTF-16 that every Windows file call makes, shared by the Windows
// files of platform/ alone.
#pragma once

#include <cstddef>

// The code page typed names are in; the ANSI page of the command line until the console sets it.
void setNameCodePage(unsigned codePage);
// `path` as UTF-16 in `out`; false when it stands for no name (bytes the page leaves undefined)
// or does not fit.
bool wideName(const char* path, wchar_t* out, size_t capacity);
