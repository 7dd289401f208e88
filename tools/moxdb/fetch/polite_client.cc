/*
 * Runs each GET through one loop: get() calls attempt(), which spaces the request from the
 * previous one and hands it to the transport, and then returns the answer, stops the run, or waits
 * and asks again. The time of the last start, the count of failures in a row and the stopped flag
 * live in the client and carry over from URL to URL. The spacing and the failure limit therefore
 * hold only if a whole run shares one client. All waiting goes through the injected Pacer.
 */
#include "tools/moxdb/fetch/polite_client.h"

#include <algorithm>

#include "tools/moxdb/common/messages.h"

using std::chrono::milliseconds;

namespace {

class RealPacer : public Pacer {
 public:
  milliseconds now() override {
    return std::chrono::duration_cast<milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  }
  void wait(milliseconds duration) override {
    if (duration.count() > 0) pauseFor(duration);
  }
};

bool retriable(const HttpResponse& response) {
  if (response.failure == HttpFailure::network || response.failure == HttpFailure::timeout) {
    return true;
  }
  return response.failure == HttpFailure::none &&
         (response.status == 429 || (response.status >= 500 && response.status < 600));
}

}  // namespace

Pacer& realPacer() {
  // Built on the first call and kept until the program exits, so the reference a PoliteClient
  // stores stays valid.
  static RealPacer pacer;
  return pacer;
}

std::string httpFailureText(const HttpResponse& response) {
  switch (response.failure) {
    case HttpFailure::none:
      return stringFormat("serwer odpowiedzial HTTP %d", response.status);
    case HttpFailure::network:
      return "blad polaczenia z serwerem";
    case HttpFailure::timeout:
      return "serwer nie odpowiedzial w wyznaczonym czasie";
    case HttpFailure::tooLarge:
      return "odpowiedz wieksza niz dopuszczalne " + stringFormat("%zu MiB", HTTP_MAX_BODY >> 20);
    case HttpFailure::tooManyRedirects:
      return stringFormat("wiecej niz %d przekierowan", HTTP_MAX_REDIRECTS);
    case HttpFailure::schemeRefused:
      return "adres inny niz https, odrzucony";
    case HttpFailure::tls:
      return "nieudane bezpieczne polaczenie (certyfikat TLS)";
    case HttpFailure::unavailable:
      return "brak systemowej biblioteki HTTP";
  }
  return "nieznany blad";
}

PoliteClient::PoliteClient(const std::string& version, PoliteSettings settings, Pacer& pacer,
                           Transport transport, uint32_t seed)
    : userAgent_("moxdb/" + version + " (merkasto; Warsaw quotes for the user's own database)"),
      settings_(std::move(settings)),
      pacer_(pacer),
      transport_(std::move(transport)),
      random_(seed) {}

HttpResponse PoliteClient::attempt(const std::string& url) {
  // The first request goes out at once; lastStart_ means nothing until asked_ is set.
  if (asked_) {
    auto jitter = settings_.jitter.count() > 0
                      ? milliseconds(std::uniform_int_distribution<long long>(
                            0, settings_.jitter.count())(random_))
                      : milliseconds(0);
    // Counted from the previous start, not its end, so a slow answer uses up the gap. With a start
    // at 5000 ms, a gap of 1000 and jitter of 200, the next may start at 6200; at 5900 it waits
    // 300.
    milliseconds notBefore = lastStart_ + settings_.gap + jitter;
    milliseconds now = pacer_.now();
    if (now < notBefore) pacer_.wait(notBefore - now);
  }
  asked_ = true;
  // Read again after the wait, so the next gap is measured from the actual start.
  lastStart_ = pacer_.now();
  HttpRequest request;
  request.url = url;
  request.userAgent = userAgent_;
  request.timeout = settings_.timeout;
  request.allowLoopbackHttp = settings_.allowLoopbackHttp;
  request.caFile = settings_.caFile;
  return transport_(request);
}

PoliteResult PoliteClient::get(const std::string& url) {
  PoliteResult result;
  if (stopped_) {
    result.outcome = PoliteOutcome::stopRun;
    result.message = url + ": nie pytano, pobieranie juz przerwane";
    return result;
  }
  milliseconds retryWait = settings_.firstRetryWait;
  for (;;) {
    result.response = attempt(url);
    ++result.attempts;
    const HttpResponse& response = result.response;
    if (response.failure == HttpFailure::none && response.status >= 200 && response.status < 300) {
      failuresInARow_ = 0;
      result.outcome = PoliteOutcome::ok;
      result.message.clear();
      return result;
    }
    std::string what = url + ": " + httpFailureText(response);
    // Each attempt counts, retries included, and only a 2xx answer resets the count. With the
    // defaults, one URL failing four times leaves 4, and a failure on the next URL's first attempt
    // makes 5 and stops the run.
    if (++failuresInARow_ >= settings_.maxFailuresInARow) {
      stopped_ = true;
      result.outcome = PoliteOutcome::stopRun;
      result.message =
          what + stringFormat("; %d niepowodzen z rzedu, pobieranie przerwane", failuresInARow_);
      return result;
    }
    if (!retriable(response)) {
      result.outcome = response.failure == HttpFailure::none ? PoliteOutcome::clientError
                                                             : PoliteOutcome::refused;
      result.message = what;
      return result;
    }
    // The first request is in `attempts` too, so maxRetries of 3 allows four requests, with waits
    // of 2, 4 and 8 s between them.
    if (result.attempts > settings_.maxRetries) {
      result.outcome = PoliteOutcome::failed;
      result.message = what + stringFormat(" (po %d probach)", result.attempts);
      return result;
    }
    milliseconds wait = retryWait;
    // A negative retryAfterSeconds counts as none given. Zero is obeyed, but attempt() still keeps
    // the gap.
    bool told = (response.status == 429 || response.status == 503) &&
                response.failure == HttpFailure::none && response.retryAfterSeconds >= 0;
    if (told) {
      if (response.retryAfterSeconds > settings_.maxRetryAfterSeconds) {
        stopped_ = true;
        result.outcome = PoliteOutcome::stopRun;
        result.message = what + stringFormat(
                                    "; serwer kaze czekac %ld s, dluzej niz %ld s, pobieranie "
                                    "przerwane",
                                    response.retryAfterSeconds, settings_.maxRetryAfterSeconds);
        return result;
      }
      wait = std::chrono::seconds(response.retryAfterSeconds);
    }
    pacer_.wait(wait);
    // Doubles even when Retry-After replaced this wait: a 429 with a Retry-After and then a plain
    // 500 waits 4 s after the second, not 2.
    retryWait *= 2;
  }
}
