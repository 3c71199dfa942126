// Text folded for matching: without regard to case or accents, so that "Café" and "CAFE" meet.
#pragma once

#include <string>
#include <string_view>

// UTF-8 text case-folded, decomposed and without its combining marks (accents), as UTF-8. ASCII text takes a
// fast path; bytes that are not UTF-8 become U+FFFD.
std::string FoldText(std::string_view Text);

// Appends FoldText(Text) to Out, sparing a string per call.
void AppendFolded(std::string_view Text, std::string &Out);
