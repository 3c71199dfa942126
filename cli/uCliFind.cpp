// stravio find and stravio dedupe: the editor's find and duplicate removal on a link file.
#include <cstdint>

#include "cli/uCliCommands.h"
#include "linktree/uLinkDuplicates.h"
#include "linktree/uLinkFind.h"
#include "linktree/uLinkTree.h"

namespace
{
// One line per field: line breaks and tabs inside it would split the line.
std::string OneLine(std::string Text)
{
    for (char &c : Text)
    {
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    }
    return Text;
}

// The captions of the folders above Node, from the top, apart by "/".
std::string FolderPath(const TLinkTreeNode *Node)
{
    std::vector<const TLinkTreeNode *> folders;
    for (const TLinkTreeNode *parent = Node->Parent(); parent != nullptr; parent = parent->Parent())
        folders.push_back(parent);
    std::string path;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        path += (path.empty() ? "" : "/") + (*it)->Caption();
    return OneLine(std::move(path));
}
} // namespace

int FindCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {}, {}, 2, SIZE_MAX);
    TLinkTree tree;
    LoadLinkFile(tree, parsed.Words[0], Err);
    std::string query;
    for (std::size_t i = 1; i < parsed.Words.size(); ++i)
        query += parsed.Words[i] + " ";
    if (FindWords(query).empty())
        throw EUsageError("no words to find");
    TLinkFinder finder(tree);
    for (TLinkTreeNode *node : finder.Find(query))
    {
        if (IsFolder(node) || !node->Record())
            continue;
        Out << FolderPath(node) << '\t' << OneLine(node->Record()->Title.str()) << '\t'
            << OneLine(node->Record()->URL.str()) << '\n';
    }
    return 0;
}

int DedupeCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {}, {}, 1, 2);
    TLinkTree tree;
    LoadLinkFile(tree, parsed.Words[0], Err);
    auto groups = FindDuplicates(tree);
    std::size_t removed = DeleteLaterCopies(tree, groups);
    SaveLinkFile(tree, parsed.Words.size() > 1 ? parsed.Words[1] : "-", Out);
    Err << "stravio: removed " << removed << (removed == 1 ? " later copy" : " later copies") << " of " << groups.size()
        << (groups.size() == 1 ? " address" : " addresses") << '\n';
    return 0;
}
