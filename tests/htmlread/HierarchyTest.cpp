// The node tree of parsed HTML and its text routines.
#include "htmlread/hierarchy.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "tests/support/RowName.h"

namespace
{
// The parent owns the new node. The returned pointer is only for reaching it, and is valid as long
// as the node lives.
TTagNode *AddTag(THierarchyNode &Parent, const std::string &Name, TNodeKind Kind = nkTag)
{
    auto node = std::make_unique<TTagNode>();
    node->Name = Name;
    node->NodeKind = Kind;
    return Parent.AddChild(std::move(node));
}

TTagNode *AddText(THierarchyNode &Parent, const std::string &Text)
{
    TTagNode *node = AddTag(Parent, "PCDATA", nkText);
    node->Text = Text;
    return node;
}

// Joins the names of the direct children only, so with one-letter names the result reads as their
// order.
std::string Names(const THierarchyNode &Node)
{
    std::string out;
    for (const THierarchyNode *child : Node.Children())
        out += child->Name;
    return out;
}
} // namespace

// --- Nodes -------------------------------------------------------------------------------------------------

TEST(HierarchyNode, ClearDestroysChildrenAndResetsAllButName)
{
    TTagNode root;
    root.Name = "root";
    root.Text = "t";
    root.Data = 7;
    root.NodeKind = nkTag;
    root.Attributes = {"a=1"};
    // A grandchild as well, so that Clear has to destroy a subtree and not just a flat list.
    AddTag(*AddTag(root, "x"), "y");
    AddTag(root, "z");
    root.Clear();
    EXPECT_EQ(root.ChildCount(), 0);
    EXPECT_TRUE(root.Attributes.empty());
    EXPECT_EQ(root.Text, "");
    EXPECT_EQ(root.Data, 0);
    EXPECT_EQ(root.NodeKind, nkNone);
    EXPECT_EQ(root.Name, "root");
    EXPECT_EQ(root.GetParent(), nullptr);
}

TEST(HierarchyNode, SetParentMovesAndIgnoresSelfAndCurrentParent)
{
    TTagNode a, b;
    TTagNode *x = AddTag(a, "x");
    AddTag(a, "y");
    AddTag(b, "w");
    // Setting the parent it already has must not take x out and append it again, or the order
    // would become "yx". A node as its own parent would form a loop, so that call is ignored too.
    x->SetParent(&a);
    x->SetParent(x);
    EXPECT_EQ(Names(a), "xy");
    // A real move appends at the end of the new parent, behind "w", which gives index 1.
    x->SetParent(&b);
    EXPECT_EQ(Names(a), "y");
    EXPECT_EQ(Names(b), "wx");
    EXPECT_EQ(x->GetParent(), &b);
    EXPECT_EQ(x->GetIndex(), 1);
}

TEST(HierarchyNode, DestroyingAChildTakesItOutOfItsParent)
{
    TTagNode root;
    AddTag(root, "a");
    TTagNode *b = AddTag(root, "b");
    AddTag(root, "c");
    // The root owns this node, yet deleting it directly is allowed: its destructor unlinks it, so
    // the root does not delete it a second time.
    delete b;
    EXPECT_EQ(Names(root), "ac");
}

TEST(HierarchyNode, RemoveChildHandsTheNodeBack)
{
    TTagNode root, other;
    TTagNode *a = AddTag(root, "a");
    // Asking the wrong parent returns null and leaves the node where it is, as the next call shows
    // by still finding it in root.
    EXPECT_EQ(other.RemoveChild(a), nullptr);
    std::unique_ptr<THierarchyNode> taken = root.RemoveChild(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_EQ(root.ChildCount(), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(a->GetIndex(), -1);
}

TEST(HierarchyNode, IndexesAndTheirErrors)
{
    TTagNode root;
    for (const char *n : {"a", "b", "c"})
        AddTag(root, n);
    // Moving index 2 to the front turns "abc" into "cab"; inserting "d" at 1 then gives "cdab".
    root.GetChild(2)->SetIndex(0);
    EXPECT_EQ(Names(root), "cab");
    auto d = std::make_unique<TTagNode>();
    d->Name = "d";
    // The root takes ownership of the raw pointer, hence the release.
    root.InsertChild(1, d.release());
    EXPECT_EQ(Names(root), "cdab");
    EXPECT_THROW(root.GetChild(4), std::out_of_range);
    EXPECT_THROW(root.GetChild(-1), std::out_of_range);
    // With four children the valid indexes are 0 to 3. SetIndex does not accept the count itself
    // as a way of saying "at the end".
    EXPECT_THROW(root.GetChild(0)->SetIndex(4), std::out_of_range);
    TTagNode loose;
    loose.SetIndex(3); // without a parent: nothing
}

TEST(TagNode, TextSkipsCommentsAndPlainNodes)
{
    TTagNode root;
    TTagNode *p = AddTag(root, "p");
    AddText(*p, "a");
    TTagNode *comment = AddTag(*p, "!", nkComment);
    // A comment keeps its content in Text just as a text node does, so GetText has to decide by
    // NodeKind.
    comment->Text = "hidden";
    AddText(*AddTag(*p, "b"), "b");
    THierarchyNode *plain = p->AddTextChild("plain", 5);
    EXPECT_EQ(plain->Data, 5);
    EXPECT_EQ(p->GetChild(3), nullptr); // a plain node is no tag node
    EXPECT_EQ(p->GetText(), "ab");
    EXPECT_EQ(root.GetText(), "ab");
}

TEST(HierarchyNode, AssignedTextsAndListsAreCopies)
{
    TTagNode node;
    {
        // Forty characters are more than common standard libraries keep inside the string object,
        // so a node holding only a view would be left pointing at freed memory after the block.
        std::string name(40, 'n');
        node.Name = name;
        node.Text = name;
        std::vector<std::string> lines{"href=" + name};
        node.Attributes = {lines[0], "b=2"};
        name.assign(name.size(), '?');
        lines[0].assign(lines[0].size(), '?');
    }
    EXPECT_EQ(node.Name, std::string(40, 'n'));
    EXPECT_EQ(node.AttributeValue("href"), std::string(40, 'n'));
    // The new value lies inside the old one, so the characters must be copied before the old
    // storage is given up. From 40 characters, position 30 onward leaves 10.
    node.Text = node.Text.View().substr(30); // from its own characters
    EXPECT_EQ(node.Text, std::string(10, 'n'));
    // The copy must not share storage with the list cleared next. Inserting makes it "first",
    // "href", "b"; erasing index 2 drops "b", so two are left.
    TNodeArray<TNodeText> copy = node.Attributes;
    node.Attributes.clear();
    copy.insert(0, "first=1");
    copy.erase(2);
    node.Attributes = std::move(copy);
    EXPECT_EQ(node.AttributeValue("first"), "1");
    EXPECT_EQ(node.AttributeValue("b"), "");
    EXPECT_EQ(node.Attributes.size(), 2u);
}

TEST(HierarchyNode, AttributeLookup)
{
    TTagNode a;
    // The first match wins whatever its case, and the value starts after the first "=", so
    // "title=a=b" gives "a=b". An empty value and a missing name both return an empty string, so a
    // caller cannot tell them apart.
    a.Attributes = {"target", "HREF=first", "href=second", "title=a=b", "alt="};
    EXPECT_EQ(a.AttributeValue("href"), "first");
    EXPECT_EQ(a.AttributeValue("Title"), "a=b");
    EXPECT_EQ(a.AttributeValue("target"), ""); // a line without "=" is never found
    EXPECT_EQ(a.AttributeValue("alt"), "");
    EXPECT_EQ(a.AttributeValue("none"), "");
}

TEST(HierarchyNode, AMillionNestedNodesTextAndTeardown)
{
    auto root = std::make_unique<TTagNode>();
    THierarchyNode *node = root.get();
    // Each node is the only child of the one before, so the tree is as deep as it has nodes, and
    // GetText must manage without recursion as well.
    for (int i = 0; i < 1000000; ++i)
        node = AddTag(*node, "b");
    AddText(*node, "deep");
    EXPECT_EQ(root->GetText(), "deep");
    root.reset(); // must not recurse
}

// --- Line breaks -------------------------------------------------------------------------------------------

struct TFoldCase
{
    const char *Name;
    std::string In;
    std::string Out;
};

class FoldLineBreaksTest : public testing::TestWithParam<TFoldCase>
{
};

TEST_P(FoldLineBreaksTest, Folds)
{
    EXPECT_EQ(FoldLineBreaks(GetParam().In), GetParam().Out);
}

// Only a carriage return directly followed by a line feed becomes a blank, one blank per pair. In
// "x\r\r\ny" the first return is followed by another return and stays; the second forms the pair.
const TFoldCase FoldCases[] = {
    {"Pair", "a\r\nb", "a b"},
    {"TwoPairs", "x\r\n\r\ny", "x  y"},
    {"LoneLF", "x\ny", "x\ny"},
    {"LoneCR", "x\ry", "x\ry"},
    {"CRBeforePair", "x\r\r\ny", "x\r y"},
    {"Empty", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Hierarchy, FoldLineBreaksTest, testing::ValuesIn(FoldCases), TRowName());

// --- SplitTag ----------------------------------------------------------------------------------------------

struct TSplitCase
{
    const char *Name;
    std::string Tag;
    std::string TagName;
    std::vector<std::string> Attributes;
};

class SplitTagTest : public testing::TestWithParam<TSplitCase>
{
};

TEST_P(SplitTagTest, Splits)
{
    // SplitTag appends to the list it is given, so the entry already there must stay in front. The
    // name is replaced instead, even by an empty one when the tag is empty.
    std::vector<std::string> attributes{"kept"};
    std::string name = "old";
    SplitTag(GetParam().Tag, attributes, name);
    EXPECT_EQ(name, GetParam().TagName);
    std::vector<std::string> expected{"kept"};
    expected.insert(expected.end(), GetParam().Attributes.begin(), GetParam().Attributes.end());
    EXPECT_EQ(attributes, expected);
}

// Outside quotes a blank ends an item, but blanks after "=" are skipped. So "a href = 'x'" splits
// into "href" and "=x", while "href= 'x'" would stay whole. Quotes are dropped and may begin
// inside a word: x"b c"d='e' becomes "xb cd=e". A line feed without a carriage return does not
// separate: "a\nhref=x" is all name, "ahref=x".
const TSplitCase SplitCases[] = {
    {"QuotesGroupAndDrop", "a href='x y' target=_blank", "a", {"href=x y", "target=_blank"}},
    {"BlankBeforeEqualsEndsItem", "a href = 'x'", "a", {"href", "=x"}},
    {"BlanksAfterEqualsSkipped", "a href=\t\r\n \"x\"", "a", {"href=x"}},
    {"DoubleInsideSingle", "a title='say \"hi\"'", "a", {"title=say \"hi\""}},
    {"SingleInsideDouble", "a title=\"it's\"", "a", {"title=it's"}},
    {"BareLineFeedJoins", "a\nhref=x", "ahref=x", {}},
    {"CRLFSeparates", "a\r\nhref=x", "a", {"href=x"}},
    {"AngleBracketsStripped", "<br>", "br", {}},
    {"LoneBracketKept", "<", "<", {}},
    {"Empty", "", "", {}},
    {"QuotedBlanksStay", "img alt=\"a  b\" src=c.png", "img", {"alt=a  b", "src=c.png"}},
    {"UnclosedQuoteRunsToEnd", "a href=\"x y", "a", {"href=x y"}},
    {"Duplicates", "a x=1 x=2", "a", {"x=1", "x=2"}},
    {"QuotesInsideAWordJoinIt", "a x\"b c\"d='e'f= g", "a", {"xb cd=ef=g"}},
    {"EqualsInTheNameSkipsBlanks", "a= b\tc", "a=b", {"c"}},
    {"EmptyQuotesMakeNoItem", "a '' \"\" b", "a", {"b"}},
};
INSTANTIATE_TEST_SUITE_P(Hierarchy, SplitTagTest, testing::ValuesIn(SplitCases), TRowName());

// --- Character references ----------------------------------------------------------------------------------

struct TDecodeCase
{
    const char *Name;
    std::string In;
    std::string Text;      // decoded as text
    std::string Attribute; // decoded as an attribute value
};

class DecodeEntitiesTest : public testing::TestWithParam<TDecodeCase>
{
};

TEST_P(DecodeEntitiesTest, Decodes)
{
    EXPECT_EQ(DecodeEntities(GetParam().In), GetParam().Text);
    EXPECT_EQ(DecodeEntities(GetParam().In, true), GetParam().Attribute);
}

// A failed number loses its semicolon, "&#0;" giving "&#0", while an unknown name keeps it.
// Numbers 128 to 159 are read as Windows-1252, so 128 is the euro sign. Surrogates and values past
// U+10FFFF give U+FFFD. The result is not decoded again: "&amp;lt;" stops at "&lt;".
const TDecodeCase DecodeCases[] = {
    {"Named", "a &lt; b", "a < b", "a < b"},
    {"Numeric", "&#65;&#x42;&#X43;&#0x44;", "ABCD", "ABCD"},
    {"OldNameWithoutSemicolon", "x &copy y", "x \u00A9 y", "x \u00A9 y"},
    {"OtherEnders", "&lt%&lt+&lt<&lt>&lt&lt;", "<%<+<<<><<", "<%<+<<<><<"},
    // In text an old name counts before anything; in an address it is part of a query.
    {"OldNameBeforeLetterOrEquals",
     "&copy2026 &copy=3 &notit; &amp=1",
     "\u00A92026 \u00A9=3 \u00ACit; &=1",
     "&copy2026 &copy=3 &notit; &amp=1"},
    {"NewNamesNeedSemicolon", "&rsquo;s &rsquo &hellip;", "\u2019s &rsquo \u2026", "\u2019s &rsquo \u2026"},
    {"NamesTellCase",
     "&Agrave;&agrave;&COPY;&Copy;&AGRAVE;&NBSP;",
     "\u00C0\u00E0\u00A9&Copy;&AGRAVE;&NBSP;",
     "\u00C0\u00E0\u00A9&Copy;&AGRAVE;&NBSP;"},
    {"TwoCharacterName", "&NotEqualTilde;", "\u2242\u0338", "\u2242\u0338"},
    {"LongestName", "&CounterClockwiseContourIntegral;", "\u2233", "\u2233"},
    {"UnknownNameStaysWithSemicolon", "R&D; &zzz;", "R&D; &zzz;", "R&D; &zzz;"},
    {"LoneAmpersand", "Tom & Jerry", "Tom & Jerry", "Tom & Jerry"},
    {"NoName", "Q&A a=1&b=2 &;", "Q&A a=1&b=2 &;", "Q&A a=1&b=2 &;"},
    {"OnePassOnly", "&amp;lt;", "&lt;", "&lt;"},
    {"NbspIsABlank", "&nbsp;x&nbsp", " x ", " x "},
    {"Tilde", "&tilde;", "\u02DC", "\u02DC"},
    // What the writer encodes comes back as written.
    {"WriterNames",
     "Caf&eacute; &Eacute;t&eacute; &szlig;&yuml;&Yuml;&OElig;&oelig;",
     "Café Été ßÿŸŒœ",
     "Café Été ßÿŸŒœ"},
    {"ZeroIsNoCharacter", "&#0;", "&#0", "&#0"},
    {"NotANumber", "&#1a;", "&#1a", "&#1a"},
    {"OverflowIsZero", "&#99999999999;", "&#99999999999", "&#99999999999"},
    {"AboveLatin1", "&#256;&#20013;&#x1F600;", "\u0100\u4E2D\U0001F600", "\u0100\u4E2D\U0001F600"},
    {"Windows1252Range", "&#128;&#150;&#159;", "\u20AC\u2013\u0178", "\u20AC\u2013\u0178"},
    {"Latin1Range", "&#233;&#160;", "\u00E9\u00A0", "\u00E9\u00A0"},
    {"BeyondUnicode", "&#x110000;", "\uFFFD", "\uFFFD"},
    {"Surrogate", "&#xD800;", "\uFFFD", "\uFFFD"},
    {"HexNegative", "&#xFFFFFFFF;", "&#xFFFFFFFF", "&#xFFFFFFFF"},
    {"ControlStopsName", "&l\tt;", "&l\tt;", "&l\tt;"},
    {"NonAsciiStopsName", "&eacuteé;", "\u00E9é;", "\u00E9é;"},
    {"RunOfAmpersands", "&&&&;", "&&&&;", "&&&&;"},
};
INSTANTIATE_TEST_SUITE_P(Hierarchy, DecodeEntitiesTest, testing::ValuesIn(DecodeCases), TRowName());

TEST(DecodeEntity, SingleReferences)
{
    // The argument is a reference without its "&" and ";". When it cannot be decoded, it comes
    // back with just the "&" put in front.
    EXPECT_EQ(DecodeEntity(""), "&");
    // "$" marks a hexadecimal number as "x" does: 41 is 65 in decimal, the letter A.
    EXPECT_EQ(DecodeEntity("#$41"), "A");
    EXPECT_EQ(DecodeEntity("#"), "&#");
    // 2147483647 is the largest value a signed 32-bit integer holds. It still counts as a number,
    // though outside Unicode; one more is no longer accepted, and the text is returned.
    EXPECT_EQ(DecodeEntity("#2147483647"), "\uFFFD");
    EXPECT_EQ(DecodeEntity("#2147483648"), "&#2147483648");
    EXPECT_EQ(DecodeEntity("Zzz"), "&Zzz");
    EXPECT_EQ(DecodeEntity("hellip"), "\u2026");
    EXPECT_EQ(DecodeEntity("Hellip"), "&Hellip");
}
