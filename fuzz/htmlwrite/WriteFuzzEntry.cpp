// Write, then read back: the property behind the writing fuzz target.
#include "fuzz/htmlwrite/WriteFuzzEntry.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/Win1252File.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"

namespace
{

[[noreturn]] void Fail(const std::string &What)
{
    std::fprintf(stderr, "property failed: %s\n", What.c_str());
    std::abort();
}

// Pieces that texts are made of: markup, references half made, quotes, line breaks, controls, letters
// inside and outside Windows-1252, the no-break space, and the line and paragraph separators.
const char *const Pieces[] = {
    "a",      "Z",      "0",      " ",      "<",          ">",        "&",       "\"",     "'",      "\\",     "/",
    ";",      "#",      "=",      "\r",     "\n",         "\r\n",     "\t",      "\x01",   "\x7F",   "amp;",   "lt;",
    "#65;",   "nbsp;",  "<a",     "<p",     "</dl>",      "<script>", "http://", "www.",   "\u00e9", "\u00c3", "\u00a9",
    "\u0152", "\u20ac", "\u2013", "\u4e2d", "\U0001F600", "\u2028",   "\u2029",  "\u0081", "\u00ff", "\u00a0",
};
constexpr std::size_t PieceCount = sizeof(Pieces) / sizeof(Pieces[0]);

class TInput
{
public:
    TInput(const std::uint8_t *Data, std::size_t Size)
        : FData(Data)
        , FSize(Size)
    {
    }

    bool Done() const
    {
        return FPos >= FSize;
    }

    std::uint8_t Next()
    {
        return FPos < FSize ? FData[FPos++] : 0;
    }

    // A text without blanks or controls at its ends, as the reader keeps it.
    std::string Text()
    {
        std::string text;
        for (std::size_t n = Next() % 10; n > 0; --n)
            text += Pieces[Next() % PieceCount];
        return std::string(TrimBlanks(text));
    }

private:
    const std::uint8_t *FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

TZQURLLinkPtr Record(TInput &In, bool WithTitle)
{
    auto record = std::make_shared<TZQURLLink>();
    record->URL = In.Text();
    if (WithTitle)
        record->Title = In.Text();
    record->Notes = In.Text();
    record->Kind = In.Next() % 3;
    return record;
}

constexpr int MaxNodes = 300000;

int BuildTree(TInput &In, TLinkTree &Tree)
{
    TLinkTreeNode *current = nullptr;
    int depth = 0, deepest = 0;
    // Deep trees are what iterative writing and reading must stand: no depth limit but the input's length.
    for (int nodes = 0; !In.Done() && nodes < MaxNodes; ++nodes)
    {
        switch (In.Next() % 5)
        {
        case 0:
        case 1:
        {
            current = Tree.AddChild(current, In.Text(), In.Next() % 2 ? Record(In, false) : nullptr);
            deepest = std::max(deepest, ++depth);
            current->SetExpanded(In.Next() % 2);
        }
        break;
        case 2:
        {
            TZQURLLinkPtr record = Record(In, true);
            Tree.AddChild(current, record->Title, record)->SetImages(false);
            break;
        }
        case 3:
            if (current)
            {
                current = current->Parent();
                --depth;
            }
            break;
        default:
            // No record: an empty folder (a scanned directory) is written, a link is not.
            Tree.AddChild(current, In.Text())->SetImages(In.Next() % 2 == 0);
        }
    }
    return deepest;
}

// The values of the string literals of a script line.
std::vector<std::string> Literals(std::string_view Line)
{
    std::vector<std::string> values;
    std::size_t pos = 0;
    while ((pos = Line.find('"', pos)) != std::string_view::npos)
    {
        std::string value;
        ++pos;
        std::u32string pendingHigh;
        while (pos < Line.size() && Line[pos] != '"')
        {
            if (Line[pos] != '\\')
            {
                std::size_t start = pos;
                NextCodePoint(Line, pos);
                value.append(Line.substr(start, pos - start));
                continue;
            }
            const char escape = Line[pos + 1];
            pos += 2;
            if (escape == 'r')
                value += '\r';
            else if (escape == 'n')
                value += '\n';
            else if (escape == 'u')
            {
                char32_t unit = std::strtoul(std::string(Line.substr(pos, 4)).c_str(), nullptr, 16);
                pos += 4;
                if (unit >= 0xD800 && unit < 0xDC00 && Line.substr(pos, 2) == "\\u")
                {
                    char32_t low = std::strtoul(std::string(Line.substr(pos + 2, 4)).c_str(), nullptr, 16);
                    pos += 6;
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(value, unit);
            }
            else
                value += escape;
        }
        ++pos;
        values.push_back(std::move(value));
    }
    return values;
}

void CheckScript(const TLinkTree &Tree, const THtmlContainerFromDCTreeView &Writer)
{
    std::size_t line = 0;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            const bool folder = WrittenAsFolder(*Node);
            if (!folder && !Node->Record())
                return;
            if (line >= Writer.ScriptLines.Count())
                Fail("script has too few lines");
            // The line is the script file's Windows-1252 bytes; its characters are compared as text.
            const std::string text = Win1252ToUtf8(Writer.ScriptLines[line++]);
            for (std::size_t pos = 0; pos < text.size();)
            {
                // A C1 control is one of the bytes the code page leaves undefined.
                char32_t cp = NextCodePoint(text, pos);
                if (cp == '\r' || cp == '\n' || (cp >= 0x80 && cp < 0xA0))
                    Fail("raw line break or control in a script line");
            }
            const TZQURLLinkPtr &record = Node->Record();
            std::vector<std::string> expected;
            // A script address is never a link in the site's tree.
            // A script address is never a link in the site's tree: a folder's as the script has it, a link's
            // also as its record has it.
            auto url = [folder](std::string_view URL)
            {
                const std::string script = ScriptURL(URL);
                const bool runs = AddressScheme(script) == TAddressScheme::Script
                                  || (!folder && AddressScheme(URL) == TAddressScheme::Script);
                return runs ? std::string() : script;
            };
            if (folder)
                expected = {Node->Caption().str(),
                            Node->Level() == 0 ? Writer.FileName : (record ? url(record->URL) : std::string())};
            else
                expected = {record->Title.str(), url(record->URL)};
            if (Literals(text) != expected)
                Fail("script literals differ from the values: " + std::string(text));
        });
    if (line >= Writer.ScriptLines.Count() || Writer.ScriptLines[line] != "initializeDocument()")
        Fail("script lacks initializeDocument()");
}

// A node as the file should give it back: a folder by its depth, caption and notes, a link with its
// address, notes and new-window choice too.
struct TExpected
{
    int Depth;
    bool Folder;
    std::string Caption, URL, Notes;
    bool NewWindow;
};

std::vector<TExpected> Expected(const TLinkTree &Tree)
{
    std::vector<TExpected> nodes;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            const TZQURLLinkPtr &r = Node->Record();
            if (WrittenAsFolder(*Node))
                nodes.push_back({Node->Level(), true, Node->Caption().str(), {}, r ? r->Notes.str() : "", false});
            else if (r && !r->Title.empty())
                nodes.push_back(
                    {Node->Level(), false, r->Title.str(), r->URL.str(), r->Notes.str(), r->Kind == lkNewWindow});
        });
    return nodes;
}

// Everything but printable ASCII as \u{...}, so a difference in it can be seen.
std::string Visible(const std::string &Text)
{
    std::string out;
    for (std::size_t pos = 0; pos < Text.size();)
    {
        const char32_t cp = NextCodePoint(Text, pos);
        if (cp >= 0x20 && cp < 0x7F)
            out += static_cast<char>(cp);
        else
        {
            char hex[16];
            std::snprintf(hex, sizeof hex, "\\u{%X}", static_cast<unsigned>(cp));
            out += hex;
        }
    }
    return out;
}

std::string Describe(const TExpected &Node)
{
    return std::to_string(Node.Depth) + (Node.Folder ? " folder [" : " [") + Visible(Node.Caption) + "] ["
           + Visible(Node.URL) + "] [" + Visible(Node.Notes) + "]" + (Node.NewWindow ? " new window" : "");
}

void CheckReadBack(const TLinkTree &Written, const TLinkTree &Read)
{
    std::vector<TExpected> expected = Expected(Written);
    std::vector<TExpected> read;
    Read.ForEach(
        [&](TLinkTreeNode *Node)
        {
            const TZQURLLinkPtr &r = Node->Record();
            read.push_back({Node->Level(),
                            IsFolder(Node),
                            Node->Caption().str(),
                            r ? r->URL.str() : "",
                            r ? r->Notes.str() : "",
                            r && r->Kind == lkNewWindow});
        });
    const std::size_t count = std::min(expected.size(), read.size());
    std::size_t i = 0;
    for (; i < count; ++i)
    {
        bool same = expected[i].Depth == read[i].Depth && expected[i].Folder == read[i].Folder
                    && expected[i].Caption == read[i].Caption && expected[i].Notes == read[i].Notes;
        if (!expected[i].Folder)
            same = same && expected[i].URL == read[i].URL && expected[i].NewWindow == read[i].NewWindow;
        if (!same)
            break;
    }
    if (i == count && expected.size() == read.size())
        return;
    Fail("the file read back differs at node " + std::to_string(i) + " of " + std::to_string(expected.size())
         + "\n  wrote " + (i < expected.size() ? Describe(expected[i]) : "-") + "\n  read  "
         + (i < read.size() ? Describe(read[i]) : "-"));
}

} // namespace

void FuzzWriteAndRead(const std::uint8_t *Data, std::size_t Size)
{
    TInput in(Data, Size);
    TLinkTree tree;
    BuildTree(in, tree);

    THtmlContainerFromDCTreeView writer;
    writer.FileName.clear();
    writer.Write(&tree, nullptr);
    CheckScript(tree, writer);

    const std::string &html = writer.HTMLLines.Text();
    for (std::size_t pos = 0; pos < html.size();)
    {
        if (CodePointToWin1252(NextCodePoint(html, pos)) < 0)
            Fail("the link file holds a character Windows-1252 lacks");
    }
    std::string bytes;
    AppendAsWin1252(bytes, html, TUnmappable::HTMLReference);

    TLinkTree back;
    ReadLinkText(DecodeFileText(bytes), back);
    CheckReadBack(tree, back);
}
