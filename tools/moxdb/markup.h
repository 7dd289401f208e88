// Text placed into HTML or SVG markup, for the pictures and the report page.
#pragma once

#include <string>
#include <string_view>

// `text` with & < > " ' written as entities and control bytes as '?', so that it is safe both as
// element text and inside a quoted attribute. Bytes from 0x80 up pass as they are: the caller
// hands in UTF-8 (or ASCII).
std::string markupText(std::string_view text);
