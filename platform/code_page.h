// The console's code pages, as pure functions: what a typed name's bytes mean in UTF-16, which
// file names on Windows are made of, and which bytes show the program's "o-acute" (the DOS byte
// A2h of code page 852) on a console set to a page of its own.
#pragma once

#include <cstddef>
#include <string_view>

constexpr unsigned CODE_PAGE_UTF8 = 65001;

// The bytes that show "o-acute" in `codePage`: A2h itself on the DOS Latin pages, its letter on
// the others this knows, and a plain "o" where the page has no such letter.
std::string_view oAcuteIn(unsigned codePage);

enum class NameConversion { ok, unknownPage, notText, tooLong };

// `bytes` read in `codePage` as UTF-16 units into `out`, with a terminating zero; `unknownPage`
// for a page it has no table for (the system converts those), `notText` for bytes that stand for
// no character (a broken UTF-8 sequence, a byte the page leaves undefined, a NUL).
NameConversion utf16FromCodePage(std::string_view bytes, unsigned codePage, char16_t* out,
                                 size_t capacity);
