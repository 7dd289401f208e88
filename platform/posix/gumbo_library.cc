// Loading gumbo made every command start later though only fetch reads a page, so it is opened
// when the first page is read.
#include "platform/gumbo_library.h"

#include "platform/posix/library_symbols.h"

const GumboLibrary* gumboLibrary() {
  static GumboLibrary gumbo;
  static bool tried = false, loaded = false;
  if (tried) return loaded ? &gumbo : nullptr;
  tried = true;
  void* library = dlopen(GUMBO_SONAME, RTLD_NOW | RTLD_LOCAL);
  loaded = library != nullptr &&
           bindSymbol(library, "kGumboDefaultOptions", gumbo.defaultOptions) &&
           bindSymbol(library, "gumbo_parse_with_options", gumbo.parse) &&
           bindSymbol(library, "gumbo_destroy_output", gumbo.destroy);
  return loaded ? &gumbo : nullptr;
}

const char* gumboLibraryName() {
  return GUMBO_SONAME;
}
