// The one client a fetch run asks every URL through, so that the run behaves as a good guest of
// the server: it names itself, asks one thing at a time at least a second apart, waits when told
// to, retries only what may pass, and gives up before it becomes a nuisance. The clock and the
// sleep are injected, so tests run the whole policy without waiting for real.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "platform/http.h"

// The time a run sees: now, and a wait. The real one is steady_clock and platform's pauseFor.
class Pacer {
 public:
  virtual ~Pacer() = default;
  virtual std::chrono::milliseconds now() = 0;
  virtual void wait(std::chrono::milliseconds duration) = 0;
};
Pacer& realPacer();

struct PoliteSettings {
  std::chrono::milliseconds gap{1000};       // at least this between the starts of two requests
  std::chrono::milliseconds jitter{250};     // plus up to this, at random
  std::chrono::milliseconds timeout{30000};  // each request's own
  long maxRetryAfterSeconds = 120;           // a longer Retry-After stops the run
  int maxRetries = 3;                        // for network errors, timeouts, 429 and 5xx
  std::chrono::milliseconds firstRetryWait{2000};  // doubled for each retry; 429 and 503
                                                   // wait Retry-After instead when given
  int maxFailuresInARow = 5;                       // attempts without a 2xx answer, in a
                                                   // row over all URLs; then stopRun
  bool allowLoopbackHttp = false;
  std::string caFile;
};

// What became of one get().
enum class PoliteOutcome {
  ok,           // a 2xx answer; its body is in `response`
  clientError,  // a 4xx other than 429, which asking again would not change (or any other
                // answer that is neither 2xx nor retried, such as a 3xx without Location)
  failed,       // the last attempt failed after the retries (network, timeout, 5xx)
  refused,      // too large, too many redirects, a scheme refused, TLS: never retried
  stopRun,      // the run must stop: a wait too long, or too many failures in a row
};

struct PoliteResult {
  PoliteOutcome outcome = PoliteOutcome::failed;
  HttpResponse response;  // of the last attempt
  int attempts = 0;
  std::string message;  // for the user, Polish ASCII, naming the URL's failure; empty when ok
};

class PoliteClient {
 public:
  using Transport = std::function<HttpResponse(const HttpRequest&)>;
  // `version` is moxdb's, named in the User-Agent. `transport` is httpGet unless a test gives
  // another; `seed` feeds the jitter.
  PoliteClient(const std::string& version, PoliteSettings settings, Pacer& pacer,
               Transport transport = httpGet, uint32_t seed = std::random_device{}());

  // GETs `url` under the manners above; blocks through its waits and retries.
  PoliteResult get(const std::string& url);

  const std::string& userAgent() const { return userAgent_; }
  // Whether a stopRun was returned; every later get() then returns stopRun without asking.
  bool stopped() const { return stopped_; }

 private:
  HttpResponse attempt(const std::string& url);

  std::string userAgent_;
  PoliteSettings settings_;
  Pacer& pacer_;
  Transport transport_;
  std::minstd_rand random_;
  bool asked_ = false;
  std::chrono::milliseconds lastStart_{0};
  int failuresInARow_ = 0;
  bool stopped_ = false;
};

// The failure of one HTTP response as the user reads it, Polish ASCII, without the URL:
// "przekroczony czas oczekiwania (30 s)", "odpowiedz wieksza niz 16 MiB", "HTTP 404".
std::string httpFailureText(const HttpResponse& response);
