// libzip's functions that moxdb reads archives with, found the way the system links them: loaded
// on first use where the library is shared, a table of the linked-in functions where it is not.
#pragma once

#include <zip.h>

struct ZipLibrary {
  decltype(&zip_fdopen) open;
  decltype(&zip_close) close;
  decltype(&zip_get_num_entries) countEntries;
  decltype(&zip_get_name) name;
  decltype(&zip_stat_index) stat;
  decltype(&zip_fopen_index) openMember;
  decltype(&zip_fread) read;
  decltype(&zip_fclose) closeMember;
  decltype(&zip_file_get_error) memberError;
  decltype(&zip_error_code_zip) errorCode;
  // An archive held in memory (a workbook a reader was handed as bytes).
  decltype(&zip_source_buffer_create) bufferSource;
  decltype(&zip_open_from_source) openSource;
  decltype(&zip_source_free) freeSource;
};

// The functions, or null when the library cannot be loaded.
const ZipLibrary* zipLibrary();
// The library's name for a message that it is missing.
const char* zipLibraryName();
