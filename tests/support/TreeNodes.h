// Trees built by hand for tests, node by node, as the reader makes them.
#pragma once

#include <memory>
#include <string>

#include "linktree/uLinkTree.h"

// Adds a link or folder as Parent's last child, with a record of its own titled as its caption.
inline TLinkTreeNode *AddNode(TLinkTree &Tree,
                              TLinkTreeNode *Parent,
                              const std::string &Caption,
                              bool Folder,
                              const std::string &URL = "",
                              const std::string &Notes = "")
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Caption;
    record->URL = URL;
    record->Notes = Notes;
    TLinkTreeNode *node = Tree.AddChild(Parent, Caption, record);
    node->SetImages(Folder);
    return node;
}
