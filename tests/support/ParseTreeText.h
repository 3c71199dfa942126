// Parsed HTML trees written as indented text, so tests compare whole trees at once.
#pragma once

#include <string>

#include "htmlread/hierarchy.h"

// One line per node under Root (Root itself not shown), two blanks of indent per level:
// <name attr ...> for an element (with " /" when Empty), "text" for text (CR and LF as \r, \n),
// !-- text for a comment, !name text for a declaration, CDATA[text], and () for a node of kind 0.
std::string DumpParse(const THierarchyNode &Root);
