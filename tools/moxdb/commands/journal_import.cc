// moxdb journal --import: brokers' exports of trades added to the journal. Each file is read by
// the broker's reader its own header lines name; every share's name becomes a database code; the
// lines the journal already holds are left out; the journal is written once, through the same
// rotation as the database (the old one kept as FILE.OLD), after the whole result has been read
// back and replayed by the journal's own reader.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/quote_database.h"
#include "platform/files.h"
#include "tools/moxdb/brokers/broker_file.h"
#include "tools/moxdb/brokers/broker_import.h"
#include "tools/moxdb/commands/handlers.h"
#include "tools/moxdb/common/bounded_input.h"
#include "tools/moxdb/common/command_form.h"
#include "tools/moxdb/common/database_change.h"
#include "tools/moxdb/common/messages.h"
#include "tools/moxdb/common/output_file.h"
#include "tools/moxdb/common/run_databases.h"
#include "tools/moxdb/common/shown_text.h"
#include "tools/moxdb/common/stored_quotes.h"
#include "tools/moxdb/journal/journal_file.h"
#include "tools/moxdb/journal/lots.h"
#include "tools/moxdb/view/view.h"

namespace {

// One file named on the command line: `path` is set first, `bytes` and `file` are filled by
// readBrokerFile. codesOf keeps pointers to the rows inside `file`, so once it has run neither the
// vector of these nor a file's rows may be resized or reordered.
struct ReadFile {
  std::string path;
  std::vector<uint8_t> bytes;
  BrokerFile file;
};

// A view, not a copy: it holds only while the vector lives unchanged. An empty vector gives empty
// text, which is how a journal that does not exist yet reaches the merge.
std::string_view textOf(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// False with `problem` set; `unknown` set too for a file no broker's reader knows, whose refusal
// is a line for each broker.
bool readBrokerFile(ReadFile& read, bool& unknown, std::string& problem) {
  if (!readInputFile(read.path, INPUT_LIMIT, read.bytes, problem)) return false;
  const std::string_view bytes = textOf(read.bytes);
  // The first reader that detects its format decides. When its read then fails, that failure is
  // the result and no later reader is tried, so `unknown` stays false and the caller reports the
  // problem as an ordinary one.
  for (const BrokerReader& reader : brokerReaders())
    if (reader.detects(bytes)) return reader.read(bytes, read.path, read.file, problem);
  unknown = true;
  // Built whole, with its own "moxdb: " and line ends, because runJournalImport writes it straight
  // to standard error instead of passing it to fail.
  problem = stringFormat(
      "moxdb: %s: to nie jest plik transakcji znanego maklera; nic nie zapisano. Oczekiwano:\n",
      shownText(read.path.data(), read.path.size()).c_str());
  for (const BrokerReader& reader : brokerReaders())
    problem += "  " + std::string(reader.expected) + "\n";
  return false;
}

// The files the import reads and the portfolio, which the journal it writes may not be.
ReadFiles readByImport(const std::vector<ReadFile>& files, const std::string& map,
                       const std::string& database) {
  // The word beside each path is the one journalIsRead puts in its message, as in "dziennik X to
  // plik maklera Y", so it has to fit after "plik".
  ReadFiles read{database, {}};
  for (const ReadFile& file : files) read.others.push_back({file.path, "maklera"});
  if (!map.empty()) read.others.push_back({map, "--map"});
  // The program's portfolio and the backup of it are the user's, as for every output.
  const std::string portfolio = besideDatabase(database, PORTFOLIO_FILE);
  read.others.push_back({portfolio, "portfela"});
  read.others.push_back({changeOf(portfolio).backup, "kopii portfela"});
  return read;
}

// Said before anything is read, in the words of the journal, rather than as the writer would
// refuse it at the end.
bool journalIsRead(const std::string& journal, const ReadFiles& read, std::string& problem) {
  // True means a conflict, with `problem` set: the reverse of the other checks here, which return
  // false when they refuse.
  const std::optional<ReadFileHit> hit = replacedReadFile(journal, read);
  if (!hit) return false;
  problem = stringFormat("dziennik %s to plik %s %s; nic nie zapisano", journal.c_str(), hit->what,
                         hit->path.c_str());
  return true;
}

// A share without a code. `key` is what tells repeats apart; the name, the ISIN and `where`
// ("path:line") are those of the first row that had it.
struct Unknown {
  std::string key, name, isin, where;
};

// Every row's code, or the names no code is known for, each once.
std::vector<Unknown> codesOf(std::vector<ReadFile>& files, const QuoteDatabase* db,
                             const NameMap& map, const std::string& account,
                             std::vector<ImportLine>& lines) {
  std::vector<Unknown> unknown;
  for (size_t i = 0; i < files.size(); ++i) {
    const BrokerFile& file = files[i].file;
    for (const BrokerRow& row : file.rows) {
      // `lines` goes on being filled after a share without a code, so that one run reports all of
      // them; the caller then drops `lines` whole.
      const std::optional<std::string> code = codeOfShare(row, db, map);
      if (!code) {
        // The ISIN identifies the share when the row has one, the name otherwise. Two rows with
        // one ISIN under different names are thus reported once, with the first row's name.
        const std::string key = mapKey(row.isin.empty() ? row.name : row.isin);
        if (std::none_of(unknown.begin(), unknown.end(),
                         [&](const Unknown& seen) { return seen.key == key; }))
          unknown.push_back(
              {key, row.name, row.isin, stringFormat("%s:%d", files[i].path.c_str(), row.line)});
        continue;
      }
      ImportLine line;
      // Points into `files`, which therefore has to outlive `lines`.
      line.row = &row;
      line.code = *code;
      // Joined by single spaces, leaving out what is empty: broker "B" with id "17" and no remarks
      // gives "B 17", and without an id just "B".
      line.remarks = file.broker + (row.id.empty() ? "" : " " + row.id) +
                     (row.remarks.empty() ? "" : " " + row.remarks);
      // --account applies to the rows of every file; without it each file's rows go to an account
      // named after its broker.
      line.account = account.empty() ? file.broker : account;
      line.file = i;
      lines.push_back(line);
    }
  }
  return unknown;
}

// Each line starts with the same choice as the key in codesOf, the ISIN or else the name, followed
// by KOD to be replaced, so it can serve as a line of the --map file. It prints the message itself
// and returns the status to exit with.
int unknownNames(const std::vector<Unknown>& unknown) {
  std::string text = stringFormat(
      "moxdb: %s bez kodu w bazie ani w pliku --map; nic nie zapisano. Dopisz do pliku --map "
      "(NAZWA KOD albo ISIN KOD, KOD spolki z bazy):\n",
      counted(static_cast<long long>(unknown.size()), "papier", "papiery", "papierow").c_str());
  for (const Unknown& name : unknown)
    text += stringFormat(
        "%s KOD    # %s%s%s\n", shownField(name.isin.empty() ? name.name : name.isin).c_str(),
        shownText(name.where.data(), name.where.size()).c_str(), name.isin.empty() ? "" : ", ",
        name.isin.empty() ? "" : shownField(name.name).c_str());
  std::fputs(text.c_str(), stderr);
  return STATUS_FAILED;
}

// The row's price in the journal's form: at most four decimals.
bool pricesFit(const std::vector<ReadFile>& files, std::string& problem) {
  for (const ReadFile& read : files)
    for (const BrokerRow& row : read.file.rows) {
      // Works on a copy; the row keeps its price as read. Trailing zeros do not count as decimals:
      // 12.345000 is 12345000 with exponent -6, becomes 123450 with -4 and fits, while 1.23456
      // stops at exponent -5 on its last digit 6 and is refused.
      Decimal price = row.price;
      while (price.exponent < -4 && price.significand % 10 == 0) {
        price.significand /= 10;
        ++price.exponent;
      }
      if (price.exponent < -4) {
        problem = stringFormat(
            "%s:%d: kurs %s ma wiecej niz 4 miejsca po przecinku; nic nie "
            "zapisano",
            read.path.c_str(), row.line, decimalText(row.price, false).c_str());
        return false;
      }
    }
  return true;
}

std::string summaryOf(const ReadFile& read, size_t added, size_t duplicates) {
  const BrokerFile& file = read.file;
  std::string text = stringFormat(
      "%s: %s, %s\n  wiersze tabeli: %d; dodane: %zu; juz w dzienniku: %zu\n", read.path.c_str(),
      file.broker.c_str(), file.form.c_str(), file.rowsRead, added, duplicates);
  std::string skipped;
  // The index is cast to SkipReason, so the reasons must be numbered from 0 without gaps up to
  // SKIP_REASONS.
  for (size_t i = 0; i < SKIP_REASONS; ++i)
    if (file.skipped[i] > 0)
      skipped += stringFormat("%s%s %d", skipped.empty() ? "" : ", ",
                              skipReasonText(static_cast<SkipReason>(i)), file.skipped[i]);
  text += "  pominiete: " + (skipped.empty() ? std::string("brak") : skipped) + "\n";
  if (!file.rows.empty()) {
    // The dates are searched for, not taken from the ends, so the range does not depend on the
    // order of the rows. Both iterators are dereferenced, which the check for empty rows allows.
    auto [first, last] =
        std::minmax_element(file.rows.begin(), file.rows.end(),
                            [](const BrokerRow& a, const BrokerRow& b) { return a.date < b.date; });
    text += stringFormat("  transakcje od %s do %s\n", isoText(first->date).c_str(),
                         isoText(last->date).c_str());
  }
  if (file.withoutDividends)
    text += "  dywidend ten plik nie ma: dopisz je z historii finansowej (gotowkowej) maklera\n";
  return text;
}

}  // namespace

int runJournalImport(const Arguments& arguments) {
  const std::string databasePath = arguments.text("--db");
  const std::string journal = journalPath(arguments, databasePath);
  const std::string mapPath = arguments.text("--map");
  std::vector<ReadFile> files(arguments.positional.size());
  // The paths come before readByImport, which copies them into the list the journal is checked
  // against.
  for (size_t i = 0; i < files.size(); ++i) files[i].path = arguments.positional[i];
  std::string problem;
  const ReadFiles readFiles = readByImport(files, mapPath, databasePath);
  if (journalIsRead(journal, readFiles, problem)) return fail(problem);

  const bool dryRun = arguments.has("--dry-run");
  // Taken before the journal is read, so that the text merged below is still the one replaced at
  // the end. A dry run writes nothing and takes no lock.
  if (!dryRun && !lockFolderOf(journal, problem)) return fail(problem);
  // Stays null when there is no database file, and the codes are then looked for without it. A
  // file that exists but does not load ends the import.
  const QuoteDatabase* db = nullptr;
  if (fileExists(databasePath.c_str())) {
    QuoteDatabase& loaded = runDatabase(DatabaseSlot::first);
    if (!loadQuotes(databasePath, loaded, problem)) return fail(problem);
    db = &loaded;
  }
  NameMap map;
  if (!mapPath.empty()) {
    std::vector<uint8_t> bytes;
    if (!readInputFile(mapPath, INPUT_LIMIT, bytes, problem) ||
        !readNameMap(textOf(bytes), mapPath, map, problem))
      return fail(problem);
  }
  for (ReadFile& read : files) {
    bool unknown = false;
    if (readBrokerFile(read, unknown, problem)) continue;
    if (!unknown) return fail(problem);
    std::fputs(problem.c_str(), stderr);
    return STATUS_FAILED;
  }
  if (!pricesFit(files, problem)) return fail(problem);

  // A file lists the newest first: read from its end, fills of one second keep their order.
  for (ReadFile& read : files) {
    // Turned only when the last row is earlier than the first by date and second; equal ends leave
    // the order alone. This has to precede codesOf, whose pointers would lead to other rows after
    // a reversal.
    std::vector<BrokerRow>& rows = read.file.rows;
    if (rows.size() > 1 && std::pair(rows.back().date, rows.back().secondOfDay) <
                               std::pair(rows.front().date, rows.front().secondOfDay))
      std::reverse(rows.begin(), rows.end());
  }
  std::vector<ImportLine> lines;
  const std::vector<Unknown> unknown = codesOf(files, db, map, arguments.text("--account"), lines);
  if (!unknown.empty()) return unknownNames(unknown);

  std::vector<uint8_t> existing;
  std::vector<JournalEntry> entries;
  // A missing journal is no error: `existing` and `entries` stay empty and the merge starts from
  // nothing.
  const bool exists = fileExists(journal.c_str());
  if (exists && (!readInputFile(journal, INPUT_LIMIT, existing, problem) ||
                 !parseJournal(textOf(existing), journal, entries, problem)))
    return fail(problem);
  MergedJournal merged;
  if (!mergeIntoJournal(textOf(existing), entries, lines, files.size(), journal, merged, problem))
    return fail(problem);

  // The journal as it will be, read back and replayed whole before it is written.
  std::vector<JournalEntry> result;
  if (!parseJournal(merged.text, journal, result, problem)) return fail(problem);
  // Asked before applyAll, so that all the codes sold without a holding are listed together with
  // the advice on subscription rights.
  const std::vector<std::string> short_ = soldWithoutHolding(result);
  if (!short_.empty()) {
    std::string text =
        "moxdb: sprzedaz akcji, ktorych rachunek nie ma; nic nie zapisano. Prawa poboru (-PP) "
        "otrzymane bez kupna wpisz do dziennika jako przyjecie (Cena 0) przed sprzedaza albo "
        "przypisz im w --map kod spolki:\n";
    for (const std::string& code : short_) text += "  " + code + "\n";
    std::fputs(text.c_str(), stderr);
    return STATUS_FAILED;
  }
  Ledger ledger;
  // The ledger itself is not used afterwards; only whether the replay succeeds matters.
  if (!applyAll(result, journal, ledger, problem)) return fail(problem);

  std::string text;
  for (size_t i = 0; i < files.size(); ++i)
    text += summaryOf(files[i], merged.addedOf[i], merged.duplicateOf[i]);
  // Placed after all the checks above, so a dry run refuses whatever they would refuse in a real
  // one.
  if (dryRun) {
    text += stringFormat(
        "Bez zapisu (--dry-run); %s dopisalby %s:\n", journal.c_str(),
        counted(static_cast<long long>(merged.added.size()), "wiersz", "wiersze", "wierszy")
            .c_str());
    if (!merged.added.empty()) text += std::string(NEW_JOURNAL_HEADER) + "\n";
    for (const ImportLine* line : merged.added) {
      const std::string shown = journalLineText(*line);
      text += shownText(shown.data(), shown.size()) + "\n";
    }
    if (!writeOutput("", text, {}, problem)) return fail(problem);
    return STATUS_OK;
  }
  // With nothing to add the journal is not rewritten, so the backup from an earlier import is not
  // replaced by an identical copy.
  if (merged.added.empty()) {
    text += stringFormat("Nic nowego; %s bez zmian\n", journal.c_str());
    if (!writeOutput("", text, {}, problem)) return fail(problem);
    return STATUS_OK;
  }
  std::string backup;
  // `readFiles` goes along so the writer can refuse those files as its target too. `backup` stays
  // empty when no earlier journal was kept, and the message then leaves it out.
  if (!writeFile(journal, merged.text, readFiles, true, problem, &backup)) return fail(problem);
  text += stringFormat(
      "Dopisano %s do %s%s\n",
      counted(static_cast<long long>(merged.added.size()), "wiersz", "wiersze", "wierszy").c_str(),
      journal.c_str(),
      backup.empty() ? "" : stringFormat(" (poprzedni w %s)", backup.c_str()).c_str());
  if (!writeOutput("", text, {}, problem)) return fail(problem);
  return STATUS_OK;
}
