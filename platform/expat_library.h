// expat's functions that moxdb reads workbooks' parts with: loaded on first use where the
// library is shared, the linked-in functions where it is not.
#pragma once

#include <expat.h>

struct ExpatLibrary {
  decltype(&XML_ParserCreateNS) createParser;
  decltype(&XML_ParserFree) freeParser;
  decltype(&XML_SetUserData) setUserData;
  decltype(&XML_SetElementHandler) setElementHandler;
  decltype(&XML_SetCharacterDataHandler) setTextHandler;
  decltype(&XML_SetEntityDeclHandler) setEntityHandler;
  decltype(&XML_StopParser) stop;
  decltype(&XML_Parse) parse;
  decltype(&XML_GetCurrentLineNumber) lineNumber;
  decltype(&XML_GetErrorCode) errorCode;
  decltype(&XML_ErrorString) errorString;
};

// The functions, or null when the library cannot be loaded.
const ExpatLibrary* expatLibrary();
// The library's name for a message that it is missing.
const char* expatLibraryName();
