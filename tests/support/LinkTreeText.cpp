// Indented text forms of link trees for the tests.
#include "tests/support/LinkTreeText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
void AddLine(std::string &Out, std::size_t Level, const std::string &Text)
{
    Out.append(2 * Level, ' ');
    Out += Text;
    Out += '\n';
}
} // namespace

// The indent comes from each node's own Level and the order from ForEach, whereas IndentedSubtree
// works out both itself.
std::string IndentedTree(const TLinkTree &Tree, const TNodeLine &Line)
{
    std::string out;
    Tree.ForEach([&](TLinkTreeNode *Node) { AddLine(out, static_cast<std::size_t>(Node->Level()), Line(*Node)); });
    return out;
}

// Walks depth first with an explicit stack instead of recursion. Under itself is not printed; its
// children start at level 0.
std::string IndentedSubtree(const TLinkTreeNode &Under, const TNodeLine &Line, bool SortedByCaption)
{
    std::string out;
    std::vector<std::pair<const TLinkTreeNode *, std::size_t>> stack;
    auto pushChildren = [&](const TLinkTreeNode &Parent, std::size_t Level)
    {
        std::vector<const TLinkTreeNode *> children;
        for (std::size_t i = 0; i < Parent.Count(); ++i)
            children.push_back(Parent.Item(i));
        // The stable sort keeps siblings with equal captions in tree order, so the dump stays
        // repeatable.
        if (SortedByCaption)
            std::stable_sort(children.begin(),
                             children.end(),
                             [](const TLinkTreeNode *A, const TLinkTreeNode *B)
                             { return A->Caption() < B->Caption(); });
        // Pushed in reverse so that the first child is popped first. With children a and b, and a1
        // below a, the lines come out as a, a1, b.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, Level);
    };
    pushChildren(Under, 0);
    while (!stack.empty())
    {
        // Copies the entry, because pop_back destroys it and pushChildren may reallocate the
        // stack.
        auto [node, level] = stack.back();
        stack.pop_back();
        AddLine(out, level, Line(*node));
        pushChildren(*node, level + 1);
    }
    return out;
}

// The folder mark comes before the cut mark, so with both enabled a cut folder Docs prints as
// "Docs/~".
std::string TreeText(const TLinkTree &Tree, TTreeMarks Marks)
{
    return IndentedTree(Tree,
                        [Marks](const TLinkTreeNode &Node)
                        {
                            std::string line = Node.Caption().str();
                            if (Marks.Folders && IsFolder(&Node))
                                line += "/";
                            if (Marks.Cut && Node.CutMark())
                                line += "~";
                            return line;
                        });
}

std::string DumpLinks(const TLinkTree &Tree)
{
    return IndentedTree(Tree,
                        [](const TLinkTreeNode &Node)
                        {
                            std::string line = Node.Caption().str();
                            const auto &r = Node.Record();
                            // Must come before the field checks, which dereference the record.
                            if (!r)
                                return line + " (no record)";
                            // Only what departs from the usual is printed: a record titled like
                            // its caption, with no URL or notes and of kind lkLocalFile, gives
                            // just the caption.
                            if (r->Title != Node.Caption())
                                line += " title=" + r->Title;
                            if (!r->URL.empty())
                                line += " url=" + r->URL;
                            if (!r->Notes.empty())
                                line += " notes=" + r->Notes;
                            if (r->Kind != lkLocalFile)
                                line += " kind=" + std::to_string(r->Kind);
                            return line;
                        });
}
