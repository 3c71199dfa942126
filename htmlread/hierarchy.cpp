// The node tree of parsed HTML and its text routines.
#include "htmlread/hierarchy.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/CharScan.h"
#include "htmlread/NamedReferences.h"
#include "htmlread/TagSplit.h"

namespace
{
[[noreturn]] void IndexError(int Index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

// The value of a numeric reference's digits as a signed 32-bit number: decimal, or hexadecimal after "$",
// "x", "X", "0x" or "0X"; 0 for anything else or on overflow.
std::int32_t ReferenceNumber(std::string_view Digits)
{
    bool hex = false;
    if (!Digits.empty() && (Digits[0] == '$' || Digits[0] == 'x' || Digits[0] == 'X'))
    {
        hex = true;
        Digits.remove_prefix(1);
    }
    else if (Digits.size() > 1 && Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X'))
    {
        hex = true;
        Digits.remove_prefix(2);
    }
    if (Digits.empty())
        return 0;
    // Hexadecimal may fill all 32 bits and then reads as negative; decimal must fit the signed range.
    const std::uint64_t limit = hex ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    std::uint64_t value = 0;
    for (char c : Digits)
    {
        int d = hex ? HexDigitValue(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
        if (d < 0)
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
        if (value > limit)
            return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The named reference Name, or none; a file uses a few names over and over, so the last one found is tried
// before the table. "nbsp" reads as a plain blank, as link files have always been read.
const TNamedReference *NamedReference(std::string_view Name)
{
    static constexpr TNamedReference Blank{"nbsp", U' ', 0, true};
    thread_local const TNamedReference *last = nullptr;
    if (last != nullptr && last->Name == Name)
        return last;
    const TNamedReference *found = FindNamedReference(Name);
    if (found != nullptr)
        last = found->Name == Blank.Name ? &Blank : found;
    return found ? last : nullptr;
}

void AppendReference(std::string &Out, const TNamedReference &Reference)
{
    AppendUtf8(Out, Reference.First);
    if (Reference.Second != 0)
        AppendUtf8(Out, Reference.Second);
}

void AppendEntity(std::string &Out, std::string_view RefName)
{
    if (RefName.empty())
    {
        Out += '&';
        return;
    }
    if (RefName[0] == '#')
    {
        std::int32_t value = ReferenceNumber(RefName.substr(1));
        if (value > 0)
        {
            // 128 to 159 are Windows-1252 bytes in practice, as browsers read them.
            char32_t cp = (value >= 128 && value <= 159) ? Win1252ToCodePoint(static_cast<unsigned char>(value))
                                                         : static_cast<char32_t>(value);
            AppendUtf8(Out, cp);
            return;
        }
    }
    else if (const TNamedReference *reference = NamedReference(RefName))
    {
        AppendReference(Out, *reference);
        return;
    }
    Out += '&';
    Out.append(RefName);
}

bool IsAsciiAlnum(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
}

bool IsRefNameChar(unsigned char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '#' || C < 0x20;
}

bool IsRefEnder(char C)
{
    return C == ' ' || C == '%' || C == '&' || C == '+' || C == '<' || C == '>';
}

// The numeric reference whose "#" is at Hash, appended, or its "&" alone; returns where reading goes on.
std::size_t AppendNumericReference(std::string &Out, std::string_view S, std::size_t Hash)
{
    // A numeric reference ends at ";" or at one of the characters that may follow a name.
    std::size_t end = Hash;
    while (end < S.size() && IsRefNameChar(static_cast<unsigned char>(S[end])))
        ++end;
    if (end < S.size() && (S[end] == ';' || IsRefEnder(S[end])))
    {
        AppendEntity(Out, S.substr(Hash, end - Hash));
        return S[end] == ';' ? end + 1 : end;
    }
    Out += '&';
    return Hash;
}

// The named reference that begins at Name, right after its "&", appended, or the "&" alone; returns where
// reading goes on.
std::size_t AppendNamedReference(std::string &Out, std::string_view S, std::size_t Name, bool InAttribute)
{
    // A name: the whole run of letters and digits before ";", or else the longest old name it begins with,
    // which in an attribute counts only when no letter, digit or "=" follows it (a=1&copy=2 is a query, not
    // a sign). Anything else stays as written.
    std::size_t end = Name;
    while (end < S.size() && end - Name < NamedReferenceLimit && IsAsciiAlnum(S[end]))
        ++end;
    const std::string_view name = S.substr(Name, end - Name);
    if (end < S.size() && S[end] == ';' && !name.empty())
    {
        if (const TNamedReference *reference = NamedReference(name))
        {
            AppendReference(Out, *reference);
            return end + 1;
        }
    }
    const TNamedReference *legacy = LongestLegacyName(name);
    if (legacy != nullptr)
        legacy = NamedReference(legacy->Name);
    if (legacy != nullptr && InAttribute)
    {
        const std::size_t after = Name + legacy->Name.size();
        if (after < S.size() && (IsAsciiAlnum(S[after]) || S[after] == '='))
            legacy = nullptr;
    }
    if (legacy == nullptr)
    {
        Out += '&';
        return Name;
    }
    AppendReference(Out, *legacy);
    return Name + legacy->Name.size();
}
} // namespace

// --- THierarchyNode ----------------------------------------------------------------------------------------

void THierarchyNode::operator delete(THierarchyNode *Node, std::destroying_delete_t)
{
    // A node in a store stays where it is; the store gives the memory back with the rest.
    void *whole = Node->FInStore ? nullptr : dynamic_cast<void *>(Node);
    Node->~THierarchyNode();
    if (whole != nullptr)
        ::operator delete(whole);
}

THierarchyNode::~THierarchyNode()
{
    Unlink();
    if (FChildren.empty())
        return;
    // Tear the subtree down with an explicit list: a chain of destructors would recurse as deep as the tree.
    std::vector<THierarchyNode *> pending(FChildren.begin(), FChildren.end());
    FChildren.clear();
    while (!pending.empty())
    {
        THierarchyNode *node = pending.back();
        pending.pop_back();
        node->FParent = nullptr;
        pending.insert(pending.end(), node->FChildren.begin(), node->FChildren.end());
        node->FChildren.clear();
        delete node;
    }
}

void THierarchyNode::Unlink()
{
    if (FParent == nullptr)
        return;
    auto &siblings = FParent->FChildren;
    // From the back: children are usually destroyed or detached last first.
    for (std::size_t i = siblings.size(); i-- > 0;)
    {
        if (siblings[i] == this)
        {
            siblings.erase(i);
            break;
        }
    }
    FParent = nullptr;
}

THierarchyNode *THierarchyNode::GetParent() const
{
    return FParent;
}

void THierarchyNode::SetParent(THierarchyNode *NewParent)
{
    if (NewParent == FParent || NewParent == this)
        return;
    Unlink();
    if (NewParent)
    {
        NewParent->FChildren.push_back(this);
        FParent = NewParent;
    }
}

THierarchyNode *THierarchyNode::GetChild(int Index) const
{
    if (Index < 0 || Index >= ChildCount())
        IndexError(Index);
    return FChildren[static_cast<std::size_t>(Index)];
}

void THierarchyNode::AddChild(THierarchyNode *Node)
{
    Node->SetParent(this);
}

void THierarchyNode::InsertChild(int Index, THierarchyNode *Node)
{
    AddChild(Node);
    Node->SetIndex(Index);
}

THierarchyNode *THierarchyNode::AddTextChild(const std::string &AText, std::int32_t AData)
{
    auto *node = new THierarchyNode;
    node->Text = AText;
    node->Data = AData;
    AddChild(node);
    return node;
}

std::unique_ptr<THierarchyNode> THierarchyNode::RemoveChild(THierarchyNode *Node)
{
    if (Node == nullptr || Node->FParent != this)
        return nullptr;
    Node->SetParent(nullptr);
    return std::unique_ptr<THierarchyNode>(TakeOutOfStore(Node));
}

THierarchyNode *THierarchyNode::TakeOutOfStore(THierarchyNode *Top)
{
    // Only TTagNode is made in a store. Copying a text or a list gives it storage of its own.
    auto copyOf = [](const THierarchyNode &Node) -> THierarchyNode *
    {
        auto *copy = new TTagNode;
        copy->Name = Node.Name;
        copy->Text = Node.Text;
        copy->Attributes = Node.Attributes;
        copy->Data = Node.Data;
        copy->NodeKind = Node.NodeKind;
        copy->Empty = static_cast<const TTagNode &>(Node).Empty;
        return copy;
    };
    THierarchyNode *top = Top->FInStore ? copyOf(*Top) : Top;
    // Each node of the subtree with the node that holds its children from now on: itself when it is on the
    // heap, its copy otherwise. Heap nodes stay where they are, parsed ones are copied and destroyed.
    std::vector<std::pair<THierarchyNode *, THierarchyNode *>> pending{{Top, top}};
    while (!pending.empty())
    {
        auto [source, holder] = pending.back();
        pending.pop_back();
        if (source == holder)
        {
            // A heap node keeps its list; a parsed child in it gives its place to its copy.
            for (THierarchyNode *&child : source->FChildren)
            {
                THierarchyNode *kept = child;
                if (child->FInStore)
                {
                    kept = copyOf(*child);
                    kept->FParent = source;
                    child->FParent = nullptr;
                }
                pending.emplace_back(child, kept);
                child = kept;
            }
            continue;
        }
        for (THierarchyNode *child : source->FChildren)
        {
            THierarchyNode *kept = child->FInStore ? copyOf(*child) : child;
            pending.emplace_back(child, kept);
            child->FParent = nullptr;
            kept->FParent = holder;
            holder->FChildren.push_back(kept);
        }
        source->FChildren.clear();
        delete source; // without parent or children now
    }
    return top;
}

int THierarchyNode::GetIndex() const
{
    if (FParent == nullptr)
        return -1;
    const auto &siblings = FParent->FChildren;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

void THierarchyNode::SetIndex(int NewIndex)
{
    if (FParent == nullptr)
        return;
    auto &siblings = FParent->FChildren;
    if (NewIndex < 0 || NewIndex >= static_cast<int>(siblings.size()))
        IndexError(NewIndex);
    int current = GetIndex();
    if (current == NewIndex)
        return;
    siblings.erase(static_cast<std::size_t>(current));
    siblings.insert(static_cast<std::size_t>(NewIndex), this);
}

void THierarchyNode::ClearChildren()
{
    while (!FChildren.empty())
        delete FChildren.back(); // the child takes itself out of the list
    FChildren.clear();           // lets go of storage a parser lent
}

void THierarchyNode::Clear()
{
    ClearChildren();
    Attributes.clear();
    Text.clear();
    NodeKind = nkNone;
    Data = 0;
    FParent = nullptr;
}

std::string THierarchyNode::AttributeValue(std::string_view AName) const
{
    for (const TNodeText &text : Attributes)
    {
        std::string_view line = text;
        std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && EqualsNoCase(line.substr(0, eq), AName))
            return std::string(line.substr(eq + 1));
    }
    return {};
}

// --- TTagNode ----------------------------------------------------------------------------------------------

TTagNode *TTagNode::GetChild(int Index) const
{
    return dynamic_cast<TTagNode *>(THierarchyNode::GetChild(Index));
}

void TTagNode::AppendText(std::string &S) const
{
    AppendNodeText(*this, S);
}

std::string TTagNode::GetText() const
{
    std::string s;
    AppendText(s);
    return s;
}

void AppendNodeText(const THierarchyNode &Node, std::string &S)
{
    if (Node.NodeKind == nkText)
    {
        S += Node.Text;
        return;
    }
    // Pre-order with an explicit stack of (node, next child).
    std::vector<std::pair<const THierarchyNode *, std::size_t>> stack;
    stack.emplace_back(&Node, 0);
    while (!stack.empty())
    {
        auto &[node, next] = stack.back();
        if (next == node->Children().size())
        {
            stack.pop_back();
            continue;
        }
        const THierarchyNode *child = node->Children()[next++];
        if (child->NodeKind == nkText)
            S += child->Text;
        else if (!child->Children().empty())
            stack.emplace_back(child, 0);
    }
}

// --- Text routines -----------------------------------------------------------------------------------------

std::string FoldLineBreaks(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    for (std::size_t i = 0; i < S.size(); ++i)
    {
        if (S[i] == '\r' && i + 1 < S.size() && S[i + 1] == '\n')
        {
            out += ' ';
            ++i;
        }
        else
            out += S[i];
    }
    return out;
}

void SplitTag(std::string_view TagText, std::vector<std::string> &Attributes, std::string &Name)
{
    Name.clear();
    std::string buffer(TagText.size(), '\0');
    SplitTagInto(TagText,
                 buffer.data(),
                 [&](std::string_view Item)
                 {
                     if (Name.empty())
                         Name = Item;
                     else
                         Attributes.emplace_back(Item);
                 });
}

std::string DecodeEntity(std::string_view RefName)
{
    std::string out;
    AppendEntity(out, RefName);
    return out;
}

std::string DecodeEntities(std::string_view S, bool InAttribute)
{
    std::string out;
    out.reserve(S.size());
    AppendDecodedEntities(out, S, InAttribute);
    return out;
}

void AppendDecodedEntities(std::string &Out, std::string_view S, bool InAttribute)
{
    std::size_t i = 0;
    while (i < S.size())
    {
        std::size_t amp = FindEither(S, i, '&', '&');
        if (amp == S.size())
        {
            Out.append(S.substr(i));
            return;
        }
        Out.append(S.substr(i, amp - i));
        i = amp + 1;
        if (i < S.size() && S[i] == '#')
            i = AppendNumericReference(Out, S, i);
        else
            i = AppendNamedReference(Out, S, i, InAttribute);
    }
}
