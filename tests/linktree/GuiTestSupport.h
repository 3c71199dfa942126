// Trees written as indented text for the GUI tests: two spaces a level, a trailing "/" for a folder.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linktree/uLinkTree.h"
#include "tests/support/LinkTreeText.h"

// Adds the outline under Parent (none: the top level). Every node gets a record titled as its caption.
inline void BuildTree(TLinkTree &Tree, const std::string &Outline, TLinkTreeNode *Parent = nullptr)
{
    std::istringstream lines(Outline);
    std::string line;
    std::vector<TLinkTreeNode *> levels;
    while (std::getline(lines, line))
    {
        std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos)
            continue;
        std::size_t level = indent / 2;
        std::string caption = line.substr(indent);
        bool folder = !caption.empty() && caption.back() == '/';
        if (folder)
            caption.pop_back();
        levels.resize(level);
        auto record = std::make_shared<TZQURLLink>();
        record->Title = caption;
        TLinkTreeNode *node = Tree.AddChild(level == 0 ? Parent : levels.back(), caption, record);
        node->SetImages(folder);
        levels.push_back(node);
    }
}

// The tree as indented text, folders marked with "/" and cut nodes with "~".
inline std::string DumpTree(const TLinkTree &Tree)
{
    return TreeText(Tree, {.Folders = true, .Cut = true});
}

// The first node in pre-order with this caption, or none.
inline TLinkTreeNode *FindNode(const TLinkTree &Tree, const std::string &Caption)
{
    TLinkTreeNode *found = nullptr;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            if (found == nullptr && Node->Caption() == Caption)
                found = Node;
        });
    return found;
}
