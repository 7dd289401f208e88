// The network: one GET of a URL into bytes, which each system implements with its own library
// (libcurl on POSIX, WinHTTP on Windows). Every bound is the caller's and explicit, so that no
// answer, however it behaves, can hold a run longer or fill more memory than it allows.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t HTTP_MAX_BODY = 16u << 20;  // 16 MiB, counted as the body is read
constexpr int HTTP_MAX_REDIRECTS = 5;

struct HttpRequest {
  std::string url;
  std::string userAgent;
  // For the whole request: connecting, the redirects and reading the body.
  std::chrono::milliseconds timeout{30000};
  size_t maxBody = HTTP_MAX_BODY;
  int maxRedirects = HTTP_MAX_REDIRECTS;
  // Plain http to 127.0.0.1 and localhost, for a server of the tests' own; any other http URL,
  // first or redirected to, is refused either way.
  bool allowLoopbackHttp = false;
  // A PEM file of certificates trusted instead of the system's store (a test's own CA); empty
  // for the system's store. Windows has no such file and always uses its store.
  std::string caFile;
};

enum class HttpFailure {
  none,      // an answer came, whatever its status
  network,   // no connection, a reset, a name not found, a broken answer
  timeout,   // the request took longer than its timeout
  tooLarge,  // the body would pass maxBody; reading stopped there
  tooManyRedirects,
  schemeRefused,  // not https (nor allowed loopback http), first or after a redirect
  tls,            // the certificate or the handshake failed
  unavailable,    // the system's HTTP library could not be loaded
};

struct HttpResponse {
  HttpFailure failure = HttpFailure::none;
  std::string message;  // the library's own words on a failure, English, for a closer look
  int status = 0;       // the final answer's HTTP status, 0 without one
  std::vector<uint8_t> body;
  std::string contentType;  // as the server gave it, empty without one
  // Retry-After in seconds from now (given as a delay or a date); -1 without one, and for 0
  long retryAfterSeconds = -1;
};

// Sends the GET, follows redirects up to req.maxRedirects through the proxy the system names
// (libcurl reads http_proxy, https_proxy and no_proxy; Windows its automatic proxy), and
// verifies TLS. Never throws.
HttpResponse httpGet(const HttpRequest& request);

// Whether `scheme` and `host` may be asked at all: https anywhere, http only to loopback and only
// when `allowLoopbackHttp`. Both systems check each URL, first and redirected, through it.
bool httpTargetAllowed(const std::string& scheme, const std::string& host, bool allowLoopbackHttp);

// Sleeps the calling thread for `duration`; the waits between requests.
void pauseFor(std::chrono::milliseconds duration);
