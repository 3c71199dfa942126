// Prints a link tree as indented text or as JSON, walking it without recursion.
#include "cli/uTreeDump.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "linktree/uLinkTree.h"

namespace
{
// Escapes only the quote, the backslash, CR, LF and tab, so that a value with line breaks still
// takes one line of the dump; other bytes pass unchanged. For example, a"b followed by a line feed
// comes out as "a\"b\n".
std::string Quoted(std::string_view Text)
{
    std::string out = "\"";
    for (char c : Text)
    {
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

// The kinds by name, so that a reader of the JSON need not know the numbers.
const char *KindName(int Kind)
{
    switch (Kind)
    {
    case lkLocalFile:
        return "local-file";
    case lkNewWindow:
        return "new-window";
    case lkSameWindow:
        return "same-window";
    default:
        return "unknown";
    }
}

std::string JsonString(std::string_view Text)
{
    return nlohmann::json(std::string(Text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes one node's object up to the opening of its children array.
void OpenJsonNode(const TLinkTreeNode &Node, std::ostream &Out)
{
    Out << "{\"caption\":" << JsonString(Node.Caption()) << ",\"folder\":" << (IsFolder(&Node) ? "true" : "false");
    if (const TZQURLLinkPtr &record = Node.Record())
    {
        Out << ",\"url\":" << JsonString(record->URL) << ",\"title\":" << JsonString(record->Title)
            << ",\"notes\":" << JsonString(record->Notes) << ",\"kind\":" << static_cast<int>(record->Kind)
            << ",\"kindName\":\"" << KindName(record->Kind) << '"';
    }
    else
        Out << ",\"url\":null,\"title\":null,\"notes\":null,\"kind\":null,\"kindName\":null";
    // Array and object both stay open here; DumpTreeJson closes them with "]}" after the last
    // child.
    Out << ",\"children\":[";
}
} // namespace

void DumpTreeText(const TLinkTree &Tree, std::ostream &Out)
{
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            std::string indent(static_cast<std::size_t>(Node->Level()) * 2, ' ');
            Out << indent << (IsFolder(Node) ? "+ " : "- ") << Node->Caption() << '\n';
            if (const TZQURLLinkPtr &record = Node->Record())
            {
                Out << indent << "    URL=" << Quoted(record->URL) << " Title=" << Quoted(record->Title)
                    << " Notes=" << Quoted(record->Notes) << " Kind=" << static_cast<int>(record->Kind) << '\n';
            }
        });
}

// The explicit stack keeps a deep tree from using up the call stack. For a top node A with
// children B and C, A is opened and pushed, then B is opened, pushed and closed at once, then a
// comma and C follow, and the last "]}" closes A. An empty tree gives "[]".
void DumpTreeJson(const TLinkTree &Tree, std::ostream &Out)
{
    // Each stack entry is a node whose children array is open, with the next child to write.
    struct TOpen
    {
        const TLinkTreeNode *Node;
        std::size_t Next;
    };

    Out << '[';
    for (std::size_t top = 0; top < Tree.TopCount(); ++top)
    {
        if (top > 0)
            Out << ',';
        std::vector<TOpen> stack{{Tree.Top(top), 0}};
        OpenJsonNode(*Tree.Top(top), Out);
        while (!stack.empty())
        {
            TOpen &open = stack.back();
            // A node without children gets here on its first turn, with 0 == 0, and so closes as
            // an empty array.
            if (open.Next == open.Node->Count())
            {
                Out << "]}";
                stack.pop_back();
                continue;
            }
            if (open.Next > 0)
                Out << ',';
            // Next must advance before the push below: push_back may move the stack's entries,
            // after which the reference open is no longer valid.
            const TLinkTreeNode *child = open.Node->Item(open.Next++);
            OpenJsonNode(*child, Out);
            stack.push_back({child, 0});
        }
    }
    Out << "]\n";
}
