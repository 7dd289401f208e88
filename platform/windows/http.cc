// GET through WinHTTP, the system's own HTTP library: its certificate store, its automatic proxy.
// Redirects are followed here, not by WinHTTP, so that each URL passes the same check as on
// POSIX, and the body is counted as it is read.
#include "platform/http.h"

#include <shlwapi.h>
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cwchar>

namespace {

// Owns one WinHTTP handle and closes it when the scope ends, so every early return in askOnce
// releases what was opened before it. A null handle stands for a failed open: it tests false and
// is not closed.
class Handle {
 public:
  explicit Handle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~Handle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  // A copy would close the same handle a second time.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// The first call only measures, the second fills. The length is passed explicitly, so no
// terminator is counted in the result. Empty text measures as 0 and gives an empty string.
std::wstring wide(const std::string& text) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Takes a length because the pieces crack passes in point into the middle of the URL and do not
// end in a null.
std::string narrow(const wchar_t* text, size_t length) {
  int size =
      WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// Starts from a fresh response, so a body that was partly read before the failure is dropped and
// never reaches the caller.
HttpResponse failed(HttpFailure failure, std::string message) {
  HttpResponse response;
  response.failure = failure;
  response.message = std::move(message);
  return response;
}

// Must be called straight after the failing call, since a later Windows call may replace the code.
// In "return lastError(...)" the code is read before the Handle destructors run, so closing the
// handles cannot disturb it. Codes not listed below count as network failures.
HttpResponse lastError(const char* step) {
  DWORD code = GetLastError();
  HttpFailure failure = HttpFailure::network;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // what Wine gives for the same
      failure = HttpFailure::timeout;
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      failure = HttpFailure::tls;
      break;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
      failure = HttpFailure::schemeRefused;
      break;
    default:
      break;
  }
  return failed(failure, std::string(step) + " failed, WinHTTP error " + std::to_string(code));
}

// A header's text, empty when the answer has none.
std::wstring header(HINTERNET request, DWORD which) {
  // Sizes here are in bytes, not characters. For "text/html" the first call reports 20 bytes, the
  // terminator included; the buffer gets 20 / 2 + 1 = 11 characters; the second call reports 18
  // bytes without the terminator, and the value is cut to 9 characters.
  DWORD size = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  // The measuring call is expected to fail for want of a buffer. Another error, such as a header
  // that is not there, gives the empty string.
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::wstring();
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::wstring();
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Retry-After as seconds from now: a count of seconds, or an HTTP date; -1 for neither, and for
// none to wait, as libcurl gives it on POSIX.
long retryAfterSeconds(const std::wstring& value) {
  if (value.empty()) return -1;
  if (value.find_first_not_of(L"0123456789") == std::wstring::npos) {
    // long has 32 bits on Windows: nine digits always fit, ten may not, so longer counts are
    // capped at 999999999. A count of 0 becomes -1, the value for no wait.
    long seconds = value.size() > 9 ? 999999999L : std::wcstol(value.c_str(), nullptr, 10);
    return seconds == 0 ? -1 : seconds;
  }
  SYSTEMTIME when;
  if (!WinHttpTimeToSystemTime(value.c_str(), &when)) return -1;
  FILETIME then, now;
  if (!SystemTimeToFileTime(&when, &then)) return -1;
  GetSystemTimeAsFileTime(&now);
  // Joins the two halves of a FILETIME into one count of 100-nanosecond ticks, 10,000,000 to the
  // second, so that two times can be subtracted.
  auto ticks = [](const FILETIME& t) {
    return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                  t.dwLowDateTime);
  };
  // Division drops the fraction: a date 2.5 seconds ahead gives 2. One already past, or less than
  // a second ahead, gives -1.
  long long seconds = (ticks(then) - ticks(now)) / 10000000;
  return seconds <= 0 ? -1 : static_cast<long>(seconds);
}

// A URL taken apart for one request. The host is held twice: wide for WinHTTP, and as UTF-8 for
// httpTargetAllowed and the messages.
struct Target {
  std::wstring host;
  std::wstring path;  // with its query
  INTERNET_PORT port = 0;
  bool secure = false;
  std::string scheme;
  std::string hostName;
};

bool crack(const std::wstring& url, Target& target) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // A length of -1 with a null pointer asks WinHttpCrackUrl for pointers into the URL itself
  // instead of copies. They hold only while the URL is unchanged, so all parts are copied into the
  // target before returning.
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
      static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  target.scheme = narrow(parts.lpszScheme, parts.dwSchemeLength);
  target.hostName = narrow(parts.lpszHostName, parts.dwHostNameLength);
  target.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) target.path = L"/";
  target.port = parts.nPort;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  return true;
}

using Clock = std::chrono::steady_clock;

// No proxy can reach this machine's loopback; elsewhere the system's automatic proxy, or its
// configured one where the system has no automatic proxy to offer.
HINTERNET openSession(const std::wstring& agent, bool loopback) {
  if (loopback) {
    return WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
  }
  HINTERNET session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  // If the second attempt fails too, the null goes back to askOnce, and the error it reports is
  // that of the second attempt.
  if (session != nullptr) return session;
  return WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                     WINHTTP_NO_PROXY_BYPASS, 0);
}

// One request to `target` without following a redirect; `next` receives the Location resolved
// against `url` when the answer is a redirect.
HttpResponse askOnce(const HttpRequest& request, const std::wstring& url, const Target& target,
                     Clock::time_point deadline, std::wstring& next) {
  // Asks the shared check with loopback allowed, whatever the request itself allows, because the
  // answer here only selects the session's proxy setting. Whether the URL may be fetched was
  // settled in httpGet.
  bool loopback = httpTargetAllowed("http", target.hostName, true);
  std::wstring agent = wide(request.userAgent);
  // The session, connection and request handles are destroyed in reverse order, each child before
  // its parent.
  Handle session(openSession(agent, loopback));
  if (!session) return lastError("WinHttpOpen");
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never below 1, because WinHTTP takes a timeout of 0 as no limit at all.
  int timeout = static_cast<int>(left.count() > 0 ? left.count() : 1);
  WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout);
  Handle connection(WinHttpConnect(session.get(), target.host.c_str(), target.port, 0));
  if (!connection) return lastError("WinHttpConnect");
  Handle handle(WinHttpOpenRequest(connection.get(), L"GET", target.path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   target.secure ? WINHTTP_FLAG_SECURE : 0));
  if (!handle) return lastError("WinHttpOpenRequest");
  // The four timeouts of each step, and the wait for the answer's head, which is apart from them.
  DWORD wait = static_cast<DWORD>(timeout);
  WinHttpSetTimeouts(handle.get(), timeout, timeout, timeout, timeout);
  WinHttpSetOption(handle.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  // A failure here ends the request: otherwise WinHTTP could follow a redirect itself, to a URL
  // that httpGet had not checked.
  if (!WinHttpSetOption(handle.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) {
    return lastError("WinHttpSetOption");
  }
  // Every request stands alone, as on POSIX: no cookie is kept or sent.
  DWORD noCookies = WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(handle.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noCookies, sizeof noCookies);
  if (!WinHttpSendRequest(handle.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                          0, 0, 0)) {
    return lastError("WinHttpSendRequest");
  }
  if (!WinHttpReceiveResponse(handle.get(), nullptr)) return lastError("WinHttpReceiveResponse");

  HttpResponse response;
  DWORD status = 0, size = sizeof status;
  if (!WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return lastError("WinHttpQueryHeaders");
  }
  response.status = static_cast<int>(status);
  std::wstring type = header(handle.get(), WINHTTP_QUERY_CONTENT_TYPE);
  response.contentType = narrow(type.data(), type.size());
  response.retryAfterSeconds = retryAfterSeconds(header(handle.get(), WINHTTP_QUERY_RETRY_AFTER));
  std::wstring length = header(handle.get(), WINHTTP_QUERY_CONTENT_LENGTH);
  // A length of more than 12 characters is refused unparsed, which keeps the number well within 64
  // bits. This check only saves a useless download; the limit itself is kept by the count in the
  // loop below.
  if (!length.empty() &&
      (length.size() > 12 || std::wcstoull(length.c_str(), nullptr, 10) > request.maxBody)) {
    return failed(HttpFailure::tooLarge, "declared length larger than the limit");
  }

  // Counted as it arrives, so that an answer without a length, or with a false one, is never
  // read to its end; the deadline covers the whole body too, however slowly it comes.
  char buffer[65536];
  for (;;) {
    if (Clock::now() >= deadline) return failed(HttpFailure::timeout, "timed out");
    DWORD got = 0;
    if (!WinHttpReadData(handle.get(), buffer, sizeof buffer, &got)) {
      return lastError("WinHttpReadData");
    }
    // A successful read of zero bytes marks the end of the body.
    if (got == 0) break;
    // Compares with the room left, which cannot go below zero because the body never grows past
    // maxBody. With a limit of 100000 and 65536 bytes held, 34464 remain, so a chunk of 34464 is
    // taken and one of 34465 refused.
    if (got > request.maxBody - response.body.size()) {
      return failed(HttpFailure::tooLarge, "body larger than the limit");
    }
    response.body.insert(response.body.end(), buffer, buffer + got);
  }

  // A 3xx answer without a Location leaves next empty, and httpGet then returns it as the final
  // answer.
  if (status >= 300 && status < 400) {
    std::wstring location = header(handle.get(), WINHTTP_QUERY_LOCATION);
    if (!location.empty()) {
      DWORD combined = 4096;
      std::wstring resolved(combined, L'\0');
      // Location may be relative: "c" against a path of "/a/b" gives "/a/c". The size goes in as
      // the buffer's capacity in characters and comes back as the length without the terminator,
      // which the resize relies on. A result too long for the buffer fails.
      if (UrlCombineW(url.c_str(), location.c_str(), resolved.data(), &combined, 0) != S_OK) {
        return failed(HttpFailure::network, "redirect to an unusable Location");
      }
      resolved.resize(combined);
      next = resolved;
    }
  }
  return response;
}

}  // namespace

HttpResponse httpGet(const HttpRequest& request) {
  // Fixed once, before the first request, so redirects share the time allowed and do not each
  // start it anew.
  Clock::time_point deadline = Clock::now() + request.timeout;
  std::wstring url = wide(request.url);
  for (int redirects = 0;; ++redirects) {
    Target target;
    if (!crack(url, target)) return failed(HttpFailure::schemeRefused, "not a URL");
    // Runs on each pass before anything is sent, so a redirect cannot lead to a target that the
    // first URL would have been refused for.
    if (!httpTargetAllowed(target.scheme, target.hostName, request.allowLoopbackHttp)) {
      return failed(HttpFailure::schemeRefused,
                    target.scheme + " to " + target.hostName + " refused");
    }
    if (Clock::now() >= deadline) return failed(HttpFailure::timeout, "timed out");
    std::wstring next;
    HttpResponse response = askOnce(request, url, target, deadline, next);
    if (response.failure != HttpFailure::none || next.empty()) return response;
    // Counts redirects already followed. With maxRedirects 2, up to three requests are made, and a
    // redirect in the third answer is the failure; with 0, the first redirect is.
    if (redirects == request.maxRedirects) {
      return failed(HttpFailure::tooManyRedirects, "too many redirects");
    }
    url = next;
  }
}

void pauseFor(std::chrono::milliseconds duration) {
  // Sleep takes 32 bits of milliseconds and reads the largest value as forever, so the duration
  // must be non-negative and below 4294967295.
  Sleep(static_cast<DWORD>(duration.count()));
}
