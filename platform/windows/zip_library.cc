// libzip on Windows is linked in statically, so its functions are a table. The archive comes to
// it as a descriptor that platform/ opened, its name already converted like every other name.
#include "platform/zip_library.h"

const ZipLibrary* zipLibrary() {
  static const ZipLibrary zip{zip_fdopen,
                              zip_close,
                              zip_get_num_entries,
                              zip_get_name,
                              zip_stat_index,
                              zip_fopen_index,
                              zip_fread,
                              zip_fclose,
                              zip_file_get_error,
                              zip_error_code_zip,
                              zip_source_buffer_create,
                              zip_open_from_source,
                              zip_source_free};
  return &zip;
}

const char* zipLibraryName() {
  return "libzip";
}
