// moxdb fetch against a stand-in for the exchange's archive on 127.0.0.1 (archive_server.py),
// serving pages shaped as the archive's: a backfill of a few sessions into a MOX.DAT, the cache
// that spares every later request, --offline, each bad answer stopping the run with the database
// as it was, today's table not yet published, and a run killed at any point.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>

#include "archive_week.h"
#include "harness.h"
#include "platform/http.h"
#ifndef _WIN32
#include "tmux.h"
#endif

namespace {

// The tests' folders: under Wine on its drive Z:, which is the Linux root, so that the server,
// a Linux program, finds them at the same path without it.
#ifdef _WIN32
TempDir* newTestDir() {
  return new TempDir("Z:/tmp");
}
std::string serverPath(const TempDir& dir) {
  return dir.path().substr(2);
}
#else
TempDir* newTestDir() {
  return new TempDir();
}
std::string serverPath(const TempDir& dir) {
  return dir.path();
}
#endif

// The archive's stand-in, serving the pages of `dir`, for the life of the object: it writes its
// port into the folder, and ends on /quit (or after its own ten minutes, should a test die).
class ArchiveServer {
 public:
  explicit ArchiveServer(const TempDir& dir) {
    std::vector<std::string> words = {"python3", TEST_SOURCE_DIR "/archive_server.py",
                                      serverPath(dir)};
#ifdef _WIN32
    // Wine starts a Linux program as a Windows one, but hands back no handle to wait for.
    std::string line = "/usr/bin/python3 \"" + words[1] + "\" \"" + words[2] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                   &process);
#else
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
#endif
    for (int tries = 0; tries < 400 && !dir.exists("port"); ++tries)
      pauseFor(std::chrono::milliseconds(50));
    port_ = dir.exists("port") ? std::atoi(dir.read("port").c_str()) : 0;
    EXPECT_GT(port_, 0) << "the archive's stand-in did not start";
  }
  ~ArchiveServer() {
    if (port_ > 0) {
      HttpRequest request;
      request.url = url("quit");
      request.allowLoopbackHttp = true;
      httpGet(request);
    }
#ifndef _WIN32
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
#endif
  }
  ArchiveServer(const ArchiveServer&) = delete;
  ArchiveServer& operator=(const ArchiveServer&) = delete;
  std::string url(const std::string& folder = "pages") const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + folder;
  }

 private:
#ifndef _WIN32
  pid_t pid_ = -1;
#endif
  int port_ = 0;
};

std::vector<std::string> fetchWords(const ArchiveServer& server,
                                    std::vector<std::string> more = {}) {
  std::vector<std::string> words = {"fetch", "--map", "map.txt", "--source", server.url()};
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

RunResult fetched(const TempDir& dir, const ArchiveServer& server, const std::string& today,
                  std::vector<std::string> more = {}) {
  RunOptions options;
  options.environment = {"MOXDB_FETCH_TODAY=" + today};
  // Each request waits a second after the one before: a guard far above a week's run.
  options.timeoutSeconds = 180;
  options.errors = ErrorOutput::joined;
  return runMoxdb(dir, fetchWords(server, more), options);
}

std::string requests(const TempDir& dir) {
  return dir.exists("requests.log") ? dir.read("requests.log") : "";
}

size_t countOf(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

std::string exportedCsv(const TempDir& dir) {
  RunResult result = runMoxdb(dir, {"export", "--format", "csv", "--from", "2027-01-05"});
  EXPECT_EQ(result.status, 0) << result.output;
  return result.output;
}

// The names in the cache folder, in order.
std::vector<std::string> cachedNames(const TempDir& dir) {
  std::vector<std::string> names;
  if (!dir.exists("archiwum-gpw")) return names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() + "/archiwum-gpw"))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The page the archive served for a cached table's name (RRRR-MM-DD-akcje.html).
std::string servedFor(const TempDir& dir, const std::string& name) {
  const std::string date = name.substr(8, 2) + "-" + name.substr(5, 2) + "-" + name.substr(0, 4);
  return dir.read("pages/" + std::string(name.find("akcje") != std::string::npos ? "10-" : "1-") +
                  date + ".html");
}

TEST(FetchBackfill, FeedsEachSessionOnceThenAsksNothingAndOfflineGivesTheSame) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  ArchiveServer server(dir);
  const std::string before = dir.read("MOX.DAT");

  RunResult first = fetched(dir, server, "2027-01-08");
  ASSERT_EQ(first.status, 0) << first.output;
  EXPECT_NE(first.output.find("dni bez sesji (pominiete): 2027-01-06"), std::string::npos)
      << first.output;
  EXPECT_EQ(countOf(first.output, "pliku --map): GHOST\n"), 1u) << first.output;
  EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
  // Four shares tables and the indices of the three sessions, each asked once.
  const std::string asked = requests(dir);
  EXPECT_EQ(countOf(asked, "type=10"), 4u) << asked;
  EXPECT_EQ(countOf(asked, "type=1&"), 3u) << asked;
  EXPECT_EQ(countOf(asked, "date=06-01-2027"), 1u) << asked;
  EXPECT_EQ(dir.read("MOX.OLD"), before);

  // Nothing newer: the next run asks for nothing, not even the holiday again.
  RunResult again = fetched(dir, server, "2027-01-08");
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_EQ(requests(dir), asked);

  // The database as it was, fed from the cache alone: the same sessions, no request.
  dir.write("MOX.DAT", before);
  RunResult offline = fetched(dir, server, "2027-01-08", {"--offline"});
  ASSERT_EQ(offline.status, 0) << offline.output;
  EXPECT_EQ(requests(dir), asked);
  EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
}

// A bad answer on Thursday's shares table: the page served (none for the week's own), the
// server's answers to that table's requests in turn (archive_server.py's .status lines, none for
// 200), how many requests the table gets, and the run's status and words when it stops. Pages
// are made when the test runs, after the fixtures' own strings.
struct BadAnswer {
  const char* name;
  std::string (*page)();
  const char* answers;
  size_t asked;
  int status;
  const char* said;
};

void PrintTo(const BadAnswer& answer, std::ostream* out) {
  *out << answer.name;
}

const std::vector<std::string> TUESDAY_CACHED = {"2027-01-05-akcje.html", "2027-01-05-indeksy.html",
                                                 "2027-01-06-akcje.html"};
const std::vector<std::string> WEEK_CACHED = {"2027-01-05-akcje.html",   "2027-01-05-indeksy.html",
                                              "2027-01-06-akcje.html",   "2027-01-07-akcje.html",
                                              "2027-01-07-indeksy.html", "2027-01-08-akcje.html",
                                              "2027-01-08-indeksy.html"};

// The request timeout is the client's fixed 30 s, so the late answer comes once, just after it;
// a run that stops on timeouts (four of them, two minutes) is left to the client's own tests.
const BadAnswer BAD_ANSWERS[] = {
    {"AnHtmlPageInsteadOfTheTable",
     [] {
       return std::string(
           "<!DOCTYPE html><html><head><title>GPW</title></head><body><h1>Strona glowna</h1>"
           "<p>Witamy</p></body></html>");
     },
     "", 1, 1, "strona HTML bez tabeli notowan"},
    {"AVerifyPageWith200",
     [] {
       return std::string(
           "<html><head><title>Just a moment...</title></head><body><div "
           "class=\"cf-challenge\">Please verify you are human</div><script "
           "src=\"/captcha.js\"></script></body></html>");
     },
     "", 1, 1, "strona weryfikacji (captcha)"},
    {"AQuotaText", [] { return std::string("Too Many Requests: daily quota exceeded\n"); }, "", 1,
     1, "komunikat o limicie"},
    {"ATableWithoutItsClose",
     [] {
       return archivePage({{"AMBERBUD", "PLAMBRB00011", "12,00", "100"}},
                          "Kurs zamkni\xC4\x99"
                          "cia");
     },
     "", 1, 1,
     "tabela bez kolumn Kurs zamkniecia (oczekiwano kolumn: Nazwa, Kod ISIN, Kurs "
     "zamkniecia, Wolumen obrotu (w szt.))"},
    {"A404", [] { return std::string("<html><body>Not found</body></html>"); }, "404", 1, 1,
     "HTTP 404"},
    {"TooManyRequestsThenTheTable", nullptr, "429 Retry-After: 1\n200", 2, 0, ""},
    {"UnavailableTwiceThenTheTable", nullptr, "503 Retry-After: 1\n503 Retry-After: 1\n200", 3, 0,
     ""},
    {"LaterThanTheTimeoutOnceThenTheTable", nullptr, "slow 31\n200", 2, 0, ""},
    {"UnavailableEveryTime", nullptr, "503 Retry-After: 1", 4, 1,
     "serwer odpowiedzial HTTP 503 (po 4 probach)"},
    {"TooManyRequestsForAnHour", nullptr, "429 Retry-After: 3600", 1, 1,
     "serwer kaze czekac 3600 s, dluzej niz 120 s, pobieranie przerwane"},
    {"ARedirectLoop", nullptr, "loop", 6, 1, "wiecej niz 5 przekierowan"},
    {"AnOversizeBody", nullptr, "oversize", 1, 1, "odpowiedz wieksza niz dopuszczalne 16 MiB"},
    {"AResetConnection", nullptr, "reset", 4, 1, "blad polaczenia z serwerem (po 4 probach)"},
};

class FetchBadAnswers : public ::testing::TestWithParam<BadAnswer> {};

// A wait the server asks for, or a late answer, is waited out and the week fed. Any other bad
// answer is named and stops the run with status 1, the database as it was and only whole answers
// in the cache (Tuesday's tables); mended, the next run resumes at Thursday.
TEST_P(FetchBadAnswers, AreWaitedOutOrNamedAndStopTheRunWithTheDatabaseUnchanged) {
  const BadAnswer& bad = GetParam();
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  if (bad.page != nullptr) dir.write("pages/10-07-01-2027.html", bad.page());
  if (*bad.answers != '\0')
    dir.write("pages/10-07-01-2027.status", std::string(bad.answers) + "\n");
  ArchiveServer server(dir);
  const std::string before = dir.read("MOX.DAT");
  RunResult result = fetched(dir, server, "2027-01-08");
  EXPECT_EQ(result.status, bad.status) << result.output;
  EXPECT_EQ(countOf(requests(dir), "type=10&instrument=&date=07-01-2027"), bad.asked)
      << requests(dir);
  EXPECT_FALSE(dir.exists("MOX.NEW"));
  if (bad.status == 0) {
    EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
    EXPECT_EQ(dir.read("MOX.OLD"), before);
    EXPECT_EQ(cachedNames(dir), WEEK_CACHED);
    return;
  }
  EXPECT_NE(result.output.find(bad.said), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("date=07-01-2027"), std::string::npos) << result.output;
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  EXPECT_FALSE(dir.exists("MOX.OLD"));
  EXPECT_EQ(cachedNames(dir), TUESDAY_CACHED);

  dir.write("pages/10-07-01-2027.html", sharesPage(10));
  std::filesystem::remove(dir.path() + "/pages/10-07-01-2027.status");
  const size_t asked = countOf(requests(dir), "\n");
  RunResult resumed = fetched(dir, server, "2027-01-08");
  EXPECT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
  EXPECT_EQ(countOf(requests(dir), "\n") - asked, 4u) << requests(dir);
  EXPECT_EQ(cachedNames(dir), WEEK_CACHED);
  for (const std::string& name : WEEK_CACHED)
    EXPECT_EQ(dir.read("archiwum-gpw/" + name), servedFor(dir, name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Thursday, FetchBadAnswers, ::testing::ValuesIn(BAD_ANSWERS),
                         [](const ::testing::TestParamInfo<BadAnswer>& answer) {
                           return std::string(answer.param.name);
                         });

TEST(FetchToday, AnEmptyTableTodayIsNotYetPublishedAndEndsTheRunWithWhatCameBefore) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  dir.write("pages/10-07-01-2027.html", archivePage({}));
  ArchiveServer server(dir);
  RunResult result = fetched(dir, server, "2027-01-07");
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("2027-01-07: archiwum nie ma jeszcze dzisiejszej sesji"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(exportedCsv(dir),
            "date,code,close,volume\n"
            "2027-01-05,AMBERBUD,12.55,1250000\n"
            "2027-01-05,BETAPOL,44.15,3100\n"
            "2027-01-05,CYFRA,12.00,0\n");
  // Not kept: once published, the evening's run asks for it again.
  EXPECT_FALSE(dir.exists("archiwum-gpw/2027-01-07-akcje.html"));
  dir.write("pages/10-07-01-2027.html", sharesPage(10));
  RunResult evening = fetched(dir, server, "2027-01-07");
  ASSERT_EQ(evening.status, 0) << evening.output;
  EXPECT_EQ(countOf(requests(dir), "date=07-01-2027"), 3u) << requests(dir);
  EXPECT_NE(exportedCsv(dir).find("2027-01-07,AMBERBUD,12.60,1250000\n"), std::string::npos);
}

#ifndef _WIN32
// Where gumbo is not installed the first page is refused naming it, the database as it was.
TEST(FetchWithoutGumbo, TheFirstPageIsRefusedNamingTheLibrary) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  ArchiveServer server(dir);
  const std::string before = dir.read("MOX.DAT");
  RunOptions options;
  options.environment = {"MOXDB_FETCH_TODAY=2027-01-08", "MERKASTO_FAULT_NO_LIBRARY=libgumbo.so.1"};
  preloadFaultShim(options);
  options.timeoutSeconds = 180;
  options.errors = ErrorOutput::joined;
  RunResult result = runMoxdb(dir, fetchWords(server), options);
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find(": do czytania stron archiwum potrzebna jest biblioteka "
                               "libgumbo.so.1\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  EXPECT_FALSE(dir.exists("MOX.OLD"));
}
#endif

TEST(FetchSource, OnlyHttpsOrLoopbackHttpIsAsked) {
  const char* refused[] = {"http://example.org/archiwum", "ftp://127.0.0.1/a",
                           "http://127.0.0.1.example.org/a", "http://localhostx/a"};
  for (const char* source : refused) {
    SCOPED_TRACE(source);
    std::unique_ptr<TempDir> made(newTestDir());
    const TempDir& dir = *made;
    dir.write("MOX.DAT", storedDatabase().bytes());
    RunResult result = runMoxdb(dir, {"fetch", "--source", source});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("tylko adres https"), std::string::npos) << result.output;
  }
}

#ifndef _WIN32
// Killing and interrupting a run at a chosen point need POSIX processes and signals.

// `moxdb fetch` started in `dir` for the week, its output thrown away, not waited for.
pid_t startFetch(const TempDir& dir, const ArchiveServer& server) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    setenv("MOXDB_FETCH_TODAY", "2027-01-08", 1);
    std::vector<std::string> words = fetchWords(server);
    std::vector<char*> argv{const_cast<char*>(MOXDB_BINARY)};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(MOXDB_BINARY, argv.data());
    _exit(127);
  }
  return child;
}

// Whether the child ended before the archive had `asked` requests (within a bound far above any
// run's time); `waitStatus` then holds its status.
bool endedBefore(const TempDir& dir, pid_t child, size_t asked, int& waitStatus) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (countOf(requests(dir), "\n") < asked && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waitpid(child, &waitStatus, WNOHANG) == child) return true;
  }
  return false;
}

// A run killed at any point leaves the database old or new, and every cached table whole: the
// next run then gives what one uninterrupted run gives.
TEST(FetchKilled, AtAnyPointTheDatabaseIsOldOrNewAndTheCacheWhole) {
  for (int killAfter : {1, 4, 7}) {
    SCOPED_TRACE(killAfter);
    std::unique_ptr<TempDir> made(newTestDir());
    const TempDir& dir = *made;
    layOutWeek(dir);
    ArchiveServer server(dir);
    const std::string before = dir.read("MOX.DAT");
    const pid_t child = startFetch(dir, server);
    int waitStatus = 0;
    if (!endedBefore(dir, child, static_cast<size_t>(killAfter), waitStatus)) {
      kill(child, SIGKILL);
      waitpid(child, &waitStatus, 0);
    }
    const std::string now = dir.read("MOX.DAT");
    if (now != before) {
      EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
    }
    // A kill may leave the writer's new file, never a short file under a table's name.
    for (const std::string& name : cachedNames(dir)) {
      if (name.ends_with(".html.NEW")) continue;
      EXPECT_EQ(dir.read("archiwum-gpw/" + name), servedFor(dir, name)) << name;
    }
    RunResult rest = fetched(dir, server, "2027-01-08");
    EXPECT_EQ(rest.status, 0) << rest.output;
    EXPECT_EQ(exportedCsv(dir), WEEK_CSV);
  }
}

TEST(FetchInterrupted, CtrlCStopsBeforeTheNextRequestAndSavesNothing) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  ArchiveServer server(dir);
  const std::string before = dir.read("MOX.DAT");
  const pid_t child = startFetch(dir, server);
  int waitStatus = 0;
  ASSERT_FALSE(endedBefore(dir, child, 2, waitStatus));
  kill(child, SIGINT);
  waitpid(child, &waitStatus, 0);
  ASSERT_TRUE(WIFEXITED(waitStatus));
  EXPECT_EQ(WEXITSTATUS(waitStatus), 1);
  EXPECT_EQ(dir.read("MOX.DAT"), before);
  EXPECT_FALSE(dir.exists("MOX.OLD"));
  // At most the date in progress was finished.
  EXPECT_LE(countOf(requests(dir), "\n"), 3u) << requests(dir);
}

// On a terminal a backfill of more than five dates shows its progress on one line; elsewhere
// nothing of it is written.
TEST(FetchProgress, ALongBackfillShowsItsProgressOnATerminalOnly) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  // From New Year's Day, a holiday, over the stored Monday: six dates.
  dir.write("pages/10-01-01-2027.html", archivePage({}));
  dir.write("pages/10-04-01-2027.html", sharesPage(0));
  dir.write("pages/1-04-01-2027.html", indicesPage(0));
  ArchiveServer server(dir);
  dir.write("MOX.START", dir.read("MOX.DAT"));
  std::string command = std::string("MOXDB_FETCH_TODAY=2027-01-08 '") + MOXDB_BINARY + "'";
  for (const std::string& word : fetchWords(server, {"--from", "2027-01-01"}))
    command += " '" + word + "'";
  TmuxPane pane(100, 30, dir.path(), command);
  ASSERT_TRUE(pane.started());
  ASSERT_TRUE(pane.ended(std::chrono::seconds(180)));
  EXPECT_EQ(pane.status(), 0) << pane.everything();
  EXPECT_NE(pane.everything().find("moxdb: 5 z 6 dni, zostalo 1, jeszcze ok."), std::string::npos)
      << pane.everything();

  dir.write("MOX.DAT", dir.read("MOX.START"));
  std::filesystem::remove_all(dir.path() + "/archiwum-gpw");
  RunResult piped = fetched(dir, server, "2027-01-08", {"--from", "2027-01-01"});
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(piped.output.find(" z 6 dni"), std::string::npos) << piped.output;
}
#endif

TEST(FetchAdd, TheNamesGivenBecomeCompaniesFromTheirRows) {
  std::unique_ptr<TempDir> made(newTestDir());
  const TempDir& dir = *made;
  layOutWeek(dir);
  ArchiveServer server(dir);
  RunResult result = fetched(dir, server, "2027-01-08", {"--add", "otherco"});
  ASSERT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Nowe spolki: OTHERCO (od 2027-01-05)"), std::string::npos)
      << result.output;
  const std::string csv = exportedCsv(dir);
  EXPECT_NE(csv.find("2027-01-05,OTHERCO,9.95,500\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("2027-01-08,OTHERCO,10.10,500\n"), std::string::npos) << csv;
}

}  // namespace
