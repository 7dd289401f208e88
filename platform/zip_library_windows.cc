// libzip on Windows is linked in statically, so its functions are a table. Only the opening
// differs: the archive's name is converted to UTF-16 like every other name, where libzip's own
// zip_open would read it in the ANSI code page.
#include "platform/windows_names.h"
#include "platform/zip_library.h"

namespace {

zip_t* openArchive(const char* path, int flags, int* error) {
  static wchar_t name[4096];
  if (!wideName(path, name, sizeof name / sizeof name[0])) {
    *error = ZIP_ER_OPEN;
    return nullptr;
  }
  zip_error_t problem;
  zip_error_init(&problem);
  zip_source_t* source = zip_source_win32w_create(name, 0, -1, &problem);
  zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, flags, &problem);
  if (archive == nullptr && source != nullptr) zip_source_free(source);
  *error = zip_error_code_zip(&problem);
  zip_error_fini(&problem);
  return archive;
}

}  // namespace

const ZipLibrary* zipLibrary() {
  static const ZipLibrary zip{openArchive,    zip_close,       zip_get_num_entries, zip_get_name,
                              zip_stat_index, zip_fopen_index, zip_fread,           zip_fclose};
  return &zip;
}

const char* zipLibraryName() {
  return "libzip";
}
