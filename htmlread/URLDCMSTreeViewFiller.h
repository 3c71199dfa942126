// The link-file reader: parses an HTML text and maps its headings, definition lists, anchors, paragraphs
// and descriptions onto folders and links of a TLinkTree.
//
// To read a text into a tree, call ReadLinkText (or ReadLinkFile for a file on disk); the reader class is
// there for callers that keep one reader and want its events.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "htmlread/URLFiller.h"
#include "linktree/uLinkTree.h"

class THTMLDCMSTreeViewPArser : public THTMLFullPArser
{
public:
    // The tree to fill; not owned. With none, FillTree only parses.
    TLinkTree *TreeView = nullptr;

    // The events of FillTree come one at a time, in the order of the text, but for a large text not on the
    // thread that called it: the nodes are put into the tree on a helper thread while the walk goes on.

    // A folder node has been added (Level: how many lists were open around it).
    std::function<void(THTMLDCMSTreeViewPArser &Sender, const std::string &Title, int Level)> OnFolderRead;
    // A link record has been made; it is not in the tree yet.
    std::function<void(THTMLDCMSTreeViewPArser &Sender, std::string_view Title, std::string_view URL)> OnLinkRead;

    // The nodes just put into the tree, a batch at a time in the order of the text. Until FillTree returns only
    // a folder's notes still change, and those are set before any node that follows the folder's own nodes is
    // put.
    std::function<void(std::span<const TPutNode> Nodes)> OnNodesPut;

    // Texts of this size or more are walked while a helper thread parses them.
    std::size_t FollowFrom = 1 << 20;

    // For a caller that wants only the tree: the text goes back to the system as the walk leaves it behind, so
    // that a large file's text and its tree are not held at once. The parse itself (Root) is not to be read
    // after such a FillTree.
    bool DiscardWalkedText = false;

    // Parses Text (UTF-8; the parse keeps it, so move it in when done with it) and, when TreeView is set,
    // builds folders and links from it: as the last children of Node, or in place of the whole tree when Node
    // is none (the tree is cleared without deletion events). Every node is added inside one
    // BeginUpdate/EndUpdate; links get the link images, folders keep the folder images they are made with.
    // Returns false, and leaves the tree as it was, when the text holds no folder and no link.
    bool FillTree(std::string Text, TLinkTreeNode *Node);
};

// Reads an HTML text (UTF-8) into Tree: replacing the whole tree when Node is none, otherwise appending the
// text's top-level folders and links as Node's last children. False, with the tree unchanged, when the text
// holds no folder and no link.
bool ReadLinkText(std::string Text, TLinkTree &Tree, TLinkTreeNode *Node = nullptr);

// The text of an HTML file as UTF-8 in the character set that it names (byte-order mark, meta charset), or
// else by the charset rule (valid UTF-8, otherwise Windows-1252), every line ended by CR LF as the editor
// reads link files. A name that no converter knows is told in Warning (when given). EFOpenError when the
// file cannot be read.
std::string LoadHTMLFileText(const std::string &FileName, std::string *Warning = nullptr);

// LoadHTMLFileText, then ReadLinkText.
bool ReadLinkFile(const std::string &FileName, TLinkTree &Tree, TLinkTreeNode *Node = nullptr);
