// Link trees for the bookmark tests: built from a few calls, and written as indented text to compare whole.
#pragma once

#include <memory>
#include <string>

#include "linktree/uLinkTree.h"
#include "tests/support/LinkTreeText.h"

inline TLinkTreeNode *
AddFolder(TLinkTree &Tree, TLinkTreeNode *Parent, const std::string &Caption, const std::string &Notes = "")
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Caption;
    record->Notes = Notes;
    TLinkTreeNode *node = Tree.AddChild(Parent, Caption, record);
    node->SetImages(true);
    if (Parent)
        Parent->SetHasChildren(true);
    return node;
}

inline TLinkTreeNode *AddLink(TLinkTree &Tree,
                              TLinkTreeNode *Parent,
                              const std::string &Title,
                              const std::string &URL,
                              const std::string &Notes = "")
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Title;
    record->URL = URL;
    record->Notes = Notes;
    record->Kind = IsReaderWebAddress(URL) ? lkSameWindow : lkLocalFile;
    TLinkTreeNode *node = Tree.AddChild(Parent, Title, record);
    node->SetImages(false);
    if (Parent)
        Parent->SetHasChildren(true);
    return node;
}

// One line per node: "+" for a folder, "-" for a link, the caption, then url= and notes= when not empty.
inline std::string BookmarkTreeText(const TLinkTree &Tree)
{
    return IndentedTree(Tree,
                        [](const TLinkTreeNode &Node)
                        {
                            std::string line = (IsFolder(&Node) ? "+ " : "- ") + Node.Caption();
                            if (const auto &r = Node.Record())
                            {
                                if (!r->URL.empty())
                                    line += " url=" + r->URL;
                                if (!r->Notes.empty())
                                    line += " notes=" + r->Notes;
                            }
                            return line;
                        });
}
