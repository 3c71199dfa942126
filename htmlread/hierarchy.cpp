// The node tree of parsed HTML and its text routines.
#include "htmlread/hierarchy.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/CharScan.h"
#include "htmlread/TagSplit.h"

namespace
{
[[noreturn]] void IndexError(int Index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
}

// The names of the original table; looked up lower-cased. "nbsp" is a plain blank and "tilde" the ASCII one.
const std::unordered_map<std::string_view, char32_t> &LegacyEntities()
{
    static const std::unordered_map<std::string_view, char32_t> table = {
        {"lt", 0x3C},    {"gt", 0x3E},    {"nbsp", 0x20},  {"amp", 0x26},    {"quot", 0x22},   {"tilde", 0x7E},
        {"iexcl", 0xA1}, {"cent", 0xA2},  {"pound", 0xA3}, {"curren", 0xA4}, {"yen", 0xA5},    {"brvbar", 0xA6},
        {"sect", 0xA7},  {"uml", 0xA8},   {"copy", 0xA9},  {"ordf", 0xAA},   {"laquo", 0xAB},  {"not", 0xAC},
        {"shy", 0xAD},   {"reg", 0xAE},   {"macr", 0xAF},  {"deg", 0xB0},    {"plusmn", 0xB1}, {"sup2", 0xB2},
        {"sup3", 0xB3},  {"acute", 0xB4}, {"micro", 0xB5}, {"para", 0xB6},   {"middot", 0xB7}, {"cedil", 0xB8},
        {"sup1", 0xB9},  {"ordm", 0xBA},  {"raquo", 0xBB}, {"frac14", 0xBC}, {"frac12", 0xBD}, {"frac34", 0xBE},
        {"times", 0xD7},
    };
    return table;
}

// Every name the writer's encoder produces (U+00A0 to U+00FF, and the three letters of Windows-1252 beyond
// them), looked up as written: these names come in case pairs (Eacute, eacute).
const std::unordered_map<std::string_view, char32_t> &WriterEntities()
{
    static const std::unordered_map<std::string_view, char32_t> table = []
    {
        static constexpr std::string_view latin1[96] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        std::unordered_map<std::string_view, char32_t> t;
        for (char32_t i = 0; i < 96; ++i)
            t.emplace(latin1[i], 0xA0 + i);
        t.emplace("OElig", 0x152);
        t.emplace("oelig", 0x153);
        t.emplace("Yuml", 0x178);
        return t;
    }();
    return table;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
        int d = hex ? HexDigit(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
        if (d < 0)
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
        if (value > limit)
            return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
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
    else
    {
        char lower[16];
        if (RefName.size() <= sizeof lower)
        {
            // A file uses a few names over and over: the last one found is tried before the tables.
            thread_local char lastName[sizeof lower];
            thread_local std::size_t lastSize = 0;
            thread_local char32_t lastCode = 0;
            if (lastSize != 0 && std::string_view(lastName, lastSize) == RefName)
            {
                AppendUtf8(Out, lastCode);
                return;
            }
            for (std::size_t i = 0; i < RefName.size(); ++i)
                lower[i] = AsciiLower(RefName[i]);
            char32_t code = 0;
            const auto &legacy = LegacyEntities();
            if (auto it = legacy.find(std::string_view(lower, RefName.size())); it != legacy.end())
                code = it->second;
            else
            {
                const auto &writer = WriterEntities();
                if (auto it = writer.find(RefName); it != writer.end())
                    code = it->second;
            }
            if (code != 0)
            {
                RefName.copy(lastName, RefName.size());
                lastSize = RefName.size();
                lastCode = code;
                AppendUtf8(Out, code);
                return;
            }
        }
    }
    Out += '&';
    Out.append(RefName);
}

bool IsRefNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' || c < 0x20;
}

bool IsRefEnder(char c)
{
    return c == ' ' || c == '%' || c == '&' || c == '+' || c == '<' || c == '>';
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

THierarchyNode *THierarchyNode::AddTextChild(const std::string &Text, std::int32_t Data)
{
    auto *node = new THierarchyNode;
    node->Text = Text;
    node->Data = Data;
    AddChild(node);
    return node;
}

std::unique_ptr<THierarchyNode> THierarchyNode::RemoveChild(THierarchyNode *Node)
{
    if (Node == nullptr || Node->FParent != this)
        return nullptr;
    Node->SetParent(nullptr);
    return std::unique_ptr<THierarchyNode>(Node);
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

std::string THierarchyNode::AttributeValue(std::string_view Name) const
{
    for (const TNodeText &text : Attributes)
    {
        std::string_view line = text;
        std::size_t eq = line.find('=');
        if (eq != std::string_view::npos && EqualsNoCase(line.substr(0, eq), Name))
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

std::string DecodeEntities(std::string_view S)
{
    std::string out;
    out.reserve(S.size());
    AppendDecodedEntities(out, S);
    return out;
}

void AppendDecodedEntities(std::string &Out, std::string_view S)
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
        std::size_t end = amp + 1;
        while (end < S.size() && IsRefNameChar(static_cast<unsigned char>(S[end])))
            ++end;
        if (end < S.size() && (S[end] == ';' || IsRefEnder(S[end])))
        {
            AppendEntity(Out, S.substr(amp + 1, end - amp - 1));
            i = S[end] == ';' ? end + 1 : end;
        }
        else
        {
            // No reference: the "&" stands for itself and copying goes on right after it.
            Out += '&';
            i = amp + 1;
        }
    }
}
