// expat on Windows is linked in statically, so its functions are a table.
#include "platform/expat_library.h"

const ExpatLibrary* expatLibrary() {
  static const ExpatLibrary expat{
      XML_ParserCreateNS,          XML_ParserFree,           XML_SetUserData, XML_SetElementHandler,
      XML_SetCharacterDataHandler, XML_SetEntityDeclHandler, XML_StopParser,  XML_Parse,
      XML_GetCurrentLineNumber,    XML_GetErrorCode,         XML_ErrorString};
  return &expat;
}

const char* expatLibraryName() {
  return "expat";
}
