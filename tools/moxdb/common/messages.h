// How every moxdb command ends and speaks: its exit statuses and its messages on standard error.
#pragma once

#include <string>

constexpr int STATUS_OK = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_USAGE = 2;

// printf into a string.
std::string stringFormat(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// A count with its noun in the form Polish gives it: "1 spolka", "3 spolki", "12 spolek",
// "22 sesje"; 12 to 14 take the many form. The words are the caller's, ASCII or Polish letters.
std::string counted(long long n, const char* one, const char* few, const char* many);

// "moxdb: MESSAGE" on standard error, control bytes and broken UTF-8 shown as '?'; returns
// STATUS_FAILED.
int fail(const std::string& message);
// One line on standard error naming the problem and where the usage is; returns STATUS_USAGE.
int usageError(const char* command, const std::string& problem);
