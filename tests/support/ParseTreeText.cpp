// The indented text form of parsed HTML trees.
#include "tests/support/ParseTreeText.h"

#include <vector>

#include "tests/support/Escaped.h"

namespace
{
// Turns a parsed tree into text, a line for each node below the root. DumpParse walks the tree
// with a stack of its own, not by recursion, and asks NodeLine for the line of the node it has
// just taken off. NodeLine chooses the form by NodeKind and passes texts and attributes, but not
// names, through Escaped.
std::string NodeLine(const THierarchyNode &Node)
{
    switch (Node.NodeKind)
    {
    case nkTag:
    {
        std::string line = "<" + Node.Name;
        for (const TNodeText &a : Node.Attributes)
            line += " " + Escaped(a);
        if (auto *tag = dynamic_cast<const TTagNode *>(&Node); tag && tag->Empty)
            line += " /";
        return line + ">";
    }
    case nkText:
        return "\"" + Escaped(Node.Text) + "\"";
    case nkComment:
        return Node.Name + "-- " + Escaped(Node.Text);
    case nkDeclaration:
        return Node.Name + " " + Escaped(Node.Text);
    case nkCData:
        return "CDATA[" + Escaped(Node.Text) + "]";
    default:
        return "()";
    }
}
} // namespace

std::string DumpParse(const THierarchyNode &Root)
{
    std::string out;
    std::vector<std::pair<const THierarchyNode *, int>> stack;
    // Pushed last to first, so that the first child lies on top and is written first. For a(b) c
    // the stack holds c a, then c b, then c.
    for (auto it = Root.Children().rbegin(); it != Root.Children().rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty())
    {
        auto [node, depth] = stack.back();
        stack.pop_back();
        out += std::string(2 * depth, ' ') + NodeLine(*node) + "\n";
        for (auto it = node->Children().rbegin(); it != node->Children().rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}
