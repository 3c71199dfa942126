// The element model: rendering of each element, attribute order, the entity encoder and the strictness errors.
#include "htmlwrite/HTMLElements.h"

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/RowName.h"

namespace
{

// Compares the exact text that HTML elements render to with text written out in the tests. Two
// tables drive most of the checks: each row stores a function that builds an element, and the
// parameterised test calls it, so every run gets a fresh element. The first table covers plain
// rendering, the second the errors raised once a global strictness setting is tightened. That
// setting is shared by all tests in the program, so a test that changes it has to put the default
// back. Separate tests cover the entity encoder and containers, including very wide and very deep
// ones.
struct TRenderCase
{
    const char *Name;
    std::function<std::unique_ptr<THTMLBase>()> Make;
    const char *Expected;
};

std::unique_ptr<THTMLBase> Paragraph(const char *Text)
{
    return std::make_unique<THTMLParagraph>(Text);
}

const TRenderCase RenderCases[] = {
    {"EmptyBase", [] { return std::make_unique<THTMLBase>(); }, ""},
    {"EmptyContainer", [] { return std::make_unique<THTMLContainer>(); }, ""},
    {"ContainerIsItsChildren",
     []
     {
         // A plain container adds no tags of its own: its output is its children's output in the
         // order they were added.
         auto c = std::make_unique<THTMLContainer>();
         c->Add(Paragraph("a"));
         c->Add(Paragraph("b"));
         return c;
     },
     "<p>a</p>\r\n<p>b</p>\r\n"},
    {"EmptyParagraph", [] { return Paragraph(""); }, "<p></p>\r\n"},
    {"HeadingLevel7", [] { return std::make_unique<THTMLHeading>(7, "Seven"); }, "<h7>Seven</h7>\r\n"},
    {"HeadingLevel300", [] { return std::make_unique<THTMLHeading>(300, "Deep"); }, "<h300>Deep</h300>\r\n"},
    {"HighLettersBecomeEntities",
     [] { return Paragraph("Caf\u00e9 \u00a0\u00ff"); },
     "<p>Caf&eacute; &#160;&yuml;</p>\r\n"},
    {"OeAndYumlEntities", [] { return Paragraph("\u0152\u0153\u0178"); }, "<p>&OElig;&oelig;&Yuml;</p>\r\n"},
    {"OtherWin1252CharactersStay",
     [] { return Paragraph("\u20ac\u2013\u2122\u201c"); },
     "<p>\u20ac\u2013\u2122\u201c</p>\r\n"},
    {"CharactersOutsideWin1252AreNumeric",
     [] { return Paragraph("\u4e2d\U0001F600"); },
     "<p>&#20013;&#128512;</p>\r\n"},
    {"MarkupInTextIsEscaped",
     [] { return Paragraph("<b>\"x\" & y</b>"); },
     "<p>&lt;b&gt;\"x\" &amp; y&lt;/b&gt;</p>\r\n"},
    {"LineBreaksAreReferences",
     [] { return std::make_unique<THTMLAnchor>("a\r\nb", "c\r\nd\ne"); },
     "<a href=\"a&#13;&#10;b\">c&#13;&#10;d&#10;e</a>"},
    {"AnchorWithHRefOnly", [] { return std::make_unique<THTMLAnchor>("a.htm", "A"); }, "<a href=\"a.htm\">A</a>"},
    {"AnchorWithNameOnly",
     []
     {
         // An empty address leaves the href attribute out altogether instead of writing an empty
         // one.
         auto a = std::make_unique<THTMLAnchor>("", "A");
         a->Name = "top";
         return a;
     },
     "<a name=\"top\">A</a>"},
    {"AnchorAttributeOrder",
     []
     {
         auto a = std::make_unique<THTMLAnchor>("h", "t");
         a->Name = "n";
         a->Target = "g";
         a->LinkType = "text/html";
         return a;
     },
     "<a href=\"h\" name=\"n\" target=\"g\" type=\"text/html\">t</a>"},
    {"HRefKeepsHighLettersRawButEscapesMarkup",
     [] { return std::make_unique<THTMLAnchor>("caf\u00e9.htm?a=1&b=\"<>\"", "caf\u00e9"); },
     "<a href=\"caf\u00e9.htm?a=1&amp;b=&quot;&lt;&gt;&quot;\">caf&eacute;</a>"},
    {"HRefNeverReadsAsUtf8",
     [] { return std::make_unique<THTMLAnchor>("\u00c3\u00a9\u00e9.htm", "x"); },
     "<a href=\"&#195;\u00a9\u00e9.htm\">x</a>"},
    {"AnchorThenParagraphOnOneLine",
     []
     {
         // An anchor ends without a line break but a paragraph ends with CRLF, so the closing dt
         // tag lands on a line of its own.
         auto item = std::make_unique<THTMLListItem>(THTMLItemKind::Term, "");
         item->Add(std::make_unique<THTMLAnchor>("x", "X"));
         item->Add(Paragraph("n"));
         return item;
     },
     "<dt><a href=\"x\">X</a><p>n</p>\r\n</dt>\r\n"},
    {"CommonAttributeOrder",
     []
     {
         // The fields are set in an order unlike the expected one, so the output order has to come
         // from the renderer. The extra attributes are set first and come out last; the alignment
         // is set last and comes out first.
         auto p = std::make_unique<THTMLParagraph>("t");
         p->ExtraAttributes = "data-x=1";
         p->Dir = THTMLDir::Rtl;
         p->AccessKey = U'k';
         p->TabIndex = 3;
         p->Title = "ti";
         p->Lang = "fr";
         p->HTMLClass = "c";
         p->ID = "i";
         p->Style = "s";
         p->Align = THTMLAlign::Center;
         return p;
     },
     "<p align=center style=\"s\" id=\"i\" class=\"c\" lang=\"fr\" title=\"ti\" tabindex=3 accesskey=\"k\" dir=rtl "
     "data-x=1>t</p>\r\n"},
    {"OrderedListAttributes",
     []
     {
         auto l = std::make_unique<THTMLList>(THTMLListKind::Ordered);
         l->NumberStyle = THTMLNumberStyle::LowerRoman;
         l->Start = 4;
         l->BulletStyle = THTMLBulletStyle::Square; // not an ol attribute
         l->Add(std::make_unique<THTMLListItem>(THTMLItemKind::Item, "x"));
         return l;
     },
     "<ol type=i start=4>\r\n<li>x</li>\r\n</ol>\r\n"},
    {"UnorderedListBullet",
     []
     {
         auto l = std::make_unique<THTMLList>(THTMLListKind::Unordered);
         l->BulletStyle = THTMLBulletStyle::Circle;
         l->Start = 9; // ol only
         return l;
     },
     "<ul type=circle>\r\n</ul>\r\n"},
    {"ItemAttributes",
     []
     {
         // An item takes a number style and a value whatever its kind, so even a dd tag carries
         // both.
         auto i = std::make_unique<THTMLListItem>(THTMLItemKind::Description, "d");
         i->NumberStyle = THTMLNumberStyle::UpperAlpha;
         i->Value = 12;
         return i;
     },
     "<dd type=A value=12>d</dd>\r\n"},
};

class RenderTest : public testing::TestWithParam<TRenderCase>
{
};

TEST_P(RenderTest, RendersExactly)
{
    EXPECT_EQ(GetParam().Make()->GetHTML(), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Elements, RenderTest, testing::ValuesIn(RenderCases), TRowName());

// U+00A0 is the exception: pages write "&nbsp;" for a plain blank, so the writer keeps the character with a
// numeric reference.
TEST(EncodeEntitiesTest, EveryLatin1CharacterButNoBreakSpaceHasANamedEntity)
{
    EXPECT_EQ(EncodeEntities("a\u00a0b"), "a&#160;b");
    // The range starts above U+00A0 and ends at U+00FF, so every character in it takes exactly two
    // bytes in UTF-8.
    for (char32_t cp = 0xA1; cp <= 0xFF; ++cp)
    {
        std::string text;
        // Lead byte, then continuation byte. For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 &
        // 0x3F is 0x29, giving 0xA9.
        text += static_cast<char>(0xC0 | (cp >> 6));
        text += static_cast<char>(0x80 | (cp & 0x3F));
        std::string encoded = EncodeEntities(text);
        // Asserted, not just expected, because front() and back() below must not be called on an
        // empty string.
        ASSERT_GE(encoded.size(), 4u) << static_cast<unsigned>(cp);
        EXPECT_EQ(encoded.front(), '&');
        EXPECT_EQ(encoded.back(), ';');
        // A number sign would mean a numeric reference in place of a name.
        EXPECT_EQ(encoded.find('#'), std::string::npos);
    }
    EXPECT_EQ(EncodeEntities("\u00a9\u00c0\u00df\u00f7"), "&copy;&Agrave;&szlig;&divide;");
}

TEST(EncodeEntitiesTest, BytesThatAreNotUtf8BecomeReplacementReferences)
{
    // 0xE9 opens a three-byte sequence in UTF-8, but a plain z follows. The stray byte alone
    // becomes U+FFFD (65533), and the z is kept.
    EXPECT_EQ(EncodeEntities("a\xE9z"), "a&#65533;z");
}

struct TStrictCase
{
    const char *Name;
    std::function<std::unique_ptr<THTMLBase>()> Make;
    const char *Message;
};

const TStrictCase StrictCases[] = {
    {"AlignedParagraph",
     []
     {
         auto p = std::make_unique<THTMLParagraph>("x");
         p->Align = THTMLAlign::Left;
         return p;
     },
     "Deprecated attribute(s) in p tag"},
    {"AlignedHeading",
     []
     {
         // The message says h* for a heading, without its level, while the other rows name the
         // actual tag.
         auto h = std::make_unique<THTMLHeading>(2, "x");
         h->Align = THTMLAlign::Right;
         return h;
     },
     "Deprecated attribute(s) in h* tag"},
    {"NumberedOrderedList",
     []
     {
         auto l = std::make_unique<THTMLList>(THTMLListKind::Ordered);
         l->Start = 2;
         return l;
     },
     "Deprecated attribute(s) in ol tag"},
    {"ValuedTerm",
     []
     {
         auto i = std::make_unique<THTMLListItem>(THTMLItemKind::Term, "x");
         i->Value = 1;
         return i;
     },
     "Deprecated attribute(s) in dt tag"},
};

class StrictnessTest : public testing::TestWithParam<TStrictCase>
{
protected:
    // Runs after each row, failed or not, so a rejecting setting does not leak into later tests.
    void TearDown() override
    {
        HTMLStrictness = {};
    }
};

TEST_P(StrictnessTest, RejectsDeprecatedOnlyWhenAsked)
{
    auto element = GetParam().Make();
    // The same element is rendered before and after the switch, which shows that strictness is
    // looked up at rendering time and not when the element is built.
    EXPECT_NO_THROW(element->GetHTML());
    HTMLStrictness.RejectDeprecated = true;
    try
    {
        element->GetHTML();
        // Reached only if rendering did not throw. The failure is recorded without an exception,
        // so the handler below does not see it.
        ADD_FAILURE() << "no error";
    }
    catch (const EHTMLError &e)
    {
        EXPECT_STREQ(e.what(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, StrictnessTest, testing::ValuesIn(StrictCases), TRowName());

TEST(StrictnessTest, AnchorWithoutTargetFailsFromInsideItsContainer)
{
    // No setting is changed first: refusing an anchor that has neither name nor address is the
    // default.
    THTMLListItem item(THTMLItemKind::Term, "");
    item.Add(std::make_unique<THTMLAnchor>("", "nowhere"));
    std::string out = "kept";
    // The inner handler checks the message and throws the error on, so that the outer macro can
    // still check its type.
    EXPECT_THROW(
        {
            try
            {
                item.AppendHTML(out);
            }
            catch (const EHTMLError &e)
            {
                EXPECT_STREQ(e.what(), "Missing anchor name and destination");
                throw;
            }
        },
        EHTMLError);
    EXPECT_EQ(out, "kept"); // no partial text

    HTMLStrictness.RequireAnchorTarget = false;
    EXPECT_EQ(item.GetHTML(), "<dt><a>nowhere</a></dt>\r\n");
    // A plain TEST does not run the TearDown of the fixture with the same name, so the default is
    // restored by hand.
    HTMLStrictness = {};
}

TEST(ContainerTest, AddRefusesNothingAndClearEmpties)
{
    THTMLContainer c;
    // A null child is refused with an error and the count stays at zero.
    EXPECT_THROW(c.Add(nullptr), EHTMLError);
    EXPECT_EQ(c.Count(), 0u);
    c.Add(std::make_unique<THTMLParagraph>("a"));
    EXPECT_EQ(c.Count(), 1u);
    EXPECT_EQ(c.Items(0)->GetHTML(), "<p>a</p>\r\n");
    c.Clear();
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_EQ(c.GetHTML(), "");
}

TEST(ContainerTest, HoldsMoreThan65535ChildrenAndNestsDeeply)
{
    // 70000 children are more than a 16-bit count could hold.
    THTMLContainer wide;
    for (int i = 0; i < 70000; ++i)
        wide.Add(std::make_unique<THTMLListItem>(THTMLItemKind::Item, ""));
    EXPECT_EQ(wide.Count(), 70000u);
    EXPECT_EQ(wide.GetHTML().size(), 70000u * std::string("<li></li>\r\n").size());

    // Deep enough to overflow a recursive render or destructor on a small stack.
    auto root = std::make_unique<THTMLList>(THTMLListKind::Definition);
    // The root owns the whole chain; this raw pointer only walks down it. Add returns the child it
    // took over, which becomes the parent of the next one.
    THTMLContainer *level = root.get();
    for (int i = 0; i < 200000; ++i)
        level = static_cast<THTMLContainer *>(level->Add(std::make_unique<THTMLList>(THTMLListKind::Definition)));
    // The root and 200000 nested lists make 200001, each adding the same 13 characters wherever
    // its children stand.
    EXPECT_EQ(root->GetHTML().size(), 200001u * std::string("<dl>\r\n</dl>\r\n").size());
    // Destroys the chain inside the test, so that a failure in the destructor shows up here.
    root.reset();
}

} // namespace
