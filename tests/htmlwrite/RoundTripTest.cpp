// Writing a link file and reading it back with the link-file reader gives the same tree.
#include <gtest/gtest.h>

#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/htmlwrite/WriterFixture.h"
#include "tests/support/LinkTreeText.h"

namespace
{

// One line per node, indented by level: caption, a "/" for a folder, then the record's fields that the link
// file keeps: a folder's notes; a link's title, address, notes and whether it opens a new window.
std::string Dump(const TLinkTree &Tree)
{
    return IndentedTree(Tree,
                        [](const TLinkTreeNode &Node)
                        {
                            std::string line = "[" + Escaped(Node.Caption()) + "]";
                            const TZQURLLinkPtr &r = Node.Record();
                            if (IsFolder(&Node))
                                line += "/ notes=[" + (r ? Escaped(r->Notes) : std::string()) + "]";
                            else if (r)
                                line += " title=[" + Escaped(r->Title) + "] url=[" + Escaped(r->URL) + "] notes=["
                                        + Escaped(r->Notes) + "]" + (r->Kind == lkNewWindow ? " new window" : "");
                            return line;
                        });
}

// Writes Tree as the link file FileName, reads the file back and dumps what came back.
std::string WrittenAndReadBack(TLinkTree &Tree, const std::string &FileName)
{
    THtmlContainerFromDCTreeView writer;
    writer.FileName = FileName;
    writer.Write(&Tree, nullptr);
    TLinkTree back;
    ReadLinkFile(writer.FileName, back);
    return Dump(back);
}

TEST(RoundTripTest, HostileTreeComesBackIdentical)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *top = AddFolder(tree, nullptr, "<script>alert('top')</script> & \"co\"", "", "Notes & <b>bold</b>");
    AddLink(tree,
            top,
            "<img src=x onerror=alert(1)>",
            "page.htm?a=1&b=2\"><script>alert(2)</script>",
            "first line\r\nsecond line & \"quoted\" <i>x</i>");
    TLinkTreeNode *sub = AddFolder(tree, top, "Sub \u4e2d\u6587 \u20ac \u0152 caf\u00e9", "", "\U0001F600 notes");
    AddLink(tree, sub, "Caf\u00e9 \u2013 \u4e2d", "docs\\caf\u00e9 \u4e2d.htm", "", lkNewWindow);
    AddLink(tree, sub, "quote \" and apostrophe '", "http://example.org/?q=\"x\"&y='z'", "&amp; stays &amp;");
    AddLink(tree, top, "&lt;not an entity&gt;", "a&lt;b.htm", "&#65; &nbsp;");
    AddLink(tree, top, "two\r\nlines", "line\r\nbreak.htm", "paragraphs\r\n\r\nof\nnotes");

    // Writing makes the web address of kind 0 a new-window link: the tree to compare with is the one written.
    const std::string back = WrittenAndReadBack(tree, dir / "home.html");
    EXPECT_EQ(back, Dump(tree));
}

} // namespace

namespace
{

// What a save used to drop: empty folders, the new-window choice, folder notes, no-break spaces and a link
// that has a title but no address yet. It all survives any number of rounds.
TEST(RoundTripTest, EverythingTheUserMadeSurvivesRepeatedRounds)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *top = AddFolder(tree, nullptr, "Top\u00a0folder", "", "Folder notes\u00a0kept");
    AddFolder(tree, top, "Empty", "", "Empty's notes");
    TLinkTreeNode *nested = AddFolder(tree, top, "Holds only empties", "", "");
    AddFolder(tree, nested, "Inner empty", "", "");
    AddLink(tree, top, "New window", "http://example.org/", "", lkNewWindow);
    AddLink(tree, top, "Same window", "http://example.org/same", "", lkSameWindow);
    AddLink(tree, top, "Not yet\u00a0addressed", "", "to do");
    AddFolder(tree, nullptr, "Empty at the top", "", "last");

    const std::string expected = Dump(tree);
    TLinkTree back;
    std::string file = dir / "home.html";
    for (int round = 0; round < 3; ++round)
    {
        TLinkTree &from = round == 0 ? tree : back;
        THtmlContainerFromDCTreeView writer;
        writer.FileName = file;
        writer.Write(&from, nullptr);
        ReadLinkFile(file, back);
        ASSERT_EQ(Dump(back), expected) << "round " << round;
    }
}

TEST(RoundTripTest, DeepAndWideTreesComeBack)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *folder = nullptr;
    // Deeper than the six heading levels of HTML: the writer goes on with h7, h8 and so on.
    for (int level = 1; level <= 12; ++level)
    {
        folder = AddFolder(tree, folder, "Level " + std::to_string(level), "", "");
        AddLink(tree, folder, "Link at " + std::to_string(level), "l" + std::to_string(level) + ".htm", "n");
    }
    for (int i = 0; i < 1000; ++i)
        AddLink(tree, folder, "Wide " + std::to_string(i), "w" + std::to_string(i) + ".htm", "");

    EXPECT_EQ(WrittenAndReadBack(tree, dir / "home.html"), Dump(tree));
}

} // namespace
