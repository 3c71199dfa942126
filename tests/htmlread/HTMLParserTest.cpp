// The tolerant parser: trees, implied ends, completion events and warnings.
#include "htmlread/HTMLParser.h"

#include <gtest/gtest.h>

#include "tests/support/ParseTreeText.h"
#include "tests/support/RowName.h"

namespace
{
struct TParseResult
{
    // Dumped from the parser whose handlers ran during the parse, so it covers nodes made while
    // events were being reported.
    std::string Tree;
    std::string Completed; // names of the elements reported complete, in order, separated by ","
    std::string Warnings;  // separated by "|"
    std::string Quiet;     // the tree of the same parse with no handlers, made after it
};

// Both handlers write into the local r and stay set on Parser after the return. Give each call a
// parser of its own, and do not parse with it again until new handlers are set.
TParseResult ParseAll(THTMLParser &Parser, std::string_view Html)
{
    TParseResult r;
    Parser.OnHTMLTag = [&r](THTMLParser &, TTagNode *Node)
    {
        r.Completed += (r.Completed.empty() ? "" : ",") + Node->Name;
    };
    Parser.OnSyntaxWarning = [&r](THTMLParser &, const std::string &Text)
    {
        r.Warnings += (r.Warnings.empty() ? "" : "|") + Text;
    };
    Parser.Parse(std::string(Html));
    r.Tree = DumpParse(Parser.Root());
    // With no handler the nodes are made only when the root is asked for; they must be the same.
    THTMLParser quiet;
    // A second parser is needed because the first already has handlers. The same text goes through
    // the other way of making nodes.
    quiet.Parse(std::string(Html));
    r.Quiet = DumpParse(quiet.Root());
    return r;
}

struct TParseCase
{
    const char *Name;
    std::string Html;
    // Two spaces per level, text in quotes, attribute values without their quotes. A node that is
    // neither named nor text shows as "()", as the declaration "<!>" does.
    std::string Tree;
    // An element is listed when an end tag closes it, directly or from further out, or when it is
    // empty. One closed by a following start tag, or still open at the end, is not:
    // "a<p>b<p>c</p>" makes two paragraphs but lists one "p".
    std::string Completed;
    std::string Warnings;
};

class ParseTest : public testing::TestWithParam<TParseCase>
{
};

TEST_P(ParseTest, BuildsTreeEventsAndWarnings)
{
    THTMLParser parser;
    TParseResult r = ParseAll(parser, GetParam().Html);
    EXPECT_EQ(r.Tree, GetParam().Tree);
    // Compared with the expected tree and not with r.Tree, so a failure shows which of the two
    // ways of making nodes went wrong.
    EXPECT_EQ(r.Quiet, GetParam().Tree);
    EXPECT_EQ(r.Completed, GetParam().Completed);
    EXPECT_EQ(r.Warnings, GetParam().Warnings);
}

// Rows and columns count from 1 and point at the offending character, or at the ">" of an
// unmatched end tag: in "<br><x/></br>" the last tag fills columns 9 to 13, hence Col:13. A line
// feed starts a new row, while a carriage return only takes a column, so in "\r\n\r>" the ">" is
// at row 2, column 2. Text becomes a node only when markup follows it, which is why "<i>tail"
// loses its text.
const TParseCase ParseCases[] = {
    {"ParagraphClosesParagraph", "a<p>b<p>c</p>", "\"a\"\n<p>\n  \"b\"\n<p>\n  \"c\"\n", "p", ""},
    {"BlockClosesParagraph", "<p>x<div>y</div>", "<p>\n  \"x\"\n<div>\n  \"y\"\n", "div", ""},
    {"HeadingClosesParagraph", "<p>x<h6>y</h6>", "<p>\n  \"x\"\n<h6>\n  \"y\"\n", "h6", ""},
    {"ListClosesParagraph", "<p>x<ul></ul>", "<p>\n  \"x\"\n<ul>\n", "ul", ""},
    {"AnchorStaysInParagraph", "<p>x<a>y</a></p>", "<p>\n  \"x\"\n  <a>\n    \"y\"\n", "a,p", ""},
    {"ItemClosesItem", "<ul><li>a<li>b</ul>", "<ul>\n  <li>\n    \"a\"\n  <li>\n    \"b\"\n", "li,ul", ""},
    {"OnlyTheTopIsClosed", "<li><b><dt>", "<li>\n  <b>\n    <dt>\n", "", ""},
    {"EmptyElements",
     "<br><x/></br>",
     "<br />\n<x />\n",
     "br,x",
     "End tag found without matching start tag: br [Row:1,Col:13]"},
    {"EmptyElementNeverHoldsContent", "<p><img src=a>x</p>", "<p>\n  <img src=a />\n  \"x\"\n", "img,p", ""},
    {"EndTagMatchesWithoutCase", "<B>x</b>", "<B>\n  \"x\"\n", "B", ""},
    {"EndTagClosesEverythingAbove",
     "<div><b><i>x</div>y<u>",
     "<div>\n  <b>\n    <i>\n      \"x\"\n\"y\"\n<u>\n",
     "i,b,div",
     ""},
    {"CommentHoldsMarkup", "<!-- a > b < c --><i>", "!-- a > b < c\n<i>\n", "", ""},
    {"CommentEndAfterBlanks", "<!--x-- \t><i>", "!-- x\n<i>\n", "", ""},
    {"CData", "<![CDATA[x<y>z]]><i>", "CDATA[x<y>z]\n<i>\n", "", ""},
    {"Doctype", "<!DOCTYPE html PUBLIC \"x\">", "!DOCTYPE html PUBLIC \"x\"\n", "", ""},
    {"ProcessingInstruction", "<?xml version=\"1.0\"?>", "!xml version=\"1.0\"?\n", "", ""},
    {"EmptyDeclaration", "<!>", "()\n", "", ""},
    {"DeclarationDashes", "<!x -- > -- >", "!x -- > --\n", "", "Unexpected \">\" encountered [Row:1,Col:8]"},
    {"DeclarationBracket", "<!x [ > ]>", "!x [ > ]\n", "", ""},
    {"StrayGreaterInText", "a>b<i>", "\"a>b\"\n<i>\n", "", "Unexpected \">\" encountered [Row:1,Col:2]"},
    {"LessInsideTag", "<a <b>", "<a <b>\n", "", "Unexpected \"<\" encountered [Row:1,Col:4]"},
    {"RowsAndColumns", "x\ny\nabcd>", "", "", "Unexpected \">\" encountered [Row:3,Col:5]"},
    {"CarriageReturnTakesAColumn", "\r\n\r>", "", "", "Unexpected \">\" encountered [Row:2,Col:2]"},
    {"EndsWithStartTag", "x<a href=u>", "\"x\"\n<a href=u>\n", "", ""},
    {"TextAfterLastTagDropped", "<i>tail", "<i>\n", "", ""},
    {"UnterminatedTagDropped", "<i><b", "<i>\n", "", ""},
    {"UnclosedStayNested", "<div><span>x<i>", "<div>\n  <span>\n    \"x\"\n    <i>\n", "", ""},
    {"BlankTextBetweenTags", "<i>\r\n</i>", "<i>\n  \"\\r\\n\"\n", "i", ""},
    {"LessInEndTagMakesText", "</a<b>", "\"a\"\n<b>\n", "", ""},
};

// What browsers do where the rules above would lose a page or invent links, on the shapes real pages have.
const TParseCase BrowserCases[] = {
    // A generated page: data in a script holds markup, which makes no nodes.
    {"ScriptHoldsMarkup",
     "<script>var d = {\"html\": \"<a href='x'>y</a>\", \"n\": 1 > 0};</script><p>z</p>",
     "<script>\n  \"var d = {\"html\": \"<a href='x'>y</a>\", \"n\": 1 > 0};\"\n<p>\n  \"z\"\n",
     "script,p",
     ""},
    {"RawTextEndsOnlyAtItsOwnEndTag",
     "<style>p</b></styles></STYLE\n><title>a <b>c</b></title><textarea></textarea><xmp><i></xmp>"
     "<noembed><a></noembed><noframes><a></noframes><iframe><a></iframe>",
     "<style>\n  \"p</b></styles>\"\n<title>\n  \"a <b>c</b>\"\n<textarea>\n<xmp>\n  \"<i>\"\n"
     "<noembed>\n  \"<a>\"\n<noframes>\n  \"<a>\"\n<iframe>\n  \"<a>\"\n",
     "style,title,textarea,xmp,noembed,noframes,iframe",
     ""},
    {"SelfClosedScriptStillHoldsText",
     "<script src=\"x.js\"/>if (a<b) go();</script>",
     "<script src=x.js>\n  \"if (a<b) go();\"\n",
     "script",
     ""},
    {"UnterminatedRawTextHoldsTheRest", "<script>a<b>c", "<script>\n", "", ""},
    // DocBook output breaks end tags over lines.
    {"EndTagBlanksBeforeGreater", "<a href=u>x</A\n><b>y</b\t >", "<a href=u>\n  \"x\"\n<b>\n  \"y\"\n", "a,b", ""},
    {"EndTagAttributesIgnored", "<i>x</i class=\"y\">z<br>", "<i>\n  \"x\"\n\"z\"\n<br />\n", "i,br", ""},
    {"AnyHeadingEndClosesAHeading", "<h2>Index</h1><p>x</p>", "<h2>\n  \"Index\"\n<p>\n  \"x\"\n", "h2,p", ""},
    {"HeadingEndReachesThroughInlineMarkup",
     "<h3><b>T</h5>x<br>",
     "<h3>\n  <b>\n    \"T\"\n\"x\"\n<br />\n",
     "b,h3,br",
     ""},
    {"HeadingInsideHeadingCloses", "<h1>a<h2>b</h2>", "<h1>\n  \"a\"\n<h2>\n  \"b\"\n", "h2", ""},
    {"StrayLessIsText", "<p>a < b, n <1, x<=y</p>", "<p>\n  \"a < b, n <1, x<=y\"\n", "p", ""},
    {"QuotedGreaterInAttribute", "<a title=\"a > b\" href='u'>x</a>", "<a title=a > b href=u>\n  \"x\"\n", "a", ""},
    {"QuotedLessInAttributeWarnsNot", "<img alt=\"<b>\">", "<img alt=<b> />\n", "img", ""},
    {"UnquotedValueKeepsItsSlash",
     "<a href=https://example.org/>x</a>",
     "<a href=https://example.org/>\n  \"x\"\n",
     "a",
     ""},
    {"SlashAfterQuotedValueStillEmpties", "<x a=\"1\"/>", "<x a=1 />\n", "x", ""},
    {"UnclosedQuoteLeavesTagUnterminated", "<i>a<b title=\"x>y", "<i>\n  \"a\"\n", "", ""},
    {"AnchorClosesOpenAnchor", "<a href=1>x<a href=2>y</a>", "<a href=1>\n  \"x\"\n<a href=2>\n  \"y\"\n", "a", ""},
    // DocBook's glossary terms: an anchor around emphasis around an anchor.
    {"AnchorClosesThroughInlineMarkup",
     "<a href=1><em><a href=2>y</a></em></a>",
     "<a href=1>\n  <em>\n<a href=2>\n  \"y\"\n",
     "a",
     "End tag found without matching start tag: em [Row:1,Col:34]|"
     "End tag found without matching start tag: a [Row:1,Col:38]"},
    {"AnchorStaysNestedInABlock",
     "<a href=1><div><a href=2>y</a></div></a>",
     "<a href=1>\n  <div>\n    <a href=2>\n      \"y\"\n",
     "a,div,a",
     ""},
    {"TermClosesDescriptionThroughMarkup",
     "<dl><dd>a <b>b</b> c<dt>t<dd><p>x<i>y<dt>",
     "<dl>\n  <dd>\n    \"a \"\n    <b>\n      \"b\"\n    \" c\"\n  <dt>\n    \"t\"\n  <dd>\n    <p>\n"
     "      \"x\"\n      <i>\n        \"y\"\n  <dt>\n",
     "b",
     ""},
    {"DescriptionStaysInANestedList", "<dd><dl><dt>a</dl>", "<dd>\n  <dl>\n    <dt>\n      \"a\"\n", "dt,dl", ""},
    {"ListItemClosesListItemThroughMarkup",
     "<ul><li>a<b>b<li>c</ul>",
     "<ul>\n  <li>\n    \"a\"\n    <b>\n      \"b\"\n  <li>\n    \"c\"\n",
     "li,ul",
     ""},
};
// How far a start tag reaches depends on what lies between. In "<a href=1><em><a
// href=2>y</a></em></a>" the second anchor closes the em and the first anchor, so the last two end
// tags find nothing open and warn at columns 34 and 38. With a div in place of the em the search
// stops there, the anchors nest, and three completions are reported. Likewise an open dd ends at a
// dt through inline markup, but not from inside a nested dl.
INSTANTIATE_TEST_SUITE_P(Browser, ParseTest, testing::ValuesIn(BrowserCases), TRowName());
// googletest needs the names TRowName makes to be distinct within one instantiation; the prefixes
// Browser and Parser keep the two tables apart.
INSTANTIATE_TEST_SUITE_P(Parser, ParseTest, testing::ValuesIn(ParseCases), TRowName());

TEST(Parser, RowsCountTheTextAsWrittenAfterTagsAreSplit)
{
    // Tags and declarations are split over their own characters; the line feeds they held still count.
    const struct
    {
        // Each text ends in a stray ">" whose row shows how many line feeds were counted before
        // it. The first has four: after "a", inside the quoted value, after the value and after
        // the tag, so the warning is on row 5. In the third, three line feeds lead to row 4, where
        // the first ">" ends the b tag and the second, in column 2, is the stray one.
        const char *Html;
        const char *Warning;
    } cases[] = {
        {"<a\nhref=\"x\ny\"\n>\n>", "Unexpected \">\" encountered [Row:5,Col:1]"},
        {"<!\nDOCTYPE x>\n>", "Unexpected \">\" encountered [Row:3,Col:1]"},
        {"<?\nxml v?>\n <b\n>>", "Unexpected \">\" encountered [Row:4,Col:2]"},
    };

    for (const auto &c : cases)
    {
        THTMLParser parser;
        EXPECT_EQ(ParseAll(parser, c.Html).Warnings, c.Warning) << c.Html;
    }
}

TEST(Parser, AHandlerReadsTheTreeSoFar)
{
    THTMLParser parser;
    std::string seen;
    parser.OnSyntaxWarning = [&](THTMLParser &Sender, const std::string &)
    {
        // Asking for the root during a parse makes the nodes read up to this point, so the parser
        // has to go on from a tree that is already partly built.
        seen += DumpParse(Sender.Root()) + "|";
    };
    // Three warnings come from this text: the ">" after "</b>", the unmatched "</p>", and the ">"
    // in "e>f". Text still being read is not in the tree yet, so the first ">" is missing from the
    // first dump and present in the second, and "e" is missing from the third.
    parser.Parse("<div><b>a</b>></p>c<i>d</div>e>f<br>");
    // Nodes made for a handler stay, and later ones join them where they belong.
    EXPECT_EQ(seen,
              "<div>\n  <b>\n    \"a\"\n|"
              "<div>\n  <b>\n    \"a\"\n  \">\"\n|"
              "<div>\n  <b>\n    \"a\"\n  \">\"\n  \"c\"\n  <i>\n    \"d\"\n|");
    // Reading the tree halfway through "e>f" must not cut that text in two: it ends up as one
    // node, beside the div and not inside it.
    EXPECT_EQ(DumpParse(parser.Root()),
              "<div>\n  <b>\n    \"a\"\n  \">\"\n  \"c\"\n  <i>\n    \"d\"\n\"e>f\"\n<br />\n");
}

// The wrap starts a new row with no line feed in the text, so behind a line of more than 256
// characters the row in a warning is no longer the line number of the source.
TEST(Parser, ColumnsWrapAfter256)
{
    THTMLParser parser;
    std::string html(256, 'x');
    html += "y>"; // the 257th character still on row 1, the ">" on row 2
    EXPECT_EQ(ParseAll(parser, html).Warnings, "Unexpected \">\" encountered [Row:2,Col:1]");
}

TEST(Parser, EachParseReplacesTheTree)
{
    THTMLParser parser;
    parser.Parse("<a><b>");
    // Parsed without a Clear in between, so the second parse must itself drop the first tree;
    // otherwise "<c>" would appear inside the open b.
    parser.Parse("<c>");
    EXPECT_EQ(DumpParse(parser.Root()), "<c>\n");
    parser.Clear();
    // A cleared parser still has a root to ask for, with no name and no children.
    EXPECT_EQ(parser.Root().ChildCount(), 0);
    EXPECT_EQ(parser.Root().Name, "");
}

TEST(Parser, TheTreeKeepsNoViewOfTheText)
{
    THTMLParser parser;
    {
        std::string html = "<a href='x y'>text</a><!-- note --><!DOCTYPE html><![CDATA[raw]]>";
        parser.Parse(html);
        // The size does not change, so the characters are overwritten where they lie: a view into
        // the caller's string would now read "#". The string then dies at the end of the block.
        html.assign(html.size(), '#');
    }
    // No handler is set, so the nodes are made only by this call to Root, after the source string
    // is gone. The parser must have kept what it needs for itself.
    EXPECT_EQ(DumpParse(parser.Root()), "<a href=x y>\n  \"text\"\n!-- note\n!DOCTYPE html\nCDATA[raw]\n");
}

TEST(Parser, AParsedTreeChangesLikeAnyOther)
{
    THTMLParser parser;
    // Lists the parser is still filling grow from outside, and the parser goes on appending to them.
    parser.OnHTMLTag = [](THTMLParser &, TTagNode *Node)
    {
        // An empty element is reported while its parent is still open. The added node therefore
        // lands straight after the br, and the text that follows is appended behind it.
        if (Node->Name == "br")
            Node->GetParent()->AddTextChild("added", 1);
    };
    parser.Parse("<div><br>x<br>y</div><p>z</p>");
    EXPECT_EQ(DumpParse(parser.Root()), "<div>\n  <br />\n  ()\n  \"x\"\n  <br />\n  ()\n  \"y\"\n<p>\n  \"z\"\n");

    // The div now holds br, (), "x", br, (), "y". Removing the first leaves five, and moving index
    // 4 to the front gives "y", (), "x", br, (), so index 2 below is the "x". The plain nodes at 1
    // and 4 are avoided on purpose: GetChild of a tag node returns null for them.
    TTagNode *div = parser.Root().GetChild(0);
    // RemoveChild hands over ownership, and reset destroys the node at once, while its former
    // siblings stay in use.
    div->RemoveChild(div->GetChild(0)).reset();
    div->GetChild(4)->SetIndex(0);
    auto heap = std::make_unique<TTagNode>();
    heap->NodeKind = nkTag;
    heap->Name = "heap";
    heap->Attributes = {"a=1"};
    // From here the tree mixes nodes the parser made with one from make_unique. AddChild takes
    // over the new node, so nothing here deletes it.
    div->AddChild(std::move(heap))->AddTextChild("inside", 0);
    div->GetChild(2)->Text = std::string("changed text");
    EXPECT_EQ(DumpParse(parser.Root()),
              "<div>\n  \"y\"\n  ()\n  \"changed text\"\n  <br />\n  ()\n  <heap a=1>\n    ()\n<p>\n  \"z\"\n");
    // The next parse destroys what was added too.
    parser.Parse("<i>");
    EXPECT_EQ(DumpParse(parser.Root()), "<i>\n");
}

TEST(Parser, ANodeTakenOutOfTheTreeOutlivesTheParse)
{
    THTMLParser parser;
    // A handler hangs a node of its own into the subtree, and a parsed node under that one.
    parser.OnHTMLTag = [](THTMLParser &, TTagNode *Node)
    {
        // AddChild moves the parsed b out of the paragraph and under the plain node. The paragraph
        // is still open, so its last text, " text", comes after the plain node.
        if (Node->Name == "b")
            Node->GetParent()->AddTextChild("added", 7)->AddChild(Node);
    };
    parser.Parse("<div id=\"one two\"><p class=x>some <b>bold</b> text</p><i>after</i></div>");
    parser.OnHTMLTag = nullptr;
    TTagNode *div = parser.Root().GetChild(0);
    div->GetChild(0)->Text = std::string("changed");
    // The taken paragraph holds both parsed nodes and the one the handler added. All of them have
    // to survive the parser dropping the rest of its tree.
    std::unique_ptr<THierarchyNode> taken = div->RemoveChild(div->GetChild(0));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetParent(), nullptr);
    EXPECT_EQ(DumpParse(parser.Root()), "<div id=one two>\n  <i>\n    \"after\"\n");

    // The next parse gives back everything the last one made; what was taken out stays whole.
    parser.Parse(std::string(4096, 'x') + "<table><tr><td>other</td></tr></table>");
    THierarchyNode holder;
    // The holder takes the raw pointer as its own; without release both it and taken would delete
    // the same node.
    holder.AddChild(taken.release());
    EXPECT_EQ(DumpParse(holder), "<p class=x>\n  \"some \"\n  ()\n    <b>\n      \"bold\"\n  \" text\"\n");
    EXPECT_EQ(holder.GetChild(0)->Text, "changed");
    EXPECT_EQ(holder.GetChild(0)->AttributeValue("class"), "x");
    // The plain node adds no text of its own, yet its children are still visited: "bold" is found
    // beneath it and "added" is left out.
    EXPECT_EQ(static_cast<TTagNode *>(holder.GetChild(0))->GetText(), "some bold text");
    // Read through Children, because GetChild of a tag node would give null for this plain node.
    EXPECT_EQ(holder.GetChild(0)->Children()[1]->Data, 7);
    // The parser is emptied first, so destroying the holder's nodes afterwards must not depend on
    // anything the parser still keeps.
    parser.Clear();
    holder.ClearChildren();
    EXPECT_EQ(holder.ChildCount(), 0);
}

TEST(Parser, ParseFromAHandlerIsIgnored)
{
    THTMLParser parser;
    int events = 0;
    parser.OnHTMLTag = [&](THTMLParser &Sender, TTagNode *)
    {
        ++events;
        // The outer parse is still running here. If this call took effect, it would replace the
        // tree and the text being read; instead both events arrive and the outer tree is complete.
        Sender.Parse("<other>");
        Sender.Clear();
    };
    parser.Parse("<br><i>x</i>");
    EXPECT_EQ(events, 2);
    EXPECT_EQ(DumpParse(parser.Root()), "<br />\n<i>\n  \"x\"\n");
}

TEST(ParseRecord, ItemsKeepEveryBitOfTheirPositions)
{
    // Lengths are split over the item's two words; positions and ends take 40 bits each.
    const std::size_t top = TParseItem::Limit;

    // The lengths 16777215 and 16777216 lie on either side of a 24-bit boundary: the step clears
    // 24 low bits and sets the next one, so a length put together wrongly from its two parts shows
    // up. The rows with top fill the fields to their limit.
    const struct
    {
        std::size_t Begin, Length, End;
    } cases[] = {
        {0, 0, 1}, {5, (1u << 24) - 1, 7}, {1, 1u << 24, 2}, {top, top, top}, {top - 1, (top >> 1) + 3, 12345}};

    for (const auto &c : cases)
    {
        // Node kinds and ikAttribute go through the same Kind field, hence the casts to one
        // integer type.
        for (std::int32_t kind : {std::int32_t(nkTag), std::int32_t(nkCData), ikAttribute})
        {
            TParseItem item(kind, c.Begin, c.Length, c.End);
            EXPECT_EQ(item.Begin(), c.Begin);
            EXPECT_EQ(item.Length(), c.Length);
            EXPECT_EQ(item.End(), c.End);
            EXPECT_EQ(item.Kind(), kind);
            EXPECT_FALSE(item.Empty());
            item.SetEmpty();
            // An item that ended at top now ends at 0, so SetEnd has to clear the old bits and not
            // merely add new ones. Length and kind are read again because they share words with
            // the changed fields.
            item.SetEnd(top - c.End);
            EXPECT_TRUE(item.Empty());
            EXPECT_EQ(item.End(), top - c.End);
            EXPECT_EQ(item.Length(), c.Length);
            EXPECT_EQ(item.Kind(), kind);
        }
    }
}

TEST(Parser, StackLooksUpNamesWithoutCase)
{
    TStack stack;
    TTagNode a, b;
    // An empty stack answers Pop with an empty name and TopObject with null, so callers need no
    // check beforehand.
    EXPECT_EQ(stack.Pop(), "");
    EXPECT_EQ(stack.TopObject(), nullptr);
    stack.Push("dl", &a);
    stack.Push("dt", &b);
    stack.Push("dl", &b);
    EXPECT_TRUE(stack.Contains("DL"));
    // One of two entries named "dl" goes. The name must still be found afterwards, so a lookup
    // that only remembers whether a name is present would fail; it is gone after the last one is
    // popped.
    EXPECT_EQ(stack.Pop(), "dl");
    EXPECT_TRUE(stack.Contains("dl"));
    EXPECT_EQ(stack.Top(), "dt");
    EXPECT_EQ(stack.Pop(), "dt");
    EXPECT_EQ(stack.Pop(), "dl");
    EXPECT_FALSE(stack.Contains("dl"));
}

TEST(Parser, AMillionNestedElements)
{
    std::string html;
    for (int i = 0; i < 1000000; ++i)
        html += "<b>";
    // The single end tag closes the innermost b only, which is why one event is expected. It also
    // makes the "x" before it a node, since trailing text would be dropped.
    html += "x</b>";
    THTMLParser parser;
    int events = 0;
    parser.OnHTMLTag = [&](THTMLParser &, TTagNode *)
    {
        ++events;
    };
    parser.Parse(html);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(parser.Root().GetText(), "x");
    const THierarchyNode *node = &parser.Root();
    int depth = 0;
    // Walks down in a loop, as recursion at this depth would exhaust the stack. It stops at the
    // innermost b, whose first child is text and not a tag.
    while (node->ChildCount() > 0 && node->GetChild(0)->NodeKind == nkTag)
    {
        node = node->GetChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, 1000000);
    parser.Clear();
}

TEST(Parser, ManyUnmatchedEndTagsUnderDeepNesting)
{
    std::string html;
    for (int i = 0; i < 100000; ++i)
        html += "<b>";
    // None of these names is open. Walking all open elements for each end tag would take 100000
    // times 100000, or ten billion, steps, so the lookup must not depend on the nesting depth.
    for (int i = 0; i < 100000; ++i)
        html += "</x>";
    THTMLParser parser;
    int warnings = 0;
    parser.OnSyntaxWarning = [&](THTMLParser &, const std::string &)
    {
        ++warnings;
    };
    parser.Parse(html);
    // Each unmatched end tag warns once, and none of them closes a b.
    EXPECT_EQ(warnings, 100000);
}
} // namespace
