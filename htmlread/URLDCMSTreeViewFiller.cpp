// The link-file reader: the walk from parsed HTML to folders and links.
#include "htmlread/URLDCMSTreeViewFiller.h"

#include <algorithm>
#include <cassert>
#include <memory>
#include <vector>

#include "common/FileIO.h"
#include "common/StringFns.h"
#include "common/TextCodec.h"

namespace
{
bool IsNamed(const THierarchyNode &Node, std::string_view Lower)
{
    return EqualsNoCase(std::string_view(Node.Name), Lower);
}

// h1 to h6, but also any other non-empty piece of "h1|h2|h3|h4|h5|h6" (a lone "h", a digit), and "h" with any
// level number, since the writer gives folders deeper than six levels headings h7, h8 and on.
bool IsHeading(const THierarchyNode &Node)
{
    static constexpr std::string_view headings = "h1|h2|h3|h4|h5|h6";
    const std::string_view name = Node.Name;
    if (name.size() >= 2 && AsciiLower(name[0]) == 'h'
        && std::all_of(name.begin() + 1, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    if (name.empty() || name.size() > headings.size())
        return false;
    char lower[headings.size()];
    for (std::size_t i = 0; i < name.size(); ++i)
        lower[i] = AsciiLower(name[i]);
    return headings.find(std::string_view(lower, name.size())) != std::string_view::npos;
}

// Nodes whose plain text the walk may ask for while it goes on into their subtrees.
bool MayNeedText(const THierarchyNode &Node)
{
    return IsHeading(Node) || IsNamed(Node, "a") || IsNamed(Node, "p");
}

void TrimInPlace(std::string &S)
{
    std::size_t begin = 0;
    while (begin < S.size() && static_cast<unsigned char>(S[begin]) <= ' ')
        ++begin;
    std::size_t end = S.size();
    while (end > begin && static_cast<unsigned char>(S[end - 1]) <= ' ')
        --end;
    S.erase(end);
    S.erase(0, begin);
}

// Raw text of a node as a title or notes: line breaks folded, references decoded, trimmed.
std::string CleanText(std::string_view Raw)
{
    std::string out;
    if (Raw.find('\r') != std::string_view::npos)
        AppendDecodedEntities(out, FoldLineBreaks(Raw));
    else if (Raw.find('&') != std::string_view::npos)
    {
        out.reserve(Raw.size()); // decoding never lengthens a text
        AppendDecodedEntities(out, Raw);
    }
    else
    {
        while (!Raw.empty() && static_cast<unsigned char>(Raw.front()) <= ' ')
            Raw.remove_prefix(1);
        while (!Raw.empty() && static_cast<unsigned char>(Raw.back()) <= ' ')
            Raw.remove_suffix(1);
        return std::string(Raw);
    }
    TrimInPlace(out);
    return out;
}

// The plain text of the nodes the walk visits. Anchors and paragraphs can nest (an unclosed anchor holds the
// rest of a page), and collecting the text of each of them anew would cost as much as the depth of nesting
// times the size of the page. So the outermost one collects its text once and notes, in document order,
// where the text of every nested candidate lies in it; the walk meets them in the same order, and each is a
// slice.
class TNodeTexts
{
public:
    // The raw text of Node. Framing: Node's subtree is about to be walked, and Leave(Node) follows.
    std::string_view Raw(const THierarchyNode &Node, bool Framing)
    {
        if (FFrame)
        {
            // Candidates the walk passes over (a paragraph with no link before it) are skipped.
            std::size_t at = FNext;
            while (at < FSpans.size() && FSpans[at].Node != &Node)
                ++at;
            if (at < FSpans.size())
            {
                FNext = at + 1;
                return std::string_view(FText).substr(FSpans[at].Begin, FSpans[at].End - FSpans[at].Begin);
            }
        }
        if (Framing && FFrame == nullptr)
        {
            BuildFrame(Node);
            return FText;
        }
        FScratch.clear();
        AppendNodeText(Node, FScratch);
        return FScratch;
    }

    void Leave(const THierarchyNode &Node)
    {
        if (&Node != FFrame)
            return;
        FFrame = nullptr;
        FSpans.clear();
        FText.clear();
    }

private:
    void BuildFrame(const THierarchyNode &Frame)
    {
        FFrame = &Frame;
        FText.clear();
        FSpans.clear();
        FNext = 0;
        // Most anchors and paragraphs hold text alone: nothing nested to note.
        bool flat = true;
        for (const THierarchyNode *child : Frame.Children())
        {
            if (child->NodeKind == nkText)
                FText += child->Text;
            else if (!child->Children().empty() || MayNeedText(*child))
            {
                flat = false;
                break;
            }
        }
        if (flat)
            return;
        FText.clear();
        FStack.clear();
        FStack.push_back({&Frame, 0, NoSpan});
        while (!FStack.empty())
        {
            TItem &top = FStack.back();
            const auto &children = top.Node->Children();
            if (top.Next == children.size())
            {
                if (top.Span != NoSpan)
                    FSpans[top.Span].End = FText.size();
                FStack.pop_back();
                continue;
            }
            const THierarchyNode *child = children[top.Next++];
            if (child->NodeKind == nkText)
            {
                FText += child->Text;
                continue;
            }
            std::size_t span = NoSpan;
            if (MayNeedText(*child))
            {
                span = FSpans.size();
                FSpans.push_back({child, FText.size(), FText.size()});
            }
            FStack.push_back({child, 0, span});
        }
    }

    static constexpr std::size_t NoSpan = static_cast<std::size_t>(-1);

    struct TItem
    {
        const THierarchyNode *Node;
        std::size_t Next;
        std::size_t Span;
    };

    struct TSpan
    {
        const THierarchyNode *Node;
        std::size_t Begin;
        std::size_t End;
    };

    std::vector<TItem> FStack;
    const THierarchyNode *FFrame = nullptr;
    std::string FText;
    std::vector<TSpan> FSpans; // in document order
    std::size_t FNext = 0;     // where the search for the next one starts
    std::string FScratch;
};

class TWalk
{
public:
    TWalk(THTMLDCMSTreeViewPArser &Reader, TLinkTree &Tree, TLinkTreeNode *Node)
        : FReader(Reader)
        , FTree(Tree)
        , FParents{Node}
    {
    }

    void Run(const THierarchyNode &Root);

private:
    struct TFrame
    {
        const THierarchyNode *Node;
        std::size_t Next;
        bool List;
    };

    // Returns whether the node's children are to be visited; List tells a definition list.
    bool Visit(const THierarchyNode &Node, bool &List);
    void Leave(const THierarchyNode &Node, bool List);
    void MakeFolder(const std::string &Title);
    void MakeLink(const THierarchyNode &Anchor);
    void PutPending();

    std::string TextOf(const THierarchyNode &Node, bool Framing)
    {
        return CleanText(FTexts.Raw(Node, Framing));
    }

    THTMLDCMSTreeViewPArser &FReader;
    TLinkTree &FTree;
    // Entry 0 is the node the text is read into; entry k the folder of the k-th open list. It grows as deep as
    // the lists nest.
    std::vector<TLinkTreeNode *> FParents;
    std::size_t FLevel = 0;
    std::string FHeadingText;
    std::string FHeadingURL;
    TZQURLLinkPtr FCurrent;
    bool FPending = false;
    TLinkTreeNode *FPendingParent = nullptr; // the folder where the pending link's anchor stood
    TNodeTexts FTexts;
};

void TWalk::Run(const THierarchyNode &Root)
{
    std::vector<TFrame> stack{{&Root, 0, false}};
    while (!stack.empty())
    {
        TFrame &top = stack.back();
        if (top.Next == top.Node->Children().size())
        {
            const THierarchyNode *node = top.Node;
            bool list = top.List;
            stack.pop_back();
            if (!stack.empty())
                Leave(*node, list);
            continue;
        }
        const THierarchyNode *child = top.Node->Children()[top.Next++];
        bool list = false;
        if (!Visit(*child, list))
            continue;
        if (child->Children().empty())
            Leave(*child, list);
        else
            stack.push_back({child, 0, list});
    }
    // The last link of a file may have no paragraph after it.
    PutPending();
}

bool TWalk::Visit(const THierarchyNode &Node, bool &List)
{
    // Text, comments and the like match no rule and hold nothing.
    if (Node.NodeKind != nkTag && Node.Children().empty())
        return false;
    if (IsHeading(Node))
    {
        PutPending();
        FHeadingURL.clear();
        FHeadingText = TextOf(Node, false);
        for (const THierarchyNode *child : Node.Children())
        {
            if (IsNamed(*child, "a"))
                FHeadingURL = DecodeEntities(child->AttributeValue("href"));
        }
        return false;
    }
    if (IsNamed(Node, "dl"))
    {
        PutPending();
        MakeFolder(FHeadingText);
        if (!FHeadingURL.empty())
            FCurrent->URL = FHeadingURL;
        ++FLevel;
        List = true;
        return true;
    }
    if (Node.NodeKind == nkTag)
    {
        if (IsNamed(Node, "a"))
        {
            PutPending();
            MakeLink(Node);
        }
        else if (FPending && IsNamed(Node, "p"))
        {
            FCurrent->Notes = TextOf(Node, true);
            PutPending();
        }
        else if (FPending && IsNamed(Node, "dd"))
        {
            // A description: its own text only, since the entries that follow it nest inside it.
            std::string own;
            for (const THierarchyNode *child : Node.Children())
            {
                if (child->NodeKind == nkText)
                    own += child->Text;
            }
            FCurrent->Notes = CleanText(own);
            PutPending();
        }
        else
            PutPending();
    }
    return true;
}

void TWalk::Leave(const THierarchyNode &Node, bool List)
{
    if (List)
    {
        PutPending();
        --FLevel;
    }
    FTexts.Leave(Node);
}

void TWalk::MakeFolder(const std::string &Title)
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Title;
    FCurrent = record;
    TLinkTreeNode *node = FTree.AddChild(FParents[FLevel], Title, std::move(record));
    if (FParents.size() < FLevel + 2)
        FParents.resize(FLevel + 2);
    FParents[FLevel + 1] = node;
    if (FReader.OnFolderRead)
        FReader.OnFolderRead(FReader, Title, static_cast<int>(FLevel));
}

void TWalk::MakeLink(const THierarchyNode &Anchor)
{
    FPending = false;
    std::string href = Anchor.AttributeValue("href");
    if (href.empty())
        return;
    std::string title = TextOf(Anchor, true);
    if (title.empty())
        return;
    auto record = std::make_shared<TZQURLLink>();
    // Pages write "&amp;" in their links; the address is what that stands for.
    record->URL = href.find('&') == std::string::npos ? std::move(href) : DecodeEntities(href);
    record->Title = std::move(title);
    record->Kind = IsReaderWebAddress(record->URL) ? 2 : 0;
    if (FReader.OnLinkRead)
        FReader.OnLinkRead(FReader, record->Title, record->URL);
    FCurrent = std::move(record);
    FPending = true;
    FPendingParent = FParents[FLevel];
}

void TWalk::PutPending()
{
    if (!FPending)
        return;
    FPending = false;
    // The record is the tree's from here on; nothing reads it through FCurrent again.
    std::string caption = FCurrent->Title;
    FTree.AddChild(FPendingParent, std::move(caption), std::move(FCurrent));
}

// Whether every line already ends in CR LF, the last one too (or the text is empty): every CR has an LF after
// it and every LF a CR before it. Line breaks are searched for, not every character looked at.
bool LinesEndInCRLF(std::string_view Text)
{
    for (std::size_t at = Text.find('\r'); at != std::string_view::npos; at = Text.find('\r', at + 1))
    {
        if (at + 1 == Text.size() || Text[at + 1] != '\n')
            return false;
    }
    for (std::size_t at = Text.find('\n'); at != std::string_view::npos; at = Text.find('\n', at + 1))
    {
        if (at == 0 || Text[at - 1] != '\r')
            return false;
    }
    return Text.empty() || Text.ends_with("\r\n");
}

// Lines end at CR LF, a lone CR or a lone LF; each line, the last one too, gets CR LF.
std::string JoinLines(std::string Text)
{
    if (LinesEndInCRLF(Text))
        return Text;
    std::string out;
    out.reserve(Text.size() + Text.size() / 32 + 2);
    // The next CR and the next LF, each searched for again once passed.
    std::size_t cr = Text.find('\r');
    std::size_t lf = Text.find('\n');
    std::size_t start = 0;
    while (true)
    {
        std::size_t i = std::min(cr, lf);
        if (i == std::string::npos)
        {
            if (start < Text.size())
                out.append(Text, start).append("\r\n");
            break;
        }
        out.append(Text, start, i - start).append("\r\n");
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (cr < start)
            cr = Text.find('\r', start);
        if (lf < start)
            lf = Text.find('\n', start);
    }
    return out;
}
} // namespace

void THTMLDCMSTreeViewPArser::FillTree(std::string_view Text, TLinkTreeNode *Node)
{
    if (Busy())
        return;
    Parse(Text);
    if (TreeView == nullptr)
        return;
    assert(Node == nullptr || &Node->Tree() == TreeView);

    struct TUpdate
    {
        TLinkTree &Tree;

        explicit TUpdate(TLinkTree &T)
            : Tree(T)
        {
            Tree.BeginUpdate();
        }

        ~TUpdate()
        {
            Tree.EndUpdate();
        }
    } update(*TreeView);

    if (Node == nullptr)
        TreeView->Clear();
    TWalk(*this, *TreeView, Node).Run(Root());
}

void ReadLinkText(std::string_view Text, TLinkTree &Tree, TLinkTreeNode *Node)
{
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &Tree;
    reader.FillTree(Text, Node);
}

std::string LoadHTMLFileText(const std::string &FileName)
{
    return JoinLines(DecodeFileText(ReadFileBytes(FileName)));
}

void ReadLinkFile(const std::string &FileName, TLinkTree &Tree, TLinkTreeNode *Node)
{
    ReadLinkText(LoadHTMLFileText(FileName), Tree, Node);
}
