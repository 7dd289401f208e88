// Loading expat made every command start later though only a workbook needs it, so it is opened
// when the first workbook's part is read.
#include "platform/expat_library.h"

#include "platform/posix/library_symbols.h"

// The first call loads the library and fills the table; later calls return the same table, or null
// again without another attempt.
const ExpatLibrary* expatLibrary() {
  static ExpatLibrary expat;
  static bool tried = false, loaded = false;
  if (tried) return loaded ? &expat : nullptr;
  tried = true;
  // RTLD_NOW makes an unresolved symbol fail here, not in the middle of a parse. The handle is not
  // closed, since the table's pointers lead into the library.
  void* library = dlopen(EXPAT_SONAME, RTLD_NOW | RTLD_LOCAL);
  // The chain ends at the first missing symbol and leaves the table partly filled; `loaded` then
  // stays false and keeps it from callers.
  loaded = library != nullptr && bindSymbol(library, "XML_ParserCreateNS", expat.createParser) &&
           bindSymbol(library, "XML_ParserFree", expat.freeParser) &&
           bindSymbol(library, "XML_SetUserData", expat.setUserData) &&
           bindSymbol(library, "XML_SetElementHandler", expat.setElementHandler) &&
           bindSymbol(library, "XML_SetCharacterDataHandler", expat.setTextHandler) &&
           bindSymbol(library, "XML_SetEntityDeclHandler", expat.setEntityHandler) &&
           bindSymbol(library, "XML_StopParser", expat.stop) &&
           bindSymbol(library, "XML_Parse", expat.parse) &&
           bindSymbol(library, "XML_GetCurrentLineNumber", expat.lineNumber) &&
           bindSymbol(library, "XML_GetErrorCode", expat.errorCode) &&
           bindSymbol(library, "XML_ErrorString", expat.errorString);
  return loaded ? &expat : nullptr;
}

const char* expatLibraryName() {
  return EXPAT_SONAME;
}
