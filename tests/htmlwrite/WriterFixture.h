// Small helpers for the writer's tests: trees built node by node, temporary directories, lines joined by CR LF.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "linktree/uLinkTree.h"
#include "tests/support/TempDir.h"

// Trees grow through the nodes these helpers return: each one serves as the parent of the next
// call, and nullptr puts a node at the top level. A link differs from a folder in that its images
// are set to false, and each node gets its own record, titled as its caption.
inline TLinkTreeNode *AddLink(TLinkTree &Tree,
                              TLinkTreeNode *Parent,
                              std::string Title,
                              std::string URL,
                              std::string Notes = {},
                              std::uint8_t Kind = lkLocalFile)
{
    auto record = std::make_shared<TZQURLLink>();
    // Copied, not moved, because the same string becomes the node's caption further down and is
    // moved only there.
    record->Title = Title;
    record->URL = std::move(URL);
    record->Notes = std::move(Notes);
    record->Kind = Kind;
    TLinkTreeNode *link = Tree.AddChild(Parent, std::move(Title), record);
    link->SetImages(false);
    return link;
}

inline TLinkTreeNode *
AddFolder(TLinkTree &Tree, TLinkTreeNode *Parent, std::string Caption, std::string URL, std::string Notes)
{
    auto record = std::make_shared<TZQURLLink>();
    // The record takes its copy before Caption is moved into the node.
    record->Title = Caption;
    record->URL = std::move(URL);
    record->Notes = std::move(Notes);
    return Tree.AddChild(Parent, std::move(Caption), record);
}

// Every line followed by CR LF.
inline std::string CrLfLines(std::initializer_list<std::string_view> Lines)
{
    std::string text;
    for (std::string_view line : Lines)
    {
        text += line;
        text += "\r\n";
    }
    return text;
}
