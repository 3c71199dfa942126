// Indented text forms of parsed HTML and link trees for the reading tests.
#include "tests/htmlread/TreeDump.h"

#include <vector>

std::string Escaped(std::string_view S)
{
    std::string out;
    for (char c : S)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

namespace
{
// Gives one line without indent or line end, which DumpParse adds. Every text part passes through
// Escaped, so a comment or CDATA section that spans lines in the page still takes a single line of
// the dump.
std::string NodeLine(const THierarchyNode &Node)
{
    switch (Node.NodeKind)
    {
    case nkTag:
    {
        std::string line = "<" + Node.Name;
        for (const TNodeText &a : Node.Attributes)
            line += " " + Escaped(a);
        // Empty is read through TTagNode, so a node of another class gives null here and simply
        // gets no slash.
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

// The nodes wait on a stack of their own instead of in recursive calls, so the nesting of a page
// costs heap and not call stack. Children are pushed last to first: for a and b, b goes in before
// a, so a is popped first and its whole subtree is written before b.
std::string DumpParse(const THierarchyNode &Root)
{
    std::string out;
    std::vector<std::pair<const THierarchyNode *, int>> stack;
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

std::string DumpLinks(const TLinkTree &Tree)
{
    std::string out;
    Tree.ForEach(
        [&out](TLinkTreeNode *node)
        {
            out += std::string(2 * node->Level(), ' ') + node->Caption();
            if (const auto &r = node->Record())
            {
                // A title shows only when it differs from the caption, so the usual expected text
                // needs no title= part.
                if (r->Title != node->Caption())
                    out += " title=" + r->Title;
                if (!r->URL.empty())
                    out += " url=" + r->URL;
                if (!r->Notes.empty())
                    out += " notes=" + r->Notes;
                if (r->Kind != 0)
                    out += " kind=" + std::to_string(r->Kind);
            }
            else
                out += " (no record)";
            out += "\n";
        });
    return out;
}
