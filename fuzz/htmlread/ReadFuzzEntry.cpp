// Properties of reading arbitrary bytes into a link tree.
#include "fuzz/htmlread/ReadFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/URLDCMSTreeViewFiller.h"

namespace
{
// Decodes arbitrary bytes to UTF-8, reads the text in three ways and aborts when a result breaks a
// rule or two results disagree. The first reading fills a link tree whose parser nodes and links
// are checked one by one; the second makes parser nodes during the parse, and the third reads
// below an existing folder. Outline and Shape turn trees into text so that results compare as
// strings. The parser-node walks keep their own stacks, since a recursive check could itself
// overflow the small stack it runs on.
[[noreturn]] void Fail(const char *What)
{
    std::fprintf(stderr, "property failed: %s\n", What);
    std::abort();
}

// What states the property that should hold, because it is printed after "property failed:".
void Check(bool Holds, const char *What)
{
    if (!Holds)
        Fail(What);
}

void CheckParsedTree(const THierarchyNode &Root, std::size_t TextSize)
{
    std::vector<const THierarchyNode *> stack{&Root};
    while (!stack.empty())
    {
        const THierarchyNode *node = stack.back();
        stack.pop_back();
        Check(node->NodeKind >= nkNone && node->NodeKind <= nkCData, "node kind in range");
        Check(node->NodeKind != nkText || node->Name == "PCDATA", "text nodes are named PCDATA");
        // The root is exempt because it may have children whatever its kind.
        Check(node == &Root || node->NodeKind == nkTag || node->Children().empty(), "only elements have children");
        for (const THierarchyNode *child : node->Children())
        {
            Check(child->GetParent() == node, "child points at its parent");
            stack.push_back(child);
        }
    }
    // The cast relies on the root being a TTagNode, as it is not checked here.
    Check(static_cast<const TTagNode &>(Root).GetText().size() <= TextSize, "plain text within the input");
}

// Every node with its depth, kind, name, text, attribute lines and empty mark, in document order.
std::string Outline(const THierarchyNode &Root)
{
    std::string out;
    // Depth travels with each node, as there is no recursion to count it.
    std::vector<std::pair<const THierarchyNode *, std::size_t>> stack{{&Root, 0}};
    while (!stack.empty())
    {
        auto [node, depth] = stack.back();
        stack.pop_back();
        out += std::to_string(depth) + " " + std::to_string(node->NodeKind) + " " + std::string(node->Name) + "|"
               + std::string(node->Text);
        for (const TNodeText &line : node->Attributes)
            out += "|" + std::string(line);
        const auto *tag = dynamic_cast<const TTagNode *>(node);
        out += tag && tag->Empty ? " /\n" : "\n";
        const auto children = node->Children();
        // Children are pushed last to first, so the first is popped next and its whole subtree
        // comes out before its sibling. The loop form also copes with an empty list, where an
        // unsigned index could not start at size minus one.
        for (std::size_t i = children.size(); i-- > 0;)
            stack.emplace_back(children[i], depth + 1);
    }
    return out;
}

bool Trimmed(std::string_view S)
{
    // Trimming only removes characters, so equal length means nothing was removed; an empty text
    // passes.
    return TrimBlanks(S).size() == S.size();
}

void CheckLinks(const TLinkTree &Tree)
{
    Tree.ForEach(
        [](TLinkTreeNode *Node)
        {
            const TZQURLLinkPtr &r = Node->Record();
            // This must come first, since the checks below dereference the record.
            Check(r != nullptr, "every node has a record");
            Check(Node->Caption() == r->Title, "caption is the title");
            Check(Trimmed(r->Title) && Trimmed(r->Notes), "titles and notes trimmed");
            Check(IsValidUtf8(r->Title) && IsValidUtf8(r->Notes) && IsValidUtf8(r->URL), "text stays UTF-8");
            // A local-file link may have any address, a same-window link needs a web address, and
            // any other kind fails.
            Check(r->Kind == lkLocalFile || (r->Kind == lkSameWindow && IsReaderWebAddress(r->URL)),
                  "kind 2 only for http addresses");
        });
}

// The tree below Node as text, levels counted from Node's children.
std::string Shape(const TLinkTree &Tree, const TLinkTreeNode *Under)
{
    std::string out;
    // Levels are made relative: for a folder at level 0 the base is 1, so its children print as 0,
    // just like top-level nodes of a tree read without a folder.
    int base = Under ? Under->Level() + 1 : 0;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            // The folder itself is left out because the tree it is compared with has no such node.
            if (Under && (Node == Under || !Under->Contains(Node)))
                return;
            const TZQURLLink &r = *Node->Record();
            out += std::to_string(Node->Level() - base) + "|" + r.Title + "|" + r.URL + "|" + r.Notes + "|"
                   + std::to_string(r.Kind) + "\n";
        });
    return out;
}
} // namespace

void FuzzParseAndWalk(const std::uint8_t *Data, std::size_t Size)
{
    // The explicit length keeps zero bytes in the input instead of ending the text at the first
    // one.
    const std::string text = DecodeFileText(std::string(reinterpret_cast<const char *>(Data), Size));
    Check(IsValidUtf8(text), "decoded text is UTF-8");

    TLinkTree whole;
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &whole;
    reader.FillTree(text, nullptr);
    // The parser nodes are still held by the reader after FillTree, which is what lets them be
    // checked here and compared again below.
    CheckParsedTree(reader.Root(), text.size());
    CheckLinks(whole);

    // Nodes made one by one during a parse, for its events, and made afterwards from its record agree.
    THTMLParser eager;
    eager.OnHTMLTag = [](THTMLParser &, TTagNode *) {
    };
    eager.Parse(text);
    Check(Outline(eager.Root()) == Outline(reader.Root()), "nodes made during and after a parse agree");

    TLinkTree into;
    // The folder gets a record of its own but is never passed to CheckLinks, so its blank fields
    // do not matter.
    TLinkTreeNode *folder = into.AddChild(nullptr, "folder", std::make_shared<TZQURLLink>());
    ReadLinkText(text, into, folder);
    Check(into.TopCount() == 1, "reading into a folder leaves the top level alone");
    Check(Shape(into, folder) == Shape(whole, nullptr), "reading into a folder gives the same tree");
}
