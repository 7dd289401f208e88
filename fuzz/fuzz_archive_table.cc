// moxdb fetch's reader of the archive's pages: any bytes either give a table that keeps the
// reader's promises, an answer told for what it is, or a refusal naming the page.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/moxdb/fetch/archive_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (TableType type : {TableType::shares, TableType::indices}) {
    ArchiveTable table;
    std::string problem;
    if (!readArchiveTable("a", bytes, type, table, problem)) {
      if (problem.rfind("a: ", 0) != 0) std::abort();
      continue;
    }
    if ((table.kind == TableKind::notTable) == table.what.empty()) std::abort();
    // A table's rows may all lack a close; an empty table and an answer that is none have no rows.
    if (table.kind != TableKind::quotes && !table.rows.empty()) std::abort();
    for (const ArchiveRow& row : table.rows)
      if (row.name.empty() || !std::isfinite(row.close) || !std::isfinite(row.volume) ||
          row.volume < 0 || (row.noVolume && row.volume != 0))
        std::abort();
  }
  return 0;
}
