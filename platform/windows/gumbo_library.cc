// gumbo on Windows is linked in statically, so its functions are a table.
#include "platform/gumbo_library.h"

const GumboLibrary* gumboLibrary() {
  static const GumboLibrary gumbo{&kGumboDefaultOptions, gumbo_parse_with_options,
                                  gumbo_destroy_output};
  return &gumbo;
}

const char* gumboLibraryName() {
  return "gumbo";
}
