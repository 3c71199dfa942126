// Tests of folding, finding by words, sorting by caption, and duplicate addresses.
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "linktree/uLinkDuplicates.h"
#include "linktree/uLinkFind.h"
#include "linktree/uLinkSort.h"
#include "linktree/uLinkTree.h"
#include "linktree/uTextFold.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/RowName.h"
#include "tests/support/TreeNodes.h"

namespace
{
// Runs folding, searching, sorting and duplicate detection on small trees and compares the results
// as text: lists of nodes become joined captions, whole trees go through TreeText. Tables of cases
// drive the functions that map one input to one output, and separate tests cover what depends on a
// sequence of calls. Two large tests work out the expected result in a plainer way, from a
// generator with a fixed start, so each run sees the same data.
std::string Captions(const std::vector<TLinkTreeNode *> &Nodes)
{
    std::string out;
    for (TLinkTreeNode *node : Nodes)
        out += (out.empty() ? "" : ", ") + node->Caption();
    return out;
}

// --- Folding -------------------------------------------------------------------------------------------------

struct TFoldCase
{
    const char *Name;
    const char *Text;
    const char *Folded;
};

// Folding drops case and accents, whether an accent is part of the letter or a combining mark
// after it: both spellings of Café give cafe. The final sigma ς becomes σ, so a Greek word matches
// its capitals. A byte that is not valid UTF-8 turns into U+FFFD, the bytes ef bf bd. That row's
// literals are split because b is a hex digit and would otherwise be read as part of the escape.
const TFoldCase FoldCases[] = {
    {"Ascii", "Hello World 42", "hello world 42"},
    {"LatinAccents", "Café ÉCOLE Ñandú", "cafe ecole nandu"},
    {"Greek", "ΣΊΣΥΦΟΣ σίσυφος", "σισυφοσ σισυφοσ"},
    {"Cyrillic", "Ёлка ЁЛКА", "елка елка"},
    {"DecomposedInput", "Cafe\xcc\x81", "cafe"},
    {"Cjk", "中文", "中文"},
    {"InvalidUtf8",
     "a\xff"
     "b",
     "a\xef\xbf\xbd"
     "b"},
};

class FoldTest : public testing::TestWithParam<TFoldCase>
{
};

TEST_P(FoldTest, Folds)
{
    EXPECT_EQ(FoldText(GetParam().Text), GetParam().Folded);
}

INSTANTIATE_TEST_SUITE_P(Cases, FoldTest, testing::ValuesIn(FoldCases), TRowName());

// --- Find ------------------------------------------------------------------------------------------------------

class LinkFinderTest : public testing::Test
{
protected:
    // The order of these calls is the tree order in which the tests expect their hits: News, Le
    // Monde, BBC, Recipes, ΣΊΣΥΦΟΣ.
    void SetUp() override
    {
        TLinkTreeNode *root = AddNode(Tree, nullptr, "Bookmarks", true);
        TLinkTreeNode *news = AddNode(Tree, root, "News", true);
        AddNode(Tree, news, "Le Monde", false, "https://www.lemonde.fr/", "French daily, café reading");
        AddNode(Tree, news, "BBC", false, "https://www.bbc.co.uk/news", "");
        AddNode(Tree, root, "Recipes", false, "http://cooking.example/", "Crème brûlée and more");
        AddNode(Tree, root, "ΣΊΣΥΦΟΣ", false, "http://myth.example/", "");
    }

    TLinkTree Tree;
    // Must follow Tree, which it is constructed from. At that moment the tree is still empty, as
    // SetUp fills it afterwards, so the first search has to pick up nodes added since
    // construction.
    TLinkFinder Finder{Tree};
};

struct TFindCase
{
    const char *Name;
    const char *Query;
    const char *Expected;
};

// A node is a hit when each word of the query occurs in it, no matter in which field: "monde CAFE"
// finds Le Monde by its caption and its notes. A single word must lie within one field, so
// "fr/french" finds nothing although the address ends in fr/ and the notes begin with French. A
// query without words finds nothing instead of everything.
const TFindCase FindCases[] = {
    {"Caption", "bbc", "BBC"},
    {"Address", "lemonde", "Le Monde"},
    {"Notes", "daily", "Le Monde"},
    {"EveryWordInAnyField", "monde CAFE", "Le Monde"},
    {"EveryWordMustBeThere", "monde bbc", ""},
    {"AccentsInNotes", "creme brulee", "Recipes"},
    {"AccentsInQuery", "Lé MÔNDE", "Le Monde"},
    {"Greek", "σίσυφος", "ΣΊΣΥΦΟΣ"},
    {"SeveralHitsInTreeOrder", "www", "Le Monde, BBC"},
    {"FolderCaption", "news", "News, BBC"},
    {"NoWords", "   ", ""},
    {"WordsDoNotSpanFields", "monde https", "Le Monde"},
    {"NotAcrossFieldBoundary", "fr/french", ""},
};

// Takes the tree from the fixture and the row from the parameter interface, so the table and the
// single tests search the same nodes.
class LinkFinderCaseTest : public LinkFinderTest, public testing::WithParamInterface<TFindCase>
{
};

TEST_P(LinkFinderCaseTest, Finds)
{
    EXPECT_EQ(Captions(Finder.Find(GetParam().Query)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkFinderCaseTest, testing::ValuesIn(FindCases), TRowName());

TEST_F(LinkFinderTest, TypingOnNarrowsAndDeletingWidens)
{
    // One finder answers all these queries in turn, so whatever it keeps from one query must not
    // spoil the next.
    EXPECT_EQ(Captions(Finder.Find("e")), "News, Le Monde, BBC, Recipes, ΣΊΣΥΦΟΣ");
    EXPECT_EQ(Captions(Finder.Find("ex")), "Recipes, ΣΊΣΥΦΟΣ");
    // A second word narrows further, but both Recipes and ΣΊΣΥΦΟΣ have an m somewhere; only the y
    // that follows leaves the node with myth in its address.
    EXPECT_EQ(Captions(Finder.Find("exa m")), "Recipes, ΣΊΣΥΦΟΣ");
    EXPECT_EQ(Captions(Finder.Find("exa my")), "ΣΊΣΥΦΟΣ");
    EXPECT_EQ(Captions(Finder.Find("exa")), "Recipes, ΣΊΣΥΦΟΣ");
    // This query does not continue the one before it: News, Le Monde and BBC were no hits for
    // "exa" and have to come back.
    EXPECT_EQ(Captions(Finder.Find("n")), "News, Le Monde, BBC, Recipes");
}

TEST_F(LinkFinderTest, ChangesAreSeenAfterInvalidate)
{
    EXPECT_EQ(Captions(Finder.Find("tagesschau")), "");
    TLinkTreeNode *added = AddNode(Tree, Tree.Root(), "Tagesschau", false, "https://www.tagesschau.de/");
    // The finder has already searched the old tree, so it is told of the new node before the next
    // search. An edit made directly in a record, as below, needs the same call.
    Finder.Invalidate();
    EXPECT_EQ(Captions(Finder.Find("tagesschau")), "Tagesschau");
    added->Record()->Notes = "German";
    Finder.Invalidate();
    EXPECT_EQ(Captions(Finder.Find("german")), "Tagesschau");
}

// --- Sort ------------------------------------------------------------------------------------------------------

struct TSortCase
{
    const char *Name;
    std::vector<std::pair<const char *, bool>> Children; // caption, folder
    const char *Expected;                                // captions after the sort, one line each
};

// Runs of digits compare by value and not character by character: 1, then 9, then 009 followed by
// b, then 10. Folders come before links whatever their captions. Case and accents do not outweigh
// the letters, so école stands between eagle and Ezra, while Eagle and eagle stay in the order in
// which they were added.
const TSortCase SortCases[] = {
    {"NaturalNumbers",
     {{"File 10", false}, {"File 9", false}, {"file 1", false}, {"File 009b", false}},
     "file 1\nFile 9\nFile 009b\nFile 10\n"},
    {"FoldersFirst",
     {{"b link", false}, {"z folder", true}, {"a link", false}, {"m folder", true}},
     "m folder\nz folder\na link\nb link\n"},
    {"CaseAndAccents",
     {{"Ezra", false}, {"école", false}, {"Eagle", false}, {"eagle", false}},
     "Eagle\neagle\nécole\nEzra\n"},
    {"AlreadySorted", {{"a", false}, {"b", false}}, "a\nb\n"},
};

class SortTest : public testing::TestWithParam<TSortCase>
{
};

TEST_P(SortTest, Orders)
{
    TLinkTree tree;
    for (const auto &[caption, folder] : GetParam().Children)
        AddNode(tree, nullptr, caption, folder);
    // A null folder means the top level of the tree, and false leaves subfolders alone.
    SortFolder(tree, nullptr, false);
    EXPECT_EQ(TreeText(tree), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTest, testing::ValuesIn(SortCases), TRowName());

// Texts of a few characters, digits and leading zeros among them, so that many compare equal or share long
// beginnings: the order made by keys is the one of comparing two at a time, equal ones in their first order.
TEST(NaturalOrderTest, AgreesWithComparingTwoAtATime)
{
    const std::vector<std::string> alphabet = {"0", "00", "1", "9", "10", "a", "B", " ", "é", "E", "\x01", "~"};
    std::vector<std::string> texts;
    unsigned state = 7;
    for (int i = 0; i < 3000; ++i)
    {
        std::string text;
        state = state * 1103515245u + 12345u;
        // Zero to six pieces, so empty texts occur too. The higher bits are used because the low
        // bits of such a generator repeat after a short period.
        for (unsigned length = (state >> 16) % 7; length > 0; --length)
        {
            state = state * 1103515245u + 12345u;
            text += alphabet[(state >> 16) % alphabet.size()];
        }
        texts.push_back(text);
    }
    // These views point into texts, which must not change from here on.
    const std::vector<std::string_view> captions(texts.begin(), texts.end());
    std::vector<std::size_t> expected(captions.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    // Sorts indexes, not texts, so that the result has the same form as that of NaturalOrder. The
    // sort must be stable: captions that compare equal keep their first order, and NaturalOrder
    // has to do the same.
    std::stable_sort(expected.begin(),
                     expected.end(),
                     [&](std::size_t A, std::size_t B) { return NaturalCompare(captions[A], captions[B]) < 0; });
    EXPECT_EQ(NaturalOrder(captions), expected);
}

TEST(SortFolderTest, SubfoldersOnlyWhenAsked)
{
    TLinkTree tree;
    TLinkTreeNode *root = AddNode(tree, nullptr, "Root", true);
    AddNode(tree, root, "b", false);
    TLinkTreeNode *sub = AddNode(tree, root, "sub", true);
    AddNode(tree, sub, "y", false);
    AddNode(tree, sub, "x", false);
    AddNode(tree, root, "a", false);
    // The result counts the folders whose order changed, not those looked at. Here only Root
    // changes; the next call finds Root in order and changes only sub, again 1; the last finds
    // nothing to do and returns 0.
    EXPECT_EQ(SortFolder(tree, root, false), 1u);
    EXPECT_EQ(TreeText(tree), "Root\n  sub\n    y\n    x\n  a\n  b\n");
    EXPECT_EQ(SortFolder(tree, root, true), 1u);
    EXPECT_EQ(TreeText(tree), "Root\n  sub\n    x\n    y\n  a\n  b\n");
    EXPECT_EQ(SortFolder(tree, root, true), 0u);
}

TEST(SortFolderTest, TakesTheDesktopsOrder)
{
    TLinkTree tree;
    for (const char *caption : {"b", "a", "c"})
        AddNode(tree, nullptr, caption, false);
    // An order that reverses: what the caller's collation says is what is used.
    SortFolder(tree,
               nullptr,
               false,
               [](const std::vector<std::string_view> &Captions)
               {
                   std::vector<std::size_t> order(Captions.size());
                   for (std::size_t i = 0; i < order.size(); ++i)
                       order[i] = i;
                   // The result lists old positions in their new order: for b, a, c it is 2, 0, 1,
                   // which puts c first, then b, then a.
                   std::sort(order.begin(), order.end(), [&](auto X, auto Y) { return Captions[X] > Captions[Y]; });
                   return order;
               });
    EXPECT_EQ(TreeText(tree), "c\nb\na\n");
}

// --- Duplicates ------------------------------------------------------------------------------------------------

struct TNormalizeCase
{
    const char *Name;
    const char *Address;
    const char *Normalized;
};

const TNormalizeCase NormalizeCases[] = {
    {"SchemeAndHostCase", "HTTP://WWW.Example.COM/Path/Page", "http://www.example.com/Path/Page"},
    {"DefaultHttpPort", "http://example.com:80/a", "http://example.com/a"},
    {"DefaultHttpsPort", "https://example.com:443", "https://example.com"},
    {"OtherPortKept", "http://example.com:8080/", "http://example.com:8080"},
    {"HttpsPortOnHttpKept", "http://example.com:443/", "http://example.com:443"},
    {"TrailingSlash", "http://example.com/dir/", "http://example.com/dir"},
    {"SlashBeforeQuery", "http://example.com/?q=1", "http://example.com?q=1"},
    {"FragmentKept", "http://example.com/page#Part", "http://example.com/page#Part"},
    {"UserKeptAsIs", "ftp://User@FTP.Example.com:21/", "ftp://User@ftp.example.com"},
    {"Ipv6Host", "http://[::1]:80/", "http://[::1]"},
    {"Blanks", "  http://example.com/ \r\n", "http://example.com"},
    {"NoScheme", "pages/Index.htm/", "pages/Index.htm"},
    {"Mailto", "mailto:Someone@Example.com", "mailto:Someone@Example.com"},
};

class NormalizeTest : public testing::TestWithParam<TNormalizeCase>
{
};

TEST_P(NormalizeTest, Normalizes)
{
    EXPECT_EQ(NormalizeAddress(GetParam().Address), GetParam().Normalized);
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeTest, testing::ValuesIn(NormalizeCases), TRowName());

TEST(DuplicatesTest, GroupsInTreeOrderAndDeletesLaterCopies)
{
    TLinkTree tree;
    // The folder has the same address as the link "one" and comes before it, yet it appears in no
    // group: only links count as duplicates.
    TLinkTreeNode *root = AddNode(tree, nullptr, "Root", true, "http://example.com/");
    TLinkTreeNode *a = AddNode(tree, root, "A", true);
    AddNode(tree, a, "one", false, "http://Example.com/");
    AddNode(tree, a, "two", false, "http://other.example/x");
    // The fragment is part of the address, so this is no copy of "two".
    AddNode(tree, a, "two with fragment", false, "http://other.example/x#f");
    AddNode(tree, root, "one again", false, "http://example.com:80");
    AddNode(tree, root, "two again", false, "HTTP://OTHER.example/x/");
    // Links without an address are not copies of each other; both must survive the deletion.
    AddNode(tree, root, "empty", false, "");
    AddNode(tree, root, "empty too", false, "");
    AddNode(tree, root, "one thrice", false, "http://example.com");
    auto groups = FindDuplicates(tree);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(Captions(groups[0]), "one, one again, one thrice");
    EXPECT_EQ(Captions(groups[1]), "two, two again");
    // The first link of each group stays: two copies go from the first group and one from the
    // second.
    EXPECT_EQ(DeleteLaterCopies(tree, groups), 3u);
    EXPECT_EQ(TreeText(tree), "Root\n  A\n    one\n    two\n    two with fragment\n  empty\n  empty too\n");
    EXPECT_TRUE(FindDuplicates(tree).empty());
}

// Enough links for every bucket of the hash sort to hold several, with copies far apart and in other
// spellings: the groups are those of a plain map from the normalised address.
TEST(DuplicatesTest, ALargeTreeGroupsAsAMapOfNormalisedAddresses)
{
    TLinkTree tree;
    TLinkTreeNode *root = AddNode(tree, nullptr, "Root", true);
    std::map<std::string, std::vector<TLinkTreeNode *>> byAddress;
    unsigned state = 12345;
    for (int i = 0; i < 150000; ++i)
    {
        state = state * 1103515245u + 12345u;
        // There are 150000 links for at most 100000 sites, so addresses must repeat.
        const unsigned site = (state >> 8) % 100000;
        // The capitals vanish in normalising and only vary the spelling. The p/ on odd numbers
        // stays, so a site can give two different addresses.
        const std::string address = (i % 3 == 0 ? "HTTP://Site" : "http://site") + std::to_string(site) + ".example/"
                                    + (i % 2 == 0 ? "" : "p/");
        TLinkTreeNode *node = AddNode(tree, root, std::to_string(i), false, address);
        // Nodes are added in tree order, so each list is already in the order that a group must
        // have.
        byAddress[NormalizeAddress(address)].push_back(node);
    }
    std::vector<std::vector<TLinkTreeNode *>> expected;
    for (auto &[address, nodes] : byAddress)
    {
        if (nodes.size() > 1)
            expected.push_back(std::move(nodes));
    }
    // The map yields its lists by address text, but FindDuplicates orders groups by the place of
    // their first link in the tree. A[0] exists because only lists of two or more were taken.
    std::sort(expected.begin(),
              expected.end(),
              [&](const auto &A, const auto &B) { return tree.AbsoluteIndex(A[0]) < tree.AbsoluteIndex(B[0]); });
    const auto groups = FindDuplicates(tree);
    // Without this the comparison would also pass if both sides were empty.
    EXPECT_GT(groups.size(), 10000u);
    EXPECT_TRUE(groups == expected);
}
} // namespace
