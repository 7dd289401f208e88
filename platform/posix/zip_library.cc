// libzip brings libcrypto along, whose loading alone made every command start 0.7 ms later
// (twice the start of a command without it), so it is opened only when an archive is read.
#include "platform/zip_library.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool bind(void* library, const char* symbol, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, symbol));
  return function != nullptr;
}

}  // namespace

const ZipLibrary* zipLibrary() {
  static ZipLibrary zip;
  static bool tried = false, loaded = false;
  if (tried) return loaded ? &zip : nullptr;
  tried = true;
  void* library = dlopen(LIBZIP_SONAME, RTLD_NOW | RTLD_LOCAL);
  loaded = library != nullptr && bind(library, "zip_fdopen", zip.open) &&
           bind(library, "zip_close", zip.close) &&
           bind(library, "zip_get_num_entries", zip.countEntries) &&
           bind(library, "zip_get_name", zip.name) && bind(library, "zip_stat_index", zip.stat) &&
           bind(library, "zip_fopen_index", zip.openMember) &&
           bind(library, "zip_fread", zip.read) && bind(library, "zip_fclose", zip.closeMember) &&
           bind(library, "zip_file_get_error", zip.memberError) &&
           bind(library, "zip_error_code_zip", zip.errorCode) &&
           bind(library, "zip_source_buffer_create", zip.bufferSource) &&
           bind(library, "zip_open_from_source", zip.openSource) &&
           bind(library, "zip_source_free", zip.freeSource);
  return loaded ? &zip : nullptr;
}

const char* zipLibraryName() {
  return LIBZIP_SONAME;
}
