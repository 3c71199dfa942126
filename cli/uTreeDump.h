// Prints a link tree as read: indented text for people, JSON for programs.
#pragma once

#include <ostream>

class TLinkTree;

// One line per node, indented two blanks a level: "+" for a folder or "-" for a link, and its caption;
// under it, when it has a record, its URL, Title, Notes and Kind, strings quoted with C escapes.
void DumpTreeText(const TLinkTree &Tree, std::ostream &Out);

// An array of the top-level nodes, each an object with "caption", "folder" (true when the node shows the
// folder image), "url", "title", "notes", "kind" (all null without a record) and "children".
void DumpTreeJson(const TLinkTree &Tree, std::ostream &Out);
