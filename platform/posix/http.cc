// GET through libcurl, loaded on first use as libzip is: linked in, its own dependencies (TLS,
// HTTP/2, IDN and more) would be loaded at every start of moxdb, which almost never asks the
// network. Redirects are followed here, not by libcurl, so that each URL passes the same check.
#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace {

struct Curl {
  decltype(&curl_global_init) globalInit;
  decltype(&curl_easy_init) init;
  decltype(&curl_easy_setopt) setopt;
  decltype(&curl_easy_perform) perform;
  decltype(&curl_easy_getinfo) getinfo;
  decltype(&curl_easy_cleanup) cleanup;
  decltype(&curl_easy_strerror) strerror;
  decltype(&curl_url) url;
  decltype(&curl_url_set) urlSet;
  decltype(&curl_url_get) urlGet;
  decltype(&curl_url_cleanup) urlCleanup;
  decltype(&curl_free) free;
};

template <typename Function>
bool bind(void* library, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, symbol));
  return function != nullptr;
}

const Curl* curl() {
  static Curl c;
  static bool tried = false, loaded = false;
  if (tried) return loaded ? &c : nullptr;
  tried = true;
  void* library = dlopen(LIBCURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  loaded = library != nullptr && bind(library, "curl_global_init", c.globalInit) &&
           bind(library, "curl_easy_init", c.init) && bind(library, "curl_easy_setopt", c.setopt) &&
           bind(library, "curl_easy_perform", c.perform) &&
           bind(library, "curl_easy_getinfo", c.getinfo) &&
           bind(library, "curl_easy_cleanup", c.cleanup) &&
           bind(library, "curl_easy_strerror", c.strerror) && bind(library, "curl_url", c.url) &&
           bind(library, "curl_url_set", c.urlSet) && bind(library, "curl_url_get", c.urlGet) &&
           bind(library, "curl_url_cleanup", c.urlCleanup) && bind(library, "curl_free", c.free) &&
           c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return loaded ? &c : nullptr;
}

struct Sink {
  std::vector<uint8_t>* body;
  size_t limit;
  bool overflowed = false;
};

// Counts every byte as it arrives and stops the transfer at the first that passes the limit, so
// that an answer without a length, or with a false one, is never read to its end.
size_t keepBytes(char* bytes, size_t size, size_t count, void* user) {
  Sink& sink = *static_cast<Sink*>(user);
  size_t n = size * count;
  if (n > sink.limit - sink.body->size()) {
    sink.overflowed = true;
    return 0;
  }
  sink.body->insert(sink.body->end(), bytes, bytes + n);
  return n;
}

HttpFailure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::timeout;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::tooLarge;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::schemeRefused;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return HttpFailure::tls;
    default:
      return HttpFailure::network;
  }
}

// The scheme and host of `url`, through libcurl's own parser; false when it is no URL.
bool schemeAndHost(const Curl& c, const std::string& url, std::string& scheme, std::string& host) {
  CURLU* parsed = c.url();
  if (parsed == nullptr) return false;
  bool ok = c.urlSet(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* part = nullptr;
  if (ok && c.urlGet(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
    scheme = part;
    c.free(part);
  } else {
    ok = false;
  }
  if (ok && c.urlGet(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    c.free(part);
  } else {
    ok = false;
  }
  c.urlCleanup(parsed);
  return ok;
}

HttpResponse failed(HttpFailure failure, std::string message) {
  HttpResponse response;
  response.failure = failure;
  response.message = std::move(message);
  return response;
}

// One request to `url` without following a redirect; `next` receives the Location resolved
// against it when the answer is a redirect.
HttpResponse askOnce(const Curl& c, CURL* handle, const HttpRequest& request,
                     const std::string& url, bool loopback, long timeoutMs, std::string& next) {
  HttpResponse response;
  Sink sink{&response.body, request.maxBody};
  char detail[CURL_ERROR_SIZE] = "";
  c.setopt(handle, CURLOPT_URL, url.c_str());
  c.setopt(handle, CURLOPT_PROTOCOLS_STR, request.allowLoopbackHttp ? "http,https" : "https");
  c.setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  c.setopt(handle, CURLOPT_USERAGENT, request.userAgent.c_str());
  c.setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
  c.setopt(handle, CURLOPT_NOSIGNAL, 1L);
  c.setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBody));
  c.setopt(handle, CURLOPT_WRITEFUNCTION, keepBytes);
  c.setopt(handle, CURLOPT_WRITEDATA, &sink);
  c.setopt(handle, CURLOPT_ERRORBUFFER, detail);
  c.setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  c.setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.caFile.empty()) c.setopt(handle, CURLOPT_CAINFO, request.caFile.c_str());
  // No proxy can reach this machine's loopback; elsewhere the environment's is used (a null
  // proxy, since the handle may have had "" for an earlier hop).
  c.setopt(handle, CURLOPT_PROXY, loopback ? "" : nullptr);
  CURLcode code = c.perform(handle);
  if (sink.overflowed) return failed(HttpFailure::tooLarge, "body larger than the limit");
  if (code != CURLE_OK) {
    return failed(failureOf(code), detail[0] != '\0' ? detail : c.strerror(code));
  }
  long status = 0;
  c.getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  char* type = nullptr;
  if (c.getinfo(handle, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
    response.contentType = type;
  }
  curl_off_t retryAfter = 0;
  if (c.getinfo(handle, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK && retryAfter > 0) {
    response.retryAfterSeconds = static_cast<long>(retryAfter);
  }
  char* location = nullptr;
  if (status >= 300 && status < 400 &&
      c.getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr) {
    next = location;
  }
  return response;
}

}  // namespace

HttpResponse httpGet(const HttpRequest& request) {
  const Curl* c = curl();
  if (c == nullptr) return failed(HttpFailure::unavailable, LIBCURL_SONAME " not loaded");
  CURL* handle = c->init();
  if (handle == nullptr) return failed(HttpFailure::unavailable, "curl_easy_init failed");
  auto deadline = std::chrono::steady_clock::now() + request.timeout;
  std::string url = request.url;
  HttpResponse response;
  for (int redirects = 0;; ++redirects) {
    std::string scheme, host;
    if (!schemeAndHost(*c, url, scheme, host)) {
      response = failed(HttpFailure::schemeRefused, "not a URL");
      break;
    }
    if (!httpTargetAllowed(scheme, host, request.allowLoopbackHttp)) {
      response = failed(HttpFailure::schemeRefused, scheme + " to " + host + " refused");
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      response = failed(HttpFailure::timeout, "timed out");
      break;
    }
    std::string next;
    bool loopback = httpTargetAllowed("http", host, true);
    response = askOnce(*c, handle, request, url, loopback, static_cast<long>(left.count()), next);
    if (response.failure != HttpFailure::none || next.empty()) break;
    if (redirects == request.maxRedirects) {
      response = failed(HttpFailure::tooManyRedirects, "too many redirects");
      break;
    }
    url = next;
  }
  c->cleanup(handle);
  return response;
}

void pauseFor(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}
