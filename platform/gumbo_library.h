// gumbo's functions that moxdb fetch reads the archive's pages with: loaded on first use where
// the library is shared, the linked-in functions where it is not.
#pragma once

#include <gumbo.h>

struct GumboLibrary {
  const GumboOptions* defaultOptions;
  decltype(&gumbo_parse_with_options) parse;
  decltype(&gumbo_destroy_output) destroy;
};

// The functions, or null when the library cannot be loaded.
const GumboLibrary* gumboLibrary();
// The library's name for a message that it is missing.
const char* gumboLibraryName();
