#include "reports/split.h"

#include "database/quote_database.h"
#include "platform/console.h"
#include "reports/split_prices.h"
#include "reports/typed_number.h"

namespace {

void listCompanies() {
  consolePrint("\n");
  for (int i = 0; i < quoteDatabase.companyCount; ++i) {
    const char* format = i % 4 == 0 ? "\n%d : %s   " : "%d : %s   ";
    consolePrint(format, quoteDatabase.companies[i].companyNumber,
                 terminalSafe(quoteDatabase.companyCodes[i].data()));
  }
}

// The index comes from the number alone: companies are numbered 101, 102, ... in table order.
int askCompanyIndex() {
  for (;;) {
    consolePrint("\n\n Kod spolki kt\xA2ra wykonala split akcji : ");
    int index = typedNumber(readToken()) - FIRST_COMPANY_NUMBER;
    if (index >= 0 && index < quoteDatabase.companyCount) return index;
  }
}

// Rows to adjust; a session beyond the newest would reach rows that hold no session.
int askRowCount() {
  for (;;) {
    consolePrint("\n Numer ostatniej sesji PRZED splitem   : ");
    int rows = typedNumber(readToken()) - quoteDatabase.droppedCount;
    if (rows > 0 && rows <= quoteDatabase.sessionCount) return rows;
  }
}

// Below 1 there is no split: 0 would divide by zero and a negative ratio would make prices
// negative.
int askRatio() {
  for (;;) {
    consolePrint("\n Na ile akcji podzielono kazda stara ? : ");
    int ratio = typedNumber(readToken());
    if (ratio >= 1) return ratio;
  }
}

}  // namespace

void recordSplit() {
  listCompanies();
  const int index = askCompanyIndex();
  const int rows = askRowCount();
  const int ratio = askRatio();
  splitPrices(quoteDatabase, index, rows, SplitRatio{ratio, 1});
}
