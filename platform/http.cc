// What both systems' HTTP halves share: which URLs may be asked at all.
#include "platform/http.h"

namespace {

bool sameLetters(const std::string& text, const char* lower) {
  size_t i = 0;
  for (; lower[i] != '\0'; ++i) {
    if (i == text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return i == text.size();
}

}  // namespace

bool httpTargetAllowed(const std::string& scheme, const std::string& host, bool allowLoopbackHttp) {
  if (sameLetters(scheme, "https")) return !host.empty();
  // Only the literal loopback names: anything a resolver answers for could lead elsewhere.
  return allowLoopbackHttp && sameLetters(scheme, "http") &&
         (host == "127.0.0.1" || sameLetters(host, "localhost"));
}
