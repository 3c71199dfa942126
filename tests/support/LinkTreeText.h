// Link trees written as indented text, two blanks a level, so that tests compare whole trees at once.
#pragma once

#include <functional>
#include <string>

#include "linktree/uLinkTree.h"
#include "tests/support/Escaped.h" // for the dumps that a test writes with IndentedTree

// A node's text in a dump, without the indent and the line end.
using TNodeLine = std::function<std::string(const TLinkTreeNode &Node)>;

// The one walk behind every dump: a line per node of Tree in pre-order, indented two blanks a level.
std::string IndentedTree(const TLinkTree &Tree, const TNodeLine &Line);
// A line per node below Under (Under itself not shown), its children unindented; with SortedByCaption the
// siblings come in the order of their captions, for trees whose order the file system decides.
std::string IndentedSubtree(const TLinkTreeNode &Under, const TNodeLine &Line, bool SortedByCaption = false);

// What follows a caption in TreeText.
struct TTreeMarks
{
    bool Folders = false; // "/" after a folder
    bool Cut = false;     // "~" after the node marked for cutting
};

// The captions, with the marks asked for.
std::string TreeText(const TLinkTree &Tree, TTreeMarks Marks = {});

// The caption, then title= when the record's title differs from it, url=, notes= and kind= when not empty or
// 0; " (no record)" for a node without one.
std::string DumpLinks(const TLinkTree &Tree);
