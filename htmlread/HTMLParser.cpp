// The tolerant HTML parser.
#include "htmlread/HTMLParser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <exception>
#include <new>
#include <thread>

#include "common/StringFns.h"
#include "htmlread/CharScan.h"
#include "htmlread/TagSplit.h"

namespace
{
// Marks the parser busy for a parse.
struct TBusy
{
    bool &Flag;

    explicit TBusy(bool &F)
        : Flag(F)
    {
        Flag = true;
    }

    ~TBusy()
    {
        Flag = false;
    }
};

bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// The blanks that separate the words of a tag.
bool IsTagBlank(char C)
{
    return IsBlank(C) || C == '\f';
}

// Whether a "<" followed by c opens markup: a tag, an end tag, a comment or declaration, an instruction.
bool OpensMarkup(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '/' || C == '!' || C == '?';
}

// A set of characters, as a table for runs that skip everything outside it.
using TCharSet = std::array<bool, 256>;

constexpr TCharSet CharSet(std::string_view Chars)
{
    TCharSet t{};
    for (char c : Chars)
        t[static_cast<unsigned char>(c)] = true;
    return t;
}

// The characters with a rule of their own inside a declaration, and between a pair of its "--".
constexpr TCharSet DeclarationChars = CharSet("-<>[");
constexpr TCharSet DashesChars = CharSet("->");

// The first position from From on that holds a character of Set, or the size of S.
std::size_t FindIn(std::string_view S, std::size_t From, const TCharSet &Set)
{
    while (From < S.size() && !Set[static_cast<unsigned char>(S[From])])
        ++From;
    return From;
}

} // namespace

// --- TStack ------------------------------------------------------------------------------------------------

TStack::TSlot &TStack::Slot(const std::string &LowerName)
{
    return *FCounts.try_emplace(LowerName, 0).first;
}

void TStack::Push(const std::string &Name, TTagNode *Node, unsigned Flags)
{
    Push(Slot(Name), Node, Flags);
}

const std::string &TStack::Top() const
{
    static const std::string None;
    return FEntries.empty() ? None : FEntries.back().Slot->first;
}

TTagNode *TStack::TopObject() const
{
    return FEntries.empty() ? nullptr : FEntries.back().Node;
}

const std::string &TStack::Pop()
{
    static const std::string None;
    if (FEntries.empty())
        return None;
    TSlot *top = FEntries.back().Slot;
    FEntries.pop_back();
    --top->second;
    return top->first;
}

bool TStack::Contains(std::string_view Name) const
{
    auto it = FCounts.find(AsciiLowerCopy(Name));
    return it != FCounts.end() && it->second > 0;
}

// --- One parse ---------------------------------------------------------------------------------------------

// Records the document item by item; the open elements are items on the stack, and an element's end is set
// when it leaves the stack (or when the parse ends).
//
// The reading goes from state to state, each with a member of its own: In... reads on from a position to
// the next character that has a rule in that state, applies the rule and returns where reading goes on.
// Every other character is simply counted into the token at hand, so runs of them are skipped in one go.
class THTMLParser::TRun
{
public:
    explicit TRun(THTMLParser &Parser)
        : FParser(Parser)
        , FText(Parser.FDocument.RewrittenText())
    {
    }

    void Go();
    void CloseAll();

private:
    enum TState : unsigned char
    {
        sData,               // text between markup
        sTag,                // a start tag's name and attributes, after its "<"
        sEndTag,             // an end tag, after its "</"
        sRawText,            // right after the start tag of an element whose content is raw text
        sComment,            // after "<!--"
        sDeclaration,        // after "<!" or "<?"
        sDeclarationDashes,  // inside a "--" pair of a declaration
        sDeclarationBracket, // inside a "[" of a declaration
    };

    [[gnu::always_inline]] std::size_t Step(std::size_t From)
    {
        switch (FState)
        {
        case sData:
            return InData(From);
        case sTag:
            return InTag(From);
        case sEndTag:
            return InEndTag(From);
        case sRawText:
            return InRawText(From);
        case sComment:
            return InComment(From);
        case sDeclaration:
            return InDeclaration(From);
        case sDeclarationDashes:
            return InDeclarationDashes(From);
        case sDeclarationBracket:
            break;
        }
        return InDeclarationBracket(From);
    }

    // "<" opens a tag, unless nothing markup-like follows it (a < b). "<" and ">" alone have rules here.
    [[gnu::always_inline]] std::size_t InData(std::size_t From)
    {
        const std::size_t i = FindEither(FText, From, '<', '>');
        if (i == FText.size())
            return i;
        if (FText[i] == '<')
            return TagOpen(i);
        Warn("Unexpected \">\" encountered", i);
        return i + 1;
    }

    // A quoted attribute value is skipped whole, so that no "<" or ">" inside it counts.
    [[gnu::always_inline]] std::size_t InTag(std::size_t From)
    {
        const std::size_t i = FindAny(FText, From, '<', '>', '=');
        if (i == FText.size())
            return i;
        if (FText[i] == '=')
            return AfterValue(i);
        if (FText[i] == '>')
            return TagClose(i);
        Warn("Unexpected \"<\" encountered", i);
        return MarkupOpen(i);
    }

    [[gnu::always_inline]] std::size_t InEndTag(std::size_t From)
    {
        const std::size_t i = FindEither(FText, From, '<', '>');
        if (i == FText.size())
            return i;
        if (FText[i] == '<')
            return TagOpen(i);
        EndTag(i);
        return MarkupClose(i);
    }

    // Nothing up to the element's own end tag is markup.
    std::size_t InRawText(std::size_t From)
    {
        FState = sData;
        return RawTextEnd(From);
    }

    // The comment ends at the first ">" after a "--" (blanks may lie between).
    std::size_t InComment(std::size_t From)
    {
        const std::size_t i = std::min(FText.find('>', From), FText.size());
        if (i == FText.size())
            return i;
        if (!TrimBlanks(Token(i)).ends_with("--"))
            return i + 1;
        Comment(i);
        return MarkupClose(i);
    }

    // A "--" after a blank opens a pair within which ">" does not end the declaration; so does a "[".
    std::size_t InDeclaration(std::size_t From)
    {
        const std::size_t i = FindIn(FText, From, DeclarationChars);
        if (i == FText.size())
            return i;
        switch (FText[i])
        {
        case '<':
            return TagOpen(i);
        case '>':
            Declaration(i);
            return MarkupClose(i);
        case '-':
            if (IsBlank(FText[i - 1]) && At(i + 1) == '-')
                FState = sDeclarationDashes;
            return i + 1;
        default:
            FState = sDeclarationBracket;
            return i + 1;
        }
    }

    // Up to the next "--"; a ">" here is reported.
    std::size_t InDeclarationDashes(std::size_t From)
    {
        const std::size_t i = FindIn(FText, From, DashesChars);
        if (i == FText.size())
            return i;
        if (FText[i] == '>')
            Warn("Unexpected \">\" encountered", i);
        else if (At(i + 1) == '-')
            FState = sDeclaration;
        return i + 1;
    }

    // Up to a "]" right before a ">".
    std::size_t InDeclarationBracket(std::size_t From)
    {
        const std::size_t i = std::min(FText.find(']', From), FText.size());
        if (i == FText.size())
            return i;
        if (At(i + 1) == '>')
            FState = sDeclaration;
        return i + 1;
    }

    // A "<" in text, an end tag or a declaration: the text so far becomes a node and a tag begins.
    [[gnu::always_inline]] std::size_t TagOpen(std::size_t Less)
    {
        if (!OpensMarkup(At(Less + 1)))
            return Less + 1;
        TextNode(Less);
        FTokenStart = Less + 1;
        FState = sTag;
        return MarkupOpen(Less);
    }

    // A "<" has opened a tag at Less (or come inside one): "!", "/" or "?" right after it open a comment or
    // declaration, an end tag, or a processing instruction instead, whose token begins after them.
    [[gnu::always_inline]] std::size_t MarkupOpen(std::size_t Less)
    {
        const char next = At(Less + 1);
        if (next == '!')
            FState = (At(Less + 2) == '-' && At(Less + 3) == '-') ? sComment : sDeclaration;
        else if (next == '/')
            FState = sEndTag;
        else if (next == '?')
            FState = sDeclaration;
        else
            return Less + 1;
        FTokenStart = Less + 2;
        return Less + 2;
    }

    // The ">" at Greater has ended an end tag, a comment or a declaration.
    [[gnu::always_inline]] std::size_t MarkupClose(std::size_t Greater)
    {
        FTokenStart = Greater + 1;
        FState = sData;
        return Greater + 1;
    }

    // The ">" at Greater ends a start tag. A "/" right before it marks the element empty, unless it ends an
    // unquoted attribute value that ran up to the ">"; StartTag leaves it out of the token.
    [[gnu::always_inline]] std::size_t TagClose(std::size_t Greater)
    {
        const bool rawText = StartTag(Greater, Greater != FValueEnd);
        FTokenStart = Greater + 1;
        FState = rawText ? sRawText : sData;
        return Greater + 1;
    }

    // Where reading goes on after the value that follows the "=" at Equals. A quoted value runs to its closing
    // quote, whatever it holds; a tag whose value never closes is left unterminated. An unquoted one runs to
    // a blank or the tag's end.
    [[gnu::always_inline]] std::size_t AfterValue(std::size_t Equals)
    {
        const std::size_t n = FText.size();
        std::size_t v = Equals + 1;
        while (v < n && IsTagBlank(FText[v]))
            ++v;
        if (v < n && (FText[v] == '"' || FText[v] == '\''))
        {
            const std::size_t close = FText.find(FText[v], v + 1);
            return close == std::string_view::npos ? n : close + 1;
        }
        while (v < n && !IsTagBlank(FText[v]) && FText[v] != '>')
            ++v;
        FValueEnd = v;
        return v;
    }

    std::string_view Token(std::size_t End) const
    {
        return FText.substr(FTokenStart, End - FTokenStart);
    }

    char At(std::size_t Pos) const
    {
        return Pos < FText.size() ? FText[Pos] : '\0';
    }

    std::size_t Add(std::int32_t Kind, std::string_view Chars)
    {
        const std::size_t next = FDocument.Count() + 1;
        return FDocument.Add(
            Kind, Chars.empty() ? 0 : static_cast<std::size_t>(Chars.data() - FText.data()), Chars.size(), next);
    }

    // Closes the element at stack position Depth and every element above it.
    void CloseDownTo(std::size_t Depth, std::size_t End);
    // Where the raw text of the element on top ends: the "<" of its end tag, or the end of the text.
    std::size_t RawTextEnd(std::size_t From) const;

    // The stack positions of the open elements that an implied end looks for, innermost last, by kind.
    enum TKind
    {
        okAnchor,
        okDescribed,
        okListItem,
        okHeading,
        OpenKinds
    };

    static constexpr unsigned TrackedFlags = efAnchor | efDescribed | efListItem | efHeading;

    static TKind KindOf(unsigned Flags)
    {
        return Flags & efAnchor      ? okAnchor
               : Flags & efDescribed ? okDescribed
               : Flags & efListItem  ? okListItem
                                     : okHeading;
    }

    // Whether an implied end from the top of the stack reaches the element at Position: no element with one
    // of the flags Stops lies between. Real pages nest little inline markup, so past a few dozen elements
    // between it is taken not to, which keeps the look short on any input.
    bool Reaches(std::size_t Position, unsigned Stops) const
    {
        constexpr std::size_t Limit = 64;
        if (FStack.Size() - Position > Limit)
            return false;
        for (std::size_t at = FStack.Size(); --at > Position;)
        {
            if (FStack.FlagsAt(at) & Stops)
                return false;
        }
        return true;
    }

    // Takes the top element off the stack; its subtree ends before item End.
    void Close(std::size_t End)
    {
        // The element on top was tracked as the last of its kind.
        if (const unsigned flags = FStack.TopFlags(); flags & TrackedFlags)
            FOpen[KindOf(flags)].pop_back();
        FDocument.Item(FStack.TopItem()).SetEnd(End);
        FStack.Pop();
    }

    void Warn(std::string Message, std::size_t Pos);
    // Brings the row and column up to Pos, before text behind it is rewritten.
    void CountRows(std::size_t Pos);
    void Completed(std::size_t Item);

    // What the parse knows of a tag name as written: its slot in the stack and its element sets.
    struct TName
    {
        TStack::TSlot *Slot;
        unsigned Flags;
    };

    const TName &NameOf(std::string_view Written);

    void TextNode(std::size_t End);
    // Returns whether the element's content is raw text. SlashEnds: a "/" before the ">" may mark it empty.
    bool StartTag(std::size_t Pos, bool SlashEnds);
    // Records the tag whose token ends at TokenEnd as its item and attribute lines; returns the item.
    [[gnu::always_inline]] std::size_t RecordTag(std::size_t TokenEnd, std::size_t Pos);
    // The ends that the start tag of item Item implies, without events.
    [[gnu::always_inline]] void ImpliedEnds(std::size_t Item, const TName &Name);
    void EndTag(std::size_t Pos);
    void Comment(std::size_t Pos);
    void Declaration(std::size_t Pos);

    THTMLParser &FParser;
    TParsedDocument &FDocument = FParser.FDocument;
    std::string_view FText; // the text, rewritten as the parse goes
    TState FState = sData;
    TStack FStack;
    std::array<std::vector<std::size_t>, OpenKinds> FOpen;
    std::string FKey; // the lower-cased name of the tag at hand

    // Names as written, each lower-cased and looked up once. The table keeps its own copies: a reader may give
    // the text behind the parse back to the system.
    struct TNameHash
    {
        using is_transparent = void;

        std::size_t operator()(std::string_view Name) const noexcept
        {
            return std::hash<std::string_view>()(Name);
        }
    };

    std::unordered_map<std::string, TName, TNameHash, std::equal_to<>> FNames;
    const TStack::TSlot *FParagraph = &FStack.Slot("p");

    struct TRecent
    {
        std::string_view Written;
        const TName *Name = nullptr;
    };

    std::array<TRecent, 64> FRecent{};
    std::size_t FTokenStart = 0;
    // Where the last unquoted attribute value ran up to a blank or the ">" of its tag: a "/" there is the
    // value's own.
    std::size_t FValueEnd = FText.size();
    // Rows and columns are worked out only when a warning needs them, moving forward from the last one.
    std::size_t FRowPos = 0;
    std::size_t FRow = 1;
    std::size_t FCol = 1;
};

void THTMLParser::TRun::Go()
{
    // Each token's items are published as it ends, for a reader following the parse; one that gives up
    // stops it.
    for (std::size_t at = 0; at < FText.size() && !FDocument.StopAsked();)
    {
        at = Step(at);
        FDocument.Publish();
    }
    CloseAll();
}

void THTMLParser::TRun::CloseAll()
{
    // Whatever token is left (text after the last markup, an unterminated tag) makes no node; elements still
    // open end with the document.
    while (!FStack.Empty())
        Close(FDocument.Count());
}

std::size_t THTMLParser::TRun::RawTextEnd(std::size_t From) const
{
    const std::string &name = FStack.Top();
    for (std::size_t at = FText.find("</", From); at != std::string_view::npos; at = FText.find("</", at + 2))
    {
        if (FText.size() - (at + 2) <= name.size())
            break;
        std::size_t k = 0;
        while (k < name.size() && AsciiLower(FText[at + 2 + k]) == name[k])
            ++k;
        const char next = FText[at + 2 + k];
        if (k == name.size() && (IsTagBlank(next) || next == '/' || next == '>'))
            return at;
    }
    return FText.size();
}

void THTMLParser::TRun::CloseDownTo(std::size_t Depth, std::size_t End)
{
    while (FStack.Size() > Depth)
        Close(End);
}

namespace
{
// Names are a few characters long: compared in place rather than by a call into the library for each tag.
bool SameName(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
    {
        if (A[i] != B[i])
            return false;
    }
    return true;
}
} // namespace

const THTMLParser::TRun::TName &THTMLParser::TRun::NameOf(std::string_view Written)
{
    // Documents use a handful of names over and over: the last name seen in the same place, picked by length
    // and first character, is checked before the table.
    const unsigned first = Written.empty() ? 0 : static_cast<unsigned char>(Written[0]);
    TRecent &recent = FRecent[(Written.size() * 31 + first) % FRecent.size()];
    if (recent.Name && SameName(recent.Written, Written))
        return *recent.Name;
    if (auto it = FNames.find(Written); it != FNames.end())
    {
        recent = {it->first, &it->second};
        return it->second;
    }
    FKey.assign(Written);
    std::transform(FKey.begin(), FKey.end(), FKey.begin(), AsciiLower);
    TStack::TSlot &slot = FStack.Slot(FKey);
    auto it = FNames.emplace(std::string(Written), TName{&slot, ElementFlags(FKey)}).first;
    recent = {it->first, &it->second};
    return it->second;
}

void THTMLParser::TRun::CountRows(std::size_t Pos)
{
    for (; FRowPos < Pos; ++FRowPos)
    {
        // At most 257 characters make a row.
        if (FText[FRowPos] == '\n' || FCol > 256)
        {
            ++FRow;
            FCol = 1;
        }
        else
            ++FCol;
    }
}

void THTMLParser::TRun::Warn(std::string Message, std::size_t Pos)
{
    if (!FParser.OnSyntaxWarning)
        return;
    CountRows(Pos);
    Message += " [Row:" + std::to_string(FRow) + ",Col:" + std::to_string(FCol) + "]";
    FParser.OnSyntaxWarning(FParser, Message);
}

void THTMLParser::TRun::Completed(std::size_t Item)
{
    if (!FParser.OnHTMLTag)
        return;
    FParser.BuildNodes();
    FParser.OnHTMLTag(FParser, FParser.FNodes[Item]);
}

void THTMLParser::TRun::TextNode(std::size_t End)
{
    if (End != FTokenStart)
        Add(nkText, Token(End));
}

inline std::size_t THTMLParser::TRun::RecordTag(std::size_t TokenEnd, std::size_t Pos)
{
    const std::string_view token = Token(TokenEnd);
    // The name and attribute lines are written over the tag itself, which they never outgrow.
    if (FParser.OnSyntaxWarning)
        CountRows(Pos);
    const std::size_t item = Add(nkTag, {});
    bool named = false;
    SplitTagInto(token,
                 FDocument.Writable() + FTokenStart,
                 [&](std::string_view Line)
                 {
                     if (named)
                         Add(ikAttribute, Line);
                     else
                         FDocument.Item(item) = TParseItem(
                             nkTag, static_cast<std::size_t>(Line.data() - FText.data()), Line.size(), item + 1);
                     named = true;
                 });
    return item;
}

inline void THTMLParser::TRun::ImpliedEnds(std::size_t Item, const TName &Name)
{
    // The new tag is past their ends. An anchor, a list item or a description closes one of its kind still
    // open, with everything above it, unless an element that holds a part of the page of its own lies
    // between; a heading closes a heading right above it.
    const unsigned flags = Name.Flags;
    if (flags & (efAnchor | efDescribed | efListItem))
    {
        const std::vector<std::size_t> &open = FOpen[KindOf(flags)];
        if (!open.empty() && Reaches(open.back(), flags & efAnchor ? efScope | efScopeWeak : efScope))
            CloseDownTo(open.back(), Item);
    }
    else if ((flags & efHeading) && (FStack.TopFlags() & efHeading))
        Close(Item);
    // The implied end of the element on top closes at most that one.
    if (const TStack::TSlot *top = FStack.TopSlot())
    {
        if ((top == Name.Slot && (FStack.TopFlags() & efSiblingClosing)) || (top == FParagraph && (flags & efBlock)))
            Close(Item);
    }
}

bool THTMLParser::TRun::StartTag(std::size_t Pos, bool SlashEnds)
{
    const bool slashEnd = SlashEnds && Pos > FTokenStart && FText[Pos - 1] == '/';
    const std::size_t item = RecordTag(slashEnd ? Pos - 1 : Pos, Pos);
    const std::size_t end = FDocument.Count();
    const TName &name = NameOf(FDocument.Chars(item));
    const unsigned flags = name.Flags;
    ImpliedEnds(item, name);
    // Raw text goes on to the end tag, even after a "/" that would make another element empty.
    if ((flags & efEmpty) || (slashEnd && !(flags & efRawText)))
    {
        FDocument.Item(item).SetEnd(end);
        FDocument.Item(item).SetEmpty();
        Completed(item);
        return false;
    }
    FDocument.Item(item).SetEnd(TParseItem::Open);
    FStack.Push(*name.Slot, nullptr, flags, item);
    if (flags & TrackedFlags)
        FOpen[KindOf(flags)].push_back(FStack.Size() - 1);
    return (flags & efRawText) != 0;
}

void THTMLParser::TRun::EndTag(std::size_t Pos)
{
    // The name ends at a blank or "/": what follows it in an end tag counts for nothing.
    std::string_view token = Token(Pos);
    std::size_t length = 0;
    while (length < token.size() && !IsTagBlank(token[length]) && token[length] != '/')
        ++length;
    const TName &name = NameOf(token.substr(0, length));
    const TStack::TSlot &slot = *name.Slot;
    // The end tag of any heading ends the innermost heading open, whatever its level.
    const bool heading = (name.Flags & efHeading) && !FOpen[okHeading].empty();
    if (slot.second == 0 && !heading)
    {
        Warn("End tag found without matching start tag: " + slot.first, Pos);
        return;
    }
    // Every element above the matching one closes with it, innermost first.
    const std::size_t depth = heading ? FOpen[okHeading].back() : 0;
    while (FStack.Size() > depth)
    {
        Completed(FStack.TopItem());
        const bool match = heading ? FStack.Size() == depth + 1 : FStack.TopSlot() == &slot;
        Close(FDocument.Count());
        if (match)
            break;
    }
}

void THTMLParser::TRun::Comment(std::size_t Pos)
{
    // The token begins with the two dashes that opened the comment.
    std::string_view token = TrimBlanks(Token(Pos));
    token.remove_prefix(2);
    if (token.ends_with("--"))
        token.remove_suffix(2);
    Add(nkComment, TrimBlanks(token));
}

void THTMLParser::TRun::Declaration(std::size_t Pos)
{
    std::string_view token = TrimBlanks(Token(Pos));
    if (token.empty())
    {
        Add(nkNone, {});
        return;
    }
    if (token.starts_with("[CDATA"))
    {
        // Drop "[CDATA" and the closing "]]", then the "[" that opens the content.
        std::string_view inner = token.size() > 8 ? token.substr(6, token.size() - 8) : std::string_view();
        inner = TrimBlanks(inner);
        Add(nkCData, inner.empty() ? inner : inner.substr(1));
        return;
    }
    // The name is "!" and the first word: the "!" goes just before the word, over the "!", "?" or blank
    // there, so the item is the name, a blank and the text in one piece.
    if (FParser.OnSyntaxWarning)
        CountRows(Pos);
    const std::size_t at = static_cast<std::size_t>(token.data() - FText.data()) - 1;
    FDocument.Writable()[at] = '!';
    Add(nkDeclaration, FText.substr(at, token.size() + 1));
}

// --- THTMLParser -------------------------------------------------------------------------------------------

unsigned THTMLParser::ElementFlags(std::string_view LowerName)
{
    static const std::unordered_map<std::string_view, unsigned> Sets = []
    {
        std::unordered_map<std::string_view, unsigned> m;
        auto mark = [&m](unsigned Flag, std::initializer_list<std::string_view> Names)
        {
            for (std::string_view name : Names)
                m[name] |= Flag;
        };
        mark(efBlock, {"p",        "h1",         "h2",   "h3",      "h4", "h5",    "h6",       "ul",
                       "ol",       "dir",        "menu", "pre",     "dl", "div",   "center",   "noscript",
                       "noframes", "blockquote", "form", "isindex", "hr", "table", "fieldset", "address"});
        mark(efSiblingClosing,
             {"p", "dt", "dd", "li", "option", "thead", "tfoot", "colgroup", "tr", "th", "td", "body", "html", "head"});
        mark(efEmpty,
             {"basefont",
              "br",
              "area",
              "link",
              "img",
              "param",
              "hr",
              "input",
              "col",
              "frame",
              "isindex",
              "base",
              "meta"});
        mark(efRawText, {"script", "style", "textarea", "title", "xmp", "noembed", "noframes", "iframe"});
        // The elements that hold a part of a page of their own, as browsers tell them from inline markup.
        mark(efScope,
             {"applet",   "article", "aside",     "blockquote", "body",     "button",   "caption",  "center",
              "colgroup", "dd",      "details",   "dir",        "dl",       "dt",       "fieldset", "figcaption",
              "figure",   "footer",  "form",      "frameset",   "h1",       "h2",       "h3",       "h4",
              "h5",       "h6",      "head",      "header",     "hgroup",   "html",     "iframe",   "li",
              "listing",  "main",    "marquee",   "menu",       "nav",      "noembed",  "noframes", "noscript",
              "object",   "ol",      "plaintext", "pre",        "script",   "section",  "select",   "style",
              "summary",  "table",   "tbody",     "td",         "template", "textarea", "tfoot",    "th",
              "thead",    "title",   "tr",        "ul",         "xmp"});
        mark(efScopeWeak, {"address", "div", "p"});
        mark(efAnchor, {"a"});
        mark(efDescribed, {"dt", "dd"});
        mark(efListItem, {"li"});
        mark(efHeading, {"h1", "h2", "h3", "h4", "h5", "h6"});
        return m;
    }();
    auto it = Sets.find(LowerName);
    return it == Sets.end() ? 0 : it->second;
}

THTMLParser::THTMLParser()
    : FRoot(std::make_unique<TTagNode>())
{
}

THTMLParser::~THTMLParser()
{
    ClearTree();
}

void THTMLParser::ClearTree()
{
    FRoot->Clear();
    FStore.Release();
    std::vector<TTagNode *>().swap(FNodes);
    FBuilding.clear();
    FDocument.Release();
}

void THTMLParser::BuildNodes() const
{
    const TParsedDocument &doc = FDocument;
    for (std::size_t i = FNodes.size(); i < doc.Count(); ++i)
    {
        if (doc.Kind(i) == ikAttribute)
        {
            FNodes.push_back(nullptr);
            continue;
        }
        while (!FBuilding.empty() && doc.End(FBuilding.back()) <= i)
            FBuilding.pop_back();
        THierarchyNode *parent = FBuilding.empty() ? FRoot.get() : FNodes[FBuilding.back()];
        TTagNode *node = MakeNode(i);
        if (node->NodeKind == nkTag)
            FBuilding.push_back(i);
        Attach(parent, node);
        FNodes.push_back(node);
    }
}

TTagNode *THTMLParser::MakeNode(std::size_t Item) const
{
    const TParsedDocument &doc = FDocument;
    auto *node = FStore.Make<TTagNode>();
    node->FInStore = true;
    node->NodeKind = doc.Kind(Item);
    node->Empty = doc[Item].Empty();
    if (const std::string_view name = doc.Name(Item); !name.empty())
        node->Name = TNodeText::Borrow(name);
    if (const std::string_view text = doc.Text(Item); !text.empty())
        node->Text = TNodeText::Borrow(text);
    if (node->NodeKind != nkTag)
        return node;
    // A tag's attribute lines are recorded with it, before anyone can ask for its node.
    std::size_t last = Item + 1;
    while (last < doc.Count() && doc.Kind(last) == ikAttribute)
        ++last;
    if (const std::size_t lines = last - Item - 1; lines > 0)
    {
        auto *room = static_cast<TNodeText *>(FStore.Allocate(lines * sizeof(TNodeText), alignof(TNodeText)));
        node->Attributes.MoveToLent(room, lines);
        for (std::size_t line = Item + 1; line < last; ++line)
            node->Attributes.AppendInPlace(TNodeText::Borrow(doc.Chars(line)));
    }
    return node;
}

void THTMLParser::Attach(THierarchyNode *Parent, TTagNode *Node) const
{
    // Lists grow in the store, which takes back what they outgrow for the lists that come after. One that a
    // handler has grown on the heap stays there.
    auto &children = Parent->FChildren;
    if (children.size() == children.Capacity() && (children.Lent() || children.Capacity() == 0))
    {
        const std::size_t capacity = children.Capacity() == 0 ? 1 : 2 * std::size_t(children.Capacity());
        void **old = reinterpret_cast<void **>(children.data());
        const std::size_t oldCapacity = children.Capacity();
        children.MoveToLent(reinterpret_cast<THierarchyNode **>(FStore.PointerArray(capacity)), capacity);
        if (old != nullptr)
            FStore.Recycle(old, oldCapacity);
    }
    Node->FParent = Parent;
    children.push_back(Node);
}

void THTMLParser::Parse(std::string Text)
{
    if (FBusy)
        return;
    TBusy busy(FBusy);

    ClearTree();
    FDocument.Reset(std::move(Text));
    TRun(*this).Go();
}

void THTMLParser::ParseFollowed(std::string Text, const std::function<void()> &Follow)
{
    if (FBusy)
        return;
    assert(!OnHTMLTag && !OnSyntaxWarning);
    TBusy busy(FBusy);
    ClearTree();
    FDocument.Reset(std::move(Text));
    try
    {
        FDocument.BeginFollowed();
    }
    catch (const std::bad_alloc &)
    {
        // Without room for every item the text could make, the parse runs first and the reader after it.
        TRun(*this).Go();
        Follow();
        return;
    }
    std::exception_ptr parseError;
    std::thread parser(
        [this, &parseError]
        {
            TRun run(*this);
            try
            {
                run.Go();
            }
            catch (...)
            {
                parseError = std::current_exception();
                run.CloseAll();
            }
            FDocument.FinishFollowed();
        });
    try
    {
        Follow();
    }
    catch (...)
    {
        // A reader that fails has the parser stop too.
        FDocument.AskToStop();
        parser.join();
        FDocument.EndFollowed();
        throw;
    }
    parser.join();
    FDocument.EndFollowed();
    if (parseError)
        std::rethrow_exception(parseError);
}

void THTMLParser::Clear()
{
    // Handlers run inside a parse; the tree they are handed must outlive them.
    if (!FBusy)
        ClearTree();
}
