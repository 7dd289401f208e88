// HTTP through the platform's seam and the polite client above it, against a server of the
// tests' own on 127.0.0.1 (tests/http_test_server.py): good answers, waits, retries, and every
// bad answer, each named by its kind. Nothing here reaches another address.
#include "platform/http.h"

#ifdef _WIN32
// Before anything that brings windows.h, which would otherwise bring the old winsock.
#include <winsock2.h>
#include <ws2tcpip.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "harness.h"
#include "tools/moxdb/fetch/polite_client.h"

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include "harness_windows.h"
#else
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

using std::chrono::milliseconds;

namespace {

std::string text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A port nothing listens on now, which the server then takes.
int freeLoopbackPort() {
#ifdef _WIN32
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return -1;
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
#else
  int s = socket(AF_INET, SOCK_STREAM, 0);
#endif
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int port = -1;
  socklen_t length = sizeof address;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
#ifdef _WIN32
  closesocket(s);
#else
  close(s);
#endif
  return port;
}

// The test server as a child process, up when constructed and asked to quit when destroyed.
class TestServer {
 public:
  // https when `cert` and `key` are given, with `caFile` trusted to reach it.
  explicit TestServer(const std::string& cert = "", const std::string& key = "",
                      const std::string& caFile = "")
      : caFile_(caFile) {
    port_ = freeLoopbackPort();
    scheme_ = cert.empty() ? "http" : "https";
    std::vector<std::string> arguments = {HTTP_TEST_SERVER, std::to_string(port_)};
    if (!cert.empty()) arguments.insert(arguments.end(), {cert, key});
    start(arguments);
    // Up when it answers; a server that never comes up fails the test after the guard.
    for (int tries = 0; tries < 200; ++tries) {
      HttpResponse response = get("/ok");
      if (response.status == 200) {
        up_ = true;
        return;
      }
      pauseFor(milliseconds(100));
    }
  }
  ~TestServer() {
    if (up_) get("/quit");
    stop();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  bool up() const { return up_; }
  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  HttpResponse get(const std::string& path, milliseconds timeout = milliseconds(20000)) const {
    HttpRequest request;
    request.url = url(path);
    request.userAgent = "http_test";
    request.timeout = timeout;
    request.allowLoopbackHttp = true;
    request.caFile = caFile_;
    return httpGet(request);
  }
  // How many GETs `path` had.
  int hits(const std::string& path) const { return std::stoi(text(get("/hits" + path).body)); }

 private:
#ifdef _WIN32
  // Wine starts a Linux program as it starts a Windows one, but hands back no handle of it that
  // can be waited for or ended: the server ends on /quit, or after its own ten minutes.
  void start(const std::vector<std::string>& arguments) {
    std::string line = commandLine("/usr/bin/python3", arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                   &process);
  }
  void stop() {}
#else
  void start(const std::vector<std::string>& arguments) {
    std::vector<std::string> all = {"python3"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  void stop() {
    if (pid_ <= 0) return;
    if (!up_) kill(pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  pid_t pid_ = -1;
#endif
  std::string caFile_;
  std::string scheme_;
  int port_ = -1;
  bool up_ = false;
};

class HttpTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new TestServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server->up()) << "the test server did not come up"; }
  static TestServer* server;
};
TestServer* HttpTest::server = nullptr;

const char* kindName(HttpFailure failure) {
  switch (failure) {
    case HttpFailure::none:
      return "none";
    case HttpFailure::network:
      return "network";
    case HttpFailure::timeout:
      return "timeout";
    case HttpFailure::tooLarge:
      return "tooLarge";
    case HttpFailure::tooManyRedirects:
      return "tooManyRedirects";
    case HttpFailure::schemeRefused:
      return "schemeRefused";
    case HttpFailure::tls:
      return "tls";
    case HttpFailure::unavailable:
      return "unavailable";
  }
  return "?";
}

TEST_F(HttpTest, EachAnswerComesBackAsItsKind) {
  std::string elsewhere = "/to/http:!!127.0.0.2:" + std::to_string(server->port()) + "!ok";
  struct Case {
    std::string path;
    HttpFailure failure;
    int status;
    std::string body;
  } cases[] = {
      {"/ok", HttpFailure::none, 200, "hello\n"},
      {"/status/404", HttpFailure::none, 404, "no such thing\n"},
      {"/status/503", HttpFailure::none, 503, "no such thing\n"},
      // Five redirects are followed, the sixth is not.
      {"/redirect/5", HttpFailure::none, 200, "hello\n"},
      {"/redirect/6", HttpFailure::tooManyRedirects, 0, ""},
      {"/loop", HttpFailure::tooManyRedirects, 0, ""},
      // http is allowed to 127.0.0.1 and localhost only, here after a redirect.
      {elsewhere, HttpFailure::schemeRefused, 0, ""},
      {"/big-declared", HttpFailure::tooLarge, 0, ""},
      {"/reset", HttpFailure::network, 0, ""},
  };
  int before = server->hits("/ok");
  for (const Case& c : cases) {
    HttpResponse response = server->get(c.path);
    EXPECT_STREQ(kindName(response.failure), kindName(c.failure))
        << c.path << ": " << response.message;
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(text(response.body), c.body) << c.path;
  }
  // /ok itself and the end of /redirect/5; never through the refused address.
  EXPECT_EQ(server->hits("/ok") - before, 2);
}

TEST_F(HttpTest, GivesTheTypeAndRetryAfterAndSendsTheAgent) {
  HttpResponse ok = server->get("/ok");
  EXPECT_EQ(ok.contentType, "text/plain; charset=utf-8");
  EXPECT_EQ(ok.retryAfterSeconds, -1);
  HttpResponse busy = server->get("/retry-after/37");
  EXPECT_EQ(busy.status, 429);
  EXPECT_EQ(busy.retryAfterSeconds, 37);
  // As a date, counted from now: a second or two may pass on the way.
  HttpResponse down = server->get("/retry-after-date/600");
  EXPECT_EQ(down.status, 503);
  EXPECT_GE(down.retryAfterSeconds, 590);
  EXPECT_LE(down.retryAfterSeconds, 600);
  EXPECT_EQ(text(server->get("/agent").body), "http_test");
}

TEST_F(HttpTest, AnAnswerSlowerThanTheTimeoutIsATimeout) {
  auto start = std::chrono::steady_clock::now();
  HttpResponse response = server->get("/slow/60", milliseconds(1000));
  EXPECT_STREQ(kindName(response.failure), "timeout") << response.message;
  // Not a measure of the timeout: only that the request did not wait for the answer itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpTest, AnOversizeBodyIsCutWhileItIsRead) {
  HttpResponse response = server->get("/big");
  EXPECT_STREQ(kindName(response.failure), "tooLarge") << response.message;
  EXPECT_TRUE(response.body.empty());
  // The server could write no more than the cap and what the socket buffers took in: far less
  // than the 64 MiB it had.
  long sent = std::stol(text(server->get("/sent").body));
  EXPECT_GE(sent, static_cast<long>(HTTP_MAX_BODY));
  EXPECT_LT(sent, 48L << 20);
}

TEST_F(HttpTest, PlainHttpNeedsTheLoopbackAllowance) {
  HttpRequest request;
  request.url = server->url("/ok");
  request.userAgent = "http_test";
  int before = server->hits("/ok");
  HttpResponse response = httpGet(request);
  EXPECT_STREQ(kindName(response.failure), "schemeRefused");
  EXPECT_EQ(server->hits("/ok"), before);
}

TEST(HttpTarget, HttpsAnywhereHttpToLoopbackWhenAllowed) {
  struct Case {
    const char* scheme;
    const char* host;
    bool allowLoopback;
    bool allowed;
  } cases[] = {
      {"https", "www.example.org", false, true},
      {"HTTPS", "127.0.0.1", false, true},
      {"https", "", false, false},
      {"http", "127.0.0.1", true, true},
      {"http", "LocalHost", true, true},
      {"http", "127.0.0.1", false, false},
      {"http", "127.0.0.2", true, false},
      {"http", "localhost.example.org", true, false},
      {"http", "www.example.org", true, false},
      {"ftp", "127.0.0.1", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(httpTargetAllowed(c.scheme, c.host, c.allowLoopback), c.allowed)
        << c.scheme << "://" << c.host << " allowance " << c.allowLoopback;
  }
}

// The polite client over the real seam, with a clock that waits for nothing and records each
// wait.
struct RecordingPacer : Pacer {
  milliseconds clock{1'000'000};
  std::vector<milliseconds> waits;
  milliseconds now() override { return clock; }
  void wait(milliseconds duration) override {
    waits.push_back(duration);
    clock += duration;
  }
};

class PoliteClientTest : public HttpTest {
 protected:
  PoliteSettings settings() {
    PoliteSettings s;
    s.allowLoopbackHttp = true;
    return s;
  }
  RecordingPacer pacer;
};

TEST_F(PoliteClientTest, NamesItselfAndKeepsASecondAndALittleBetweenRequests) {
  PoliteClient client("1.3.4", settings(), pacer);
  PoliteResult first = client.get(server->url("/agent"));
  ASSERT_EQ(first.outcome, PoliteOutcome::ok) << first.message;
  EXPECT_EQ(text(first.response.body), client.userAgent());
  EXPECT_EQ(client.userAgent().rfind("moxdb/1.3.4 (merkasto", 0), 0u) << client.userAgent();
  EXPECT_TRUE(pacer.waits.empty()) << "the first request waits for nothing";
  std::vector<milliseconds> gaps;
  for (int i = 0; i < 8; ++i) {
    pacer.waits.clear();
    ASSERT_EQ(client.get(server->url("/ok")).outcome, PoliteOutcome::ok);
    ASSERT_EQ(pacer.waits.size(), 1u);
    gaps.push_back(pacer.waits[0]);
  }
  for (milliseconds gap : gaps) {
    EXPECT_GE(gap.count(), 1000);
    EXPECT_LE(gap.count(), 1250);
  }
  EXPECT_NE(std::min_element(gaps.begin(), gaps.end())->count(),
            std::max_element(gaps.begin(), gaps.end())->count())
      << "no jitter";
}

TEST_F(PoliteClientTest, RetriesWhatMayPassWithAGrowingWaitAndNothingElse) {
  struct Case {
    std::string path;
    PoliteOutcome outcome;
    int attempts;
    std::vector<long long> retryWaits;  // ms, the waits past the second between requests
  } cases[] = {
      {"/flaky/503/1/a", PoliteOutcome::ok, 2, {2000}},
      {"/flaky/429/2/b", PoliteOutcome::ok, 3, {3000, 3000}},  // its Retry-After: 3
      {"/flaky/500/3/c", PoliteOutcome::ok, 4, {2000, 4000, 8000}},
      {"/flaky/502/4/d", PoliteOutcome::failed, 4, {2000, 4000, 8000}},
      {"/reset", PoliteOutcome::failed, 4, {2000, 4000, 8000}},
      {"/status/404", PoliteOutcome::clientError, 1, {}},
      {"/status/403", PoliteOutcome::clientError, 1, {}},
      {"/redirect/9", PoliteOutcome::refused, 1, {}},
      {"/big-declared", PoliteOutcome::refused, 1, {}},
  };
  for (const Case& c : cases) {
    // A client per case, so that failures in a row do not add up across them.
    PoliteClient client("1.3.4", settings(), pacer);
    pacer.waits.clear();
    int before = server->hits(c.path);
    PoliteResult result = client.get(server->url(c.path));
    EXPECT_EQ(result.outcome, c.outcome) << c.path << ": " << result.message;
    EXPECT_EQ(result.attempts, c.attempts) << c.path;
    EXPECT_EQ(server->hits(c.path) - before, c.attempts) << c.path;
    std::vector<long long> retryWaits;
    for (milliseconds wait : pacer.waits) {
      if (wait.count() > 1250) retryWaits.push_back(wait.count());
    }
    EXPECT_EQ(retryWaits, c.retryWaits) << c.path;
    EXPECT_EQ(result.message.empty(), c.outcome == PoliteOutcome::ok) << c.path;
  }
}

TEST_F(PoliteClientTest, ARetryAfterPastTheBoundStopsTheRun) {
  PoliteClient client("1.3.4", settings(), pacer);
  PoliteResult result = client.get(server->url("/retry-after/121/x"));
  EXPECT_EQ(result.outcome, PoliteOutcome::stopRun);
  EXPECT_EQ(result.attempts, 1);
  EXPECT_NE(result.message.find("czekac 121 s"), std::string::npos) << result.message;
  EXPECT_TRUE(client.stopped());
  int before = server->hits("/ok");
  EXPECT_EQ(client.get(server->url("/ok")).outcome, PoliteOutcome::stopRun);
  EXPECT_EQ(server->hits("/ok"), before) << "asked after the stop";
  // At the bound it waits.
  PoliteClient patient("1.3.4", settings(), pacer);
  pacer.waits.clear();
  PoliteResult waited = patient.get(server->url("/retry-after/120/y"));
  EXPECT_EQ(waited.outcome, PoliteOutcome::failed);
  EXPECT_EQ(std::count(pacer.waits.begin(), pacer.waits.end(), milliseconds(120000)), 3);
}

TEST_F(PoliteClientTest, FiveFailuresInARowStopTheRunAndASuccessStartsTheCountAgain) {
  PoliteClient client("1.3.4", settings(), pacer);
  // Three failures, then an answer: the count starts again.
  EXPECT_EQ(client.get(server->url("/flaky/503/3/e")).outcome, PoliteOutcome::ok);
  // Four failed attempts, then the fifth in a row on the next URL.
  EXPECT_EQ(client.get(server->url("/status/500")).outcome, PoliteOutcome::failed);
  EXPECT_FALSE(client.stopped());
  PoliteResult fifth = client.get(server->url("/status/404"));
  EXPECT_EQ(fifth.outcome, PoliteOutcome::stopRun);
  EXPECT_NE(fifth.message.find("5 niepowodzen z rzedu"), std::string::npos) << fifth.message;
  EXPECT_NE(fifth.message.find("HTTP 404"), std::string::npos) << fifth.message;
  EXPECT_TRUE(client.stopped());
}

TEST(PoliteMessages, EachFailureIsNamedInPolishAscii) {
  std::vector<HttpFailure> kinds = {
      HttpFailure::none,     HttpFailure::network,          HttpFailure::timeout,
      HttpFailure::tooLarge, HttpFailure::tooManyRedirects, HttpFailure::schemeRefused,
      HttpFailure::tls,      HttpFailure::unavailable};
  std::vector<std::string> seen;
  for (HttpFailure kind : kinds) {
    HttpResponse response;
    response.failure = kind;
    response.status = 404;
    std::string message = httpFailureText(response);
    for (char c : message) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << message;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), message), 0) << message << " twice";
    seen.push_back(message);
  }
  EXPECT_EQ(seen[0], "serwer odpowiedzial HTTP 404");
  EXPECT_EQ(seen[3], "odpowiedz wieksza niz dopuszczalne 16 MiB");
}

}  // namespace

#ifndef _WIN32
// Wine does not check certificates, so TLS is tested on POSIX alone: a CA made here, a server
// certificate for 127.0.0.1 that it signs, and another CA that signed nothing of the server's.
class HttpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new TempDir();
    const std::string d = dir->path();
    int status = -1;
    std::string log = commandOutput(
        "cd '" + d +
            "' && (for ca in known unknown; do openssl req -x509 -newkey ec -pkeyopt "
            "ec_paramgen_curve:P-256 -nodes -days 2 "
            "-subj /CN=$ca-test-ca -keyout $ca.key -out $ca.pem || exit 1; done && "
            "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1 "
            "-keyout server.key "
            "-out server.csr && printf 'subjectAltName=IP:127.0.0.1\\n' >san.ext && "
            "openssl x509 -req -in server.csr -CA known.pem -CAkey known.key -CAcreateserial "
            "-days 2 -extfile san.ext -out server.pem) 2>&1",
        &status);
    ASSERT_EQ(status, 0) << log;
    server = new TestServer(d + "/server.pem", d + "/server.key", d + "/known.pem");
  }
  static void TearDownTestSuite() {
    delete server;
    delete dir;
  }
  HttpResponse get(const std::string& path, const std::string& caFile, bool loopbackHttp) {
    HttpRequest request;
    request.url = server->url(path);
    request.userAgent = "http_test";
    request.timeout = milliseconds(20000);
    request.caFile = caFile;
    request.allowLoopbackHttp = loopbackHttp;
    return httpGet(request);
  }
  static TempDir* dir;
  static TestServer* server;
};
TempDir* HttpsTest::dir = nullptr;
TestServer* HttpsTest::server = nullptr;

TEST_F(HttpsTest, OnlyACertificateOfATrustedCaIsAccepted) {
  ASSERT_TRUE(server->up());
  const std::string d = dir->path();
  HttpResponse known = get("/ok", d + "/known.pem", false);
  EXPECT_STREQ(kindName(known.failure), "none") << known.message;
  EXPECT_EQ(text(known.body), "hello\n");
  for (const std::string& caFile : {d + "/unknown.pem", std::string()}) {
    HttpResponse refused = get("/ok", caFile, false);
    EXPECT_STREQ(kindName(refused.failure), "tls") << "trusting '" << caFile << "'";
    EXPECT_TRUE(refused.body.empty());
  }
}

TEST_F(HttpsTest, ARedirectToPlainHttpIsRefused) {
  ASSERT_TRUE(server->up());
  // The target is this very server's port: never reached, since its scheme is refused first.
  std::string to = "/to/http:!!127.0.0.1:" + std::to_string(server->port()) + "!ok";
  HttpResponse response = get(to, dir->path() + "/known.pem", false);
  EXPECT_STREQ(kindName(response.failure), "schemeRefused") << response.message;
}
#endif
