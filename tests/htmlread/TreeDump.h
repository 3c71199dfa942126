// Parsed HTML trees and link trees written as indented text, so tests compare whole trees at once.
#pragma once

#include <string>
#include <string_view>

#include "htmlread/hierarchy.h"
#include "linktree/uLinkTree.h"

// S with every CR and LF written as \r and \n, so that a dump keeps one line per node.
std::string Escaped(std::string_view S);

// One line per node under Root (Root itself not shown), two blanks of indent per level:
// <name attr ...> for an element (with " /" when Empty), "text" for text (CR and LF as \r, \n),
// !-- text for a comment, !name text for a declaration, CDATA[text], and () for a node of kind 0.
std::string DumpParse(const THierarchyNode &Root);

// One line per node: caption, then url=, notes= and kind= when not empty or 0.
std::string DumpLinks(const TLinkTree &Tree);
