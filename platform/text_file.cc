#include "platform/text_file.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/descriptor.h"
#include "platform/files.h"
#include "platform/text_format.h"

namespace {

void flushOutput(TextOutput& out) {
  if (!out.failed && !writeAll(out.fd, out.buffer, out.length)) out.failed = true;
  out.length = 0;
}

void putOutput(TextOutput& out, char byte) {
  if (out.length == sizeof out.buffer) flushOutput(out);
  out.buffer[out.length++] = byte;
}

}  // namespace

bool openTextOutput(TextOutput& out, const char* path) {
  int fd = openRegularOutput(path, 0666);
  if (fd < 0) return false;
  out.fd = fd;
  out.failed = false;
  out.length = 0;
  return true;
}

void textPrint(TextOutput& out, const char* format, ...) {
  // One field at a time is printed; the widest, a float's "%.1f", takes under 50 characters.
  static char text[1024];
  va_list arguments;
  va_start(arguments, format);
  int length = formatText(text, sizeof text, format, arguments);
  va_end(arguments);
  if (length < 0 || static_cast<size_t>(length) >= sizeof text) {
    out.failed = true;  // never leave a cut field in the table
    return;
  }
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\n') putOutput(out, '\r');
    putOutput(out, text[i]);
  }
}

void textPrintFixed(TextOutput& out, const char* prefix, double value, int precision) {
  for (; *prefix != '\0'; ++prefix) {
    if (*prefix == '\n') putOutput(out, '\r');
    putOutput(out, *prefix);
  }
  // Room for any float's digits; a double beyond that range marks the output failed, as a cut
  // field would.
  char text[64];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
  if (error != std::errc()) {
    out.failed = true;
    return;
  }
  for (const char* ch = text; ch < end; ++ch) putOutput(out, *ch);
}

bool closeTextOutput(TextOutput& out) {
  flushOutput(out);
  // A full disk can surface only when the data reaches it, after every write succeeded.
  if (!out.failed && !syncDescriptor(out.fd)) out.failed = true;
  if (!closeDescriptor(out.fd)) out.failed = true;
  out.fd = -1;
  return !out.failed;
}
