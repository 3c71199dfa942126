// Rendering of the HTML elements and the entity encoder.
#include "htmlwrite/HTMLElements.h"

#include <array>
#include <utility>

#include "common/TextCodec.h"
#include "htmlwrite/PlainRuns.h"

// Turns a tree of HTML elements into markup, and encodes plain text and attribute values on the
// way. THTMLBase::AppendHTML walks the tree: it writes an element's opening part, its own text
// included, then its children, then its closing part. The elements supply those two parts and send
// their strings through the encoders, which copy plain ASCII in runs and decide on the remaining
// characters one at a time. HTMLStrictness is shared by all elements and read while rendering, so
// a change takes effect at the next rendering; a setting that is broken ends it with EHTMLError.
THTMLStrictnessSettings HTMLStrictness;

namespace
{

// HTML 4.01 Latin-1 entity names of U+00A0 to U+00FF.
constexpr std::array<const char *, 96> Latin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Writes the number in decimal: U+2192 gives the reference number 8594.
void AppendNumericReference(std::string &Out, char32_t CodePoint)
{
    Out += "&#";
    Out += std::to_string(static_cast<std::uint32_t>(CodePoint));
    Out += ';';
}

void AppendNamed(std::string &Out, const char *Name)
{
    Out += '&';
    Out += Name;
    Out += ';';
}

// The double quote is missing here because it needs no reference in text; the attribute table
// below adds it.
constexpr bool IsTextSpecial(char C)
{
    return C == '<' || C == '>' || C == '&' || C == '\r' || C == '\n';
}

// The bytes of a run of text copied as it stands: all but the text's special characters and every byte of a
// character beyond ASCII. An attribute value also stops at its quote.
constexpr std::array<bool, 256> TextPlain = []
{
    // All entries start as false and the loop stops at 0x80, so bytes of characters beyond ASCII
    // are never plain and reach the decoder.
    std::array<bool, 256> plain{};
    for (std::size_t c = 0; c < 0x80; ++c)
        plain[c] = !IsTextSpecial(static_cast<char>(c));
    return plain;
}();

// Built from TextPlain, so whatever ends a run in text ends one in an attribute value as well.
constexpr std::array<bool, 256> AttributePlain = []
{
    std::array<bool, 256> plain = TextPlain;
    plain[static_cast<unsigned char>('"')] = false;
    return plain;
}();

// Whether eight bytes may hold one that ends such a run (a control below CR stops the word too, and is then
// found plain byte by byte).
constexpr std::uint64_t TextWordStops(std::uint64_t Word)
{
    // The test may stop too often but must not miss a byte that TextPlain marks false, or that
    // byte could be copied unencoded. The bound is 14, one past CR: a tab (9) stops the word
    // although the table then finds it plain.
    return PlainRuns::HasBelowOrHigh(Word, static_cast<unsigned char>('\r' + 1)) | PlainRuns::HasByte(Word, '<')
           | PlainRuns::HasByte(Word, '>') | PlainRuns::HasByte(Word, '&');
}

constexpr std::uint64_t AttributeWordStops(std::uint64_t Word)
{
    // Has to stay in step with AttributePlain: a byte made special there needs its test here.
    return TextWordStops(Word) | PlainRuns::HasByte(Word, '"');
}

// The references every markup character gets, in text and in attributes alike. Line breaks are references
// too: a reader folds the raw ones into blanks, and notes are to keep theirs.
bool AppendMarkupReference(std::string &Out, char32_t CodePoint)
{
    // False means that nothing was written and the character is still the caller's to write. The
    // quote case serves attribute values; in text the quote is plain and is copied with its run.
    switch (CodePoint)
    {
    case '\r':
        Out += "&#13;";
        return true;
    case '\n':
        Out += "&#10;";
        return true;
    case '<':
        Out += "&lt;";
        return true;
    case '>':
        Out += "&gt;";
        return true;
    case '&':
        Out += "&amp;";
        return true;
    case '"':
        Out += "&quot;";
        return true;
    default:
        return false;
    }
}

const char *AlignName(THTMLAlign Align)
{
    // A null result means that there is no attribute to write.
    switch (Align)
    {
    case THTMLAlign::Left:
        return "left";
    case THTMLAlign::Center:
        return "center";
    case THTMLAlign::Right:
        return "right";
    case THTMLAlign::None:
        break;
    }
    return nullptr;
}

const char *NumberStyleName(THTMLNumberStyle Style)
{
    // The letters differ only in case, and HTML tells the styles apart by it. Null means no style,
    // which the list elements also take as nothing deprecated being used.
    switch (Style)
    {
    case THTMLNumberStyle::UpperAlpha:
        return "A";
    case THTMLNumberStyle::LowerAlpha:
        return "a";
    case THTMLNumberStyle::UpperRoman:
        return "I";
    case THTMLNumberStyle::LowerRoman:
        return "i";
    case THTMLNumberStyle::Decimal:
        return "1";
    case THTMLNumberStyle::None:
        break;
    }
    return nullptr;
}

const char *BulletStyleName(THTMLBulletStyle Style)
{
    switch (Style)
    {
    case THTMLBulletStyle::Disc:
        return "disc";
    case THTMLBulletStyle::Circle:
        return "circle";
    case THTMLBulletStyle::Square:
        return "square";
    case THTMLBulletStyle::None:
        break;
    }
    return nullptr;
}

const char *ListTag(THTMLListKind Kind)
{
    // Never null, so callers append the result unchecked; Definition leaves the switch and gets
    // the final return.
    switch (Kind)
    {
    case THTMLListKind::Unordered:
        return "ul";
    case THTMLListKind::Ordered:
        return "ol";
    case THTMLListKind::Definition:
        break;
    }
    return "dl";
}

const char *ItemTag(THTMLItemKind Kind)
{
    switch (Kind)
    {
    case THTMLItemKind::Item:
        return "li";
    case THTMLItemKind::Term:
        return "dt";
    case THTMLItemKind::Description:
        break;
    }
    return "dd";
}

void AppendQuoted(std::string &Out, const char *Name, std::string_view Value)
{
    // An empty value drops the whole attribute, so callers can pass their fields without testing
    // them, but an attribute with an empty value cannot be written this way.
    if (Value.empty())
        return;
    Out += ' ';
    Out += Name;
    Out += "=\"";
    AppendEncodedAttribute(Out, Value);
    Out += '"';
}

void AppendUnquoted(std::string &Out, const char *Name, std::string_view Value)
{
    // The value is neither quoted nor encoded, so this suits only keywords and numbers, not text
    // that may hold blanks, quotes or markup characters.
    Out += ' ';
    Out += Name;
    Out += '=';
    Out += Value;
}

void AppendAlign(std::string &Out, THTMLAlign Align)
{
    if (const char *name = AlignName(Align))
        AppendUnquoted(Out, "align", name);
}

void RejectDeprecated(bool Used, const char *Tag)
{
    // Elements call this before they append their tag; with the setting off, deprecated attributes
    // are written normally.
    if (Used && HTMLStrictness.RejectDeprecated)
        throw EHTMLError(std::string("Deprecated attribute(s) in ") + Tag + " tag");
}

} // namespace

namespace
{

// Win1252: the characters that a Windows-1252 file stores as bytes are written as those bytes, for a piece that
// goes to such a file as it is; otherwise as the program's UTF-8.
template <bool Win1252>
void EncodeText(std::string &Out, std::string_view Text)
{
    // Each pass copies one plain run, which may be empty, and then handles one character. For "a",
    // a less-than sign and U+00E9, the first pass writes the "a" and the lt reference; the second
    // finds an empty run and writes entry 0xE9 - 0xA0 = 73, which is eacute.
    std::size_t pos = 0;
    while (pos < Text.size())
    {
        // Runs of plain ASCII are copied at once.
        const std::size_t run = PlainRuns::RunEnd(Text, pos, TextPlain, TextWordStops);
        Out.append(Text.data() + pos, run - pos);
        pos = run;
        if (pos == Text.size())
            break;
        // NextCodePoint moves pos past the character, so its first byte is remembered for copying
        // the original bytes. U+20AC has a Windows-1252 byte: it goes out as that single byte in
        // the Win1252 form and as its three UTF-8 bytes otherwise. The named characters are tested
        // before the byte lookup, so they get their names in both forms.
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(Text, pos);
        // The result can be ignored because below 0x80 a run ends only at the five characters of
        // IsTextSpecial, and each of them has a reference.
        if (cp < 0x80)
            AppendMarkupReference(Out, cp);
        else if (cp == 0xA0)
            AppendNumericReference(Out, cp); // pages write "&nbsp;" for a plain blank, so the name reads as one
        else if (cp > 0xA0 && cp <= 0xFF)
            AppendNamed(Out, Latin1Names[cp - 0xA0]);
        else if (cp == 0x152)
            AppendNamed(Out, "OElig");
        else if (cp == 0x153)
            AppendNamed(Out, "oelig");
        else if (cp == 0x178)
            AppendNamed(Out, "Yuml");
        else if (const int byte = CodePointToWin1252(cp); byte < 0)
            AppendNumericReference(Out, cp);
        else if constexpr (Win1252)
            Out += static_cast<char>(byte);
        else
            Out.append(Text.substr(start, pos - start));
    }
}

template <bool Win1252>
void EncodeAttribute(std::string &Out, std::string_view Value)
{
    // Unlike text, a value gets no entity names for its letters: U+00E9 normally stays raw, and a
    // character without a Windows-1252 byte, such as U+2192, becomes a numeric reference.
    std::size_t pos = 0;
    while (pos < Value.size())
    {
        // Runs of plain ASCII are copied at once.
        const std::size_t run = PlainRuns::RunEnd(Value, pos, AttributePlain, AttributeWordStops);
        Out.append(Value.data() + pos, run - pos);
        pos = run;
        if (pos == Value.size())
            break;
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(Value, pos);
        if (cp < 0x80)
        {
            // A character without a reference is written as itself, so nothing is lost here.
            if (!AppendMarkupReference(Out, cp))
                Out += static_cast<char>(cp);
            continue;
        }
        const int byte = CodePointToWin1252(cp);
        // Raw high letters stay, unless this byte and the next would read as a UTF-8 sequence: a file
        // holding one is taken for UTF-8 when it is read again.
        bool readsAsUtf8 = false;
        // 0xC2 is the lowest byte that can begin a valid UTF-8 sequence of several bytes, and 0x80
        // to 0xBF are the bytes that continue one. U+00C3 before U+00A9 would be stored as C3 A9,
        // which reads as U+00E9; so the first becomes numeric reference 195 and the second stays
        // raw.
        if (byte >= 0xC2 && pos < Value.size())
        {
            // Looks ahead on a copy, so that the following character is still encoded by the next
            // pass.
            std::size_t next = pos;
            const int following = CodePointToWin1252(NextCodePoint(Value, next));
            readsAsUtf8 = following >= 0x80 && following <= 0xBF;
        }
        if (byte < 0 || readsAsUtf8)
            AppendNumericReference(Out, cp);
        else if constexpr (Win1252)
            Out += static_cast<char>(byte);
        else
            Out.append(Value.substr(start, pos - start));
    }
}

} // namespace

void AppendEncodedText(std::string &Out, std::string_view Text)
{
    EncodeText<false>(Out, Text);
}

void AppendEncodedTextWin1252(std::string &Out, std::string_view Text)
{
    // What is appended may hold single Windows-1252 bytes, so Out must not be treated as UTF-8
    // afterwards.
    EncodeText<true>(Out, Text);
}

std::string EncodeEntities(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    AppendEncodedText(out, Text);
    return out;
}

void AppendEncodedAttribute(std::string &Out, std::string_view Value)
{
    EncodeAttribute<false>(Out, Value);
}

void AppendEncodedAttributeWin1252(std::string &Out, std::string_view Value)
{
    EncodeAttribute<true>(Out, Value);
}

// --- THTMLBase ---------------------------------------------------------------------------------------------

std::string THTMLBase::GetHTML() const
{
    std::string out;
    AppendHTML(out);
    return out;
}

void THTMLBase::AppendHTML(std::string &Out) const
{
    // Depth is the caller's to choose, so the walk keeps its own stack.
    struct TFrame
    {
        // Not owned; the tree has to stay unchanged while it is being walked.
        const THTMLBase *Element;
        std::size_t Next;
    };

    // Out may already hold text, which is kept; a failure cuts the string back to this length.
    const std::size_t start = Out.size();
    try
    {
        std::vector<TFrame> stack;
        AppendOpening(Out);
        stack.push_back({this, 0});
        while (!stack.empty())
        {
            // This reference ends with the push_back below, which may move the frames. Next is
            // therefore advanced before the push, and top is not used after it.
            TFrame &top = stack.back();
            if (top.Next < top.Element->ChildCount())
            {
                const THTMLBase *child = top.Element->Child(top.Next++);
                child->AppendOpening(Out);
                stack.push_back({child, 0});
            }
            else
            {
                // Reached once all children are written, so closing parts come out in the reverse
                // order of the opening ones.
                top.Element->AppendClosing(Out);
                stack.pop_back();
            }
        }
    }
    catch (...)
    {
        // An element deep in the tree may refuse to render after much has been written; the caller
        // then gets the exception and no half-written markup.
        Out.resize(start);
        throw;
    }
}

// An element that overrides neither part adds nothing of its own, and just its children appear.
void THTMLBase::AppendOpening(std::string &) const {}

void THTMLBase::AppendClosing(std::string &) const {}

void THTMLBase::AppendCommonAttributes(std::string &Out) const
{
    AppendQuoted(Out, "style", Style);
    AppendQuoted(Out, "id", ID);
    AppendQuoted(Out, "class", HTMLClass);
    AppendQuoted(Out, "lang", Lang);
    AppendQuoted(Out, "title", Title);
    // 0 stands for "not set", so this field cannot produce a tab index of 0.
    if (TabIndex != 0)
        AppendUnquoted(Out, "tabindex", std::to_string(TabIndex));
    if (AccessKey != 0)
    {
        // The key is a code point; it is turned into UTF-8 first so that it passes through the
        // attribute encoder, where a double quote becomes a reference.
        std::string key;
        AppendUtf8(key, AccessKey);
        AppendQuoted(Out, "accesskey", key);
    }
    if (Dir != THTMLDir::None)
        AppendUnquoted(Out, "dir", Dir == THTMLDir::Ltr ? "ltr" : "rtl");
    if (!ExtraAttributes.empty())
    {
        // Written as it stands, without encoding, so it has to be finished attribute markup
        // already.
        Out += ' ';
        Out += ExtraAttributes;
    }
}

// --- THTMLContainer ----------------------------------------------------------------------------------------

THTMLContainer::~THTMLContainer()
{
    // Without this the list would destroy its elements recursively, as deep as the tree goes.
    Clear();
}

THTMLBase *THTMLContainer::Add(std::unique_ptr<THTMLBase> Element)
{
    // Checked before the list is touched, since Clear and the walk expect real elements. The
    // returned pointer does not own the element; it stays good while the list grows, because the
    // list holds pointers, and ends with Clear or the container.
    if (!Element)
        throw EHTMLError("Cannot add a non-HTML-producing object");
    FChildren.push_back(std::move(Element));
    return FChildren.back().get();
}

void THTMLContainer::Clear()
{
    // Children are taken apart one level at a time, so a deep subtree never recurses in its destructors.
    std::vector<std::unique_ptr<THTMLBase>> pending = std::move(FChildren);
    FChildren.clear();
    while (!pending.empty())
    {
        // The element dies at the end of this pass, after its children have moved to pending, so
        // its own destructor finds no children to descend into.
        std::unique_ptr<THTMLBase> element = std::move(pending.back());
        pending.pop_back();
        if (auto *container = dynamic_cast<THTMLContainer *>(element.get()))
        {
            for (auto &child : container->FChildren)
                pending.push_back(std::move(child));
            // Only null pointers are left in the list by now.
            container->FChildren.clear();
        }
    }
}

// --- Concrete elements -------------------------------------------------------------------------------------

THTMLParagraph::THTMLParagraph(std::string AText)
    : Text(std::move(AText))
{
}

void THTMLParagraph::AppendOpening(std::string &Out) const
{
    // Checked before the first append, so a refused paragraph adds nothing itself.
    RejectDeprecated(Align != THTMLAlign::None, "p");
    Out += "<p";
    AppendAlign(Out, Align);
    AppendCommonAttributes(Out);
    Out += '>';
    // The element's own text belongs to the opening part and therefore comes before its children;
    // headings, list items and anchors do the same.
    AppendEncodedText(Out, Text);
}

void THTMLParagraph::AppendClosing(std::string &Out) const
{
    Out += "</p>\r\n";
}

THTMLHeading::THTMLHeading(int ALevel, std::string AText)
    : Level(ALevel)
    , Text(std::move(AText))
{
}

void THTMLHeading::AppendOpening(std::string &Out) const
{
    RejectDeprecated(Align != THTMLAlign::None, "h*");
    Out += "<h";
    // The level is written unchecked, here and in the closing tag; HTML defines 1 to 6.
    Out += std::to_string(Level);
    AppendAlign(Out, Align);
    AppendCommonAttributes(Out);
    Out += '>';
    AppendEncodedText(Out, Text);
}

void THTMLHeading::AppendClosing(std::string &Out) const
{
    Out += "</h";
    Out += std::to_string(Level);
    Out += ">\r\n";
}

THTMLList::THTMLList(THTMLListKind AKind)
    : Kind(AKind)
{
}

void THTMLList::AppendOpening(std::string &Out) const
{
    const char *tag = ListTag(Kind);
    // Type and start are worked out before anything is written, because the check needs both. Only
    // the style that fits the kind counts: an ordered list with LowerAlpha and Start 3 gets type=a
    // start=3, and its BulletStyle is ignored. A Start of 0 means "not set".
    const char *type = nullptr;
    bool withStart = false;
    if (Kind == THTMLListKind::Ordered)
    {
        type = NumberStyleName(NumberStyle);
        withStart = Start != 0;
    }
    else if (Kind == THTMLListKind::Unordered)
        type = BulletStyleName(BulletStyle);
    RejectDeprecated(type != nullptr || withStart, tag);
    Out += '<';
    Out += tag;
    if (type)
        AppendUnquoted(Out, "type", type);
    if (withStart)
        AppendUnquoted(Out, "start", std::to_string(Start));
    AppendCommonAttributes(Out);
    Out += ">\r\n";
}

void THTMLList::AppendClosing(std::string &Out) const
{
    Out += "</";
    Out += ListTag(Kind);
    Out += ">\r\n";
}

THTMLListItem::THTMLListItem(THTMLItemKind AKind, std::string AText)
    : Kind(AKind)
    , Text(std::move(AText))
{
}

void THTMLListItem::AppendOpening(std::string &Out) const
{
    const char *tag = ItemTag(Kind);
    // The number style and Value are used whatever the item's kind is, so they also reach terms
    // and descriptions. A Value of 0 means "not set".
    const char *type = NumberStyleName(NumberStyle);
    RejectDeprecated(type != nullptr || Value != 0, tag);
    Out += '<';
    Out += tag;
    if (type)
        AppendUnquoted(Out, "type", type);
    if (Value != 0)
        AppendUnquoted(Out, "value", std::to_string(Value));
    AppendCommonAttributes(Out);
    Out += '>';
    AppendEncodedText(Out, Text);
}

void THTMLListItem::AppendClosing(std::string &Out) const
{
    Out += "</";
    Out += ItemTag(Kind);
    Out += ">\r\n";
}

THTMLAnchor::THTMLAnchor(std::string AHRef, std::string AText)
    : HRef(std::move(AHRef))
    , Text(std::move(AText))
{
}

void THTMLAnchor::AppendOpening(std::string &Out) const
{
    // Either an address or a name is enough. With the setting off, an anchor with neither is
    // written without both attributes.
    if (HTMLStrictness.RequireAnchorTarget && HRef.empty() && Name.empty())
        throw EHTMLError("Missing anchor name and destination");
    Out += "<a";
    AppendQuoted(Out, "href", HRef);
    AppendQuoted(Out, "name", Name);
    AppendQuoted(Out, "target", Target);
    AppendQuoted(Out, "type", LinkType);
    AppendCommonAttributes(Out);
    Out += '>';
    AppendEncodedText(Out, Text);
}

void THTMLAnchor::AppendClosing(std::string &Out) const
{
    // No line break follows, unlike the block elements: a reader would show it as a blank between
    // the anchor and the text after it.
    Out += "</a>";
}
