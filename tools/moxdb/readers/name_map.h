// The map file of `import --map` and `journal --import --map`: what a ticker or a broker's name
// for a share is as a database code.
#pragma once

#include <map>
#include <string>
#include <string_view>

// "NAME CODE" or "ISIN CODE" a line, '#' to the line's end a comment. The last word is the code,
// the words before it the name, so a fund's name may hold blanks. Names are compared as mapKey
// makes them.
struct NameMap {
  std::map<std::string, std::string>
      codes;  // mapKey of the name -> the code as codeOfName gives it
};
// False with `problem` set to "PATH:LINE: what is wrong" (in Polish).
bool readNameMap(std::string_view bytes, const std::string& path, NameMap& map,
                 std::string& problem);
// A name as compared: as codeOfName makes it (upper case, '_' a blank), each run of blanks one.
std::string mapKey(std::string_view name);
