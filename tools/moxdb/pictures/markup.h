// Text placed into HTML or SVG markup, for the pictures and the report page.
#pragma once

#include <string>
#include <string_view>

// `text` with & < > " ' written as entities, so that it is safe both as element text and inside
// a quoted attribute. UTF-8 passes as it is; a control character, and a byte that is not part
// of a well-formed UTF-8 character (a file name can hold any), becomes '?', so that the markup
// is always well-formed UTF-8 without a character an HTML parser refuses.
std::string markupText(std::string_view text);
