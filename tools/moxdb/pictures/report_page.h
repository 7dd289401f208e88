// The report's HTML: one page that needs nothing but itself (its style and pictures inline, no
// script, no outside reference), readable in a phone's width and printable on A4. Pure
// functions: the pieces come in as text, the page comes out.
#pragma once

#include <string>
#include <vector>

#include "tools/moxdb/pictures/text_table.h"

// A table of the tool's views as HTML, inside a box that scrolls sideways on its own when the
// window is narrower than the table. The first row is the heading; a rise or fall is marked by
// its class; `lastIsTotal` marks the last row as the sum of the others. Texts in UTF-8.
std::string htmlTable(const TextTable& table, const std::string& caption, bool lastIsTotal = false);

// One section of the page: a heading and its content (HTML).
struct PageSection {
  std::string id;
  std::string heading;  // UTF-8
  std::string content;
};

// The whole document; `title` and `lead` (the paragraph under the main heading) in UTF-8.
std::string htmlPage(const std::string& title, const std::string& lead,
                     const std::vector<PageSection>& sections);

// A paragraph of text.
std::string htmlParagraph(const std::string& text, const char* kind = nullptr);
