// The link-file reader: from HTML to folders and links, reading files, and real bookmark exports.
#include "htmlread/URLDCMSTreeViewFiller.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace
{
// Starts from an empty tree each time, so the dump holds only what this text gave.
std::string Read(std::string_view Html)
{
    TLinkTree tree;
    ReadLinkText(std::string(Html), tree);
    return DumpLinks(tree);
}

// Links is the exact text that DumpLinks must give for Html, blanks and line ends included. An
// empty Links means that the page makes no nodes.
struct TWalkCase
{
    const char *Name;
    std::string Html;
    std::string Links;
};

class WalkTest : public testing::TestWithParam<TWalkCase>
{
};

// Read as a large file is, walked while a helper thread parses it, or with the parse first.
std::string ReadFollowed(std::string_view Html, bool Followed = true)
{
    TLinkTree tree;
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &tree;
    // The threshold is set against the length of the text: 0 lets even an empty text be followed,
    // while one more than the length is out of its reach, so the parse ends before the walk
    // begins.
    reader.FollowFrom = Followed ? 0 : Html.size() + 1;
    reader.FillTree(std::string(Html), nullptr);
    return DumpLinks(tree);
}

// Each row is read twice, by the plain call and by a walk that follows the parse, and both must
// give the same text. The added message tells which of the two failed.
TEST_P(WalkTest, MapsHtmlOntoTheTree)
{
    EXPECT_EQ(Read(GetParam().Html), GetParam().Links);
    EXPECT_EQ(ReadFollowed(GetParam().Html), GetParam().Links) << "walked while parsed";
}

const TWalkCase WalkCases[] = {
    {"Empty", "", ""},
    {"ListWithoutHeading",
     "<dl><dt><a href=\"a.htm\">A</a><p>Notes</p></dt></dl>",
     "\n"
     "  A url=a.htm notes=Notes\n"},
    {"TwoLinksInFileOrder",
     "<dl><dt><a href=u1>One</a><p>N1</p></dt><dt><a href=u2>Two</a><p>N2</p></dt></dl>",
     "\n"
     "  One url=u1 notes=N1\n"
     "  Two url=u2 notes=N2\n"},
    {"AnchorThenTermGivesEmptyNotes",
     "<dl><dt><a href=u1>One</a><dt><a href=u2>Two</a><p>N2</p></dl>",
     "\n"
     "  One url=u1\n"
     "  Two url=u2 notes=N2\n"},
    {"ImageInsideAnchorLeavesTheNotes", "<dt><a href=u>T<img src=i.png></a><p>Kept</p></dt>", "T url=u notes=Kept\n"},
    {"KindFromLowerCaseHttp",
     "<dt><a href=HTTP://x>Caps</a><p></p><dt><a href=file.htm>File</a><p></p>"
     "<dt><a href=\"see http\">Web</a><p></p>",
     "Caps url=HTTP://x\n"
     "File url=file.htm\n"
     "Web url=see http kind=2\n"},
    {"ReferencesInTitles",
     "<dt><a href=u>&lt;b&gt; &amp; Caf&eacute; &Agrave;&zzz;</a><p>x&#20013;</p>",
     "<b> & Café À&zzz; url=u notes=x中\n"},
    {"AmpersandsInAddressesDecoded", "<dt><a href=\"q?a=1&amp;b=2\">Q</a><p></p>", "Q url=q?a=1&b=2\n"},
    {"EmptyTitleOrNoHrefMakesNoLink", "<dt><a href=u> </a><p>y</p><dt><a name=top>Top</a>", ""},
    {"EmptyHrefIsALinkWithoutAddressYet", "<dt><a href=\"\">No address</a><p>x</p>", "No address notes=x\n"},
    {"NewWindowTargetGivesKind1",
     "<dt><a href=\"http://x\" target=\"_blank\">New</a><p></p><dt><a href=local.htm TARGET=_Blank>Local</a>"
     "<dt><a href=\"http://y\" target=main>Same</a>",
     "New url=http://x kind=1\n"
     "Local url=local.htm kind=1\n"
     "Same url=http://y kind=2\n"},
    {"NumericNoBreakSpaceIsKeptAndNamedOneIsABlank",
     "<dt><a href=u>A&#160;B</a><p>C&nbsp;D</p>",
     "A\u00a0B url=u notes=C D\n"},
    {"FoldedAndTrimmedText", "<dt><a href=u>\r\n  Two\r\nlines </a><p>\tN\r\n</p>", "Two lines url=u notes=N\n"},
    {"HeadingAnchorGivesFolderURL",
     "<h2><a href=\"g/i.htm\">Guides</a></h2><dl><dt><a href=s>Setup</a><p></p></dl>",
     "Guides url=g/i.htm\n"
     "  Setup url=s\n"},
    {"AnchorInHeadingMakesNoLink", "<h1><a href=u>Head</a></h1>", ""},
    {"SecondListReusesHeading",
     "<h1>Same</h1><dl></dl><dl></dl>",
     "Same\n"
     "Same\n"},
    {"HeadingNamesByPiece",
     "<h>One</h><dl></dl><H3>Two</H3><dl></dl><hx>Not</hx><dl></dl>",
     "One\n"
     "Two\n"
     "Two\n"},
    // The writer's own headings for folders deeper than six levels.
    {"DeepHeadingLevels",
     "<h7>Seven</h7><dl></dl><H300>Deep</H300><dl></dl>",
     "Seven\n"
     "Deep\n"},
    {"FolderNotesRightAfterItsList",
     "<h1>F</h1><dl><dt><a href=u>L</a><p>N</p></dl><p>Folder <b>notes</b></p>"
     "<h1>G</h1><dl></dl><hr><p>Not G's</p><p>Nobody's</p>",
     "F notes=Folder notes\n"
     "  L url=u notes=N\n"
     "G\n"},
    {"BookmarkExportParagraphAfterListHoldsNoNotes",
     "<DL><p><DT><H3>Sub</H3><DL><p><DT><A HREF=a>A</A></DL><p><DT><A HREF=b>B</A></DL><p>",
     "\n"
     "  Sub\n"
     "    A url=a\n"
     "  B url=b\n"},
    {"PendingLinkBeforeHeading",
     "<dl><dt><a href=u>L</a><h2>G</h2><dl></dl></dl>",
     "\n"
     "  L url=u\n"
     "  G\n"},
    {"PendingLinkBeforeList",
     "<dt><a href=u>L</a><dl></dl>",
     "L url=u\n"
     "\n"},
    {"PendingLinkAtAnotherAnchor",
     "<a href=u1>A</a><a href=u2>B</a>",
     "A url=u1\n"
     "B url=u2\n"},
    {"PendingLinkAtListEndStaysInItsFolder",
     "<h1>F</h1><dl><dt><a href=u>Last</a></dl><dt><a href=v>Top</a>",
     "F\n"
     "  Last url=u\n"
     "Top url=v\n"},
    {"DescriptionGivesNotes",
     "<dl><dt><a href=u>T</a><dd>Desc <b>bold</b> more<dt><a href=v>V</a></dl>",
     "\n"
     "  T url=u notes=Desc bold more\n"
     "  V url=v\n"},
    {"ParagraphInsideAnchor", "<a href=u>Title<p>inside</p></a>", "Titleinside url=u notes=inside\n"},
    {"ParagraphInsideAnchorBeforeMoreText", "<a href=u>one<p>mid</p>tail</a>", "onemidtail url=u notes=mid\n"},
    {"AnchorsInsideABlockInsideAnAnchor",
     "<a href=u1>one<div><a href=u2>two<div><a href=u3>three</a>",
     "onetwothree url=u1\n"
     "twothree url=u2\n"
     "three url=u3\n"},
};

// Pages as browsers read them: each row failed before the reader followed them.
const TWalkCase BrowserCases[] = {
    {"GeneratedPageWithJsonInAScript",
     "<script>var index = [{\"t\": \"<a href='/x'>X</a>\"}, \"<dl>\"];</script>"
     "<dl><dt><a href=a.html>A</a><dd>About A</dl>",
     "\n"
     "  A url=a.html notes=About A\n"},
    {"DocBookEndTags",
     "<dl><dt><a href=\"ch01.html\"\n>Intro</a\n></dt><dt><a href=\"ch02.html\">Usage</A\n></dt></dl>",
     "\n"
     "  Intro url=ch01.html\n"
     "  Usage url=ch02.html\n"},
    {"MismatchedHeadingEnd",
     "<h2>Index</h1><dl><dt><a href=i>Item</a><p>n</p></dl>",
     "Index\n"
     "  Item url=i notes=n\n"},
    {"LessThanInText",
     "<dt><a href=cmp.html>if a < b</a><p>n <1 is false</p>",
     "if a < b url=cmp.html notes=n <1 is false\n"},
    {"QuotedGreaterInTitleAttribute",
     "<dt><a title=\"a > b\" href=\"gt.html\">Greater</a><p>n</p>",
     "Greater url=gt.html notes=n\n"},
    {"UnquotedAddressEndingInSlash",
     "<dt><a href=https://example.org/>Example</a><p>n</p>",
     "Example url=https://example.org/ notes=n kind=2\n"},
    {"NamedReferences",
     "<dt><a href=\"/q?a=1&copy=3&amp;b=&lt2\">It&rsquo;s &copy 2026</a><p>&hellip;&nbsp;&bogus;</p>",
     "It\u2019s \u00A9 2026 url=/q?a=1&copy=3&b=&lt2 notes=\u2026 &bogus;\n"},
    {"NestedAnchorsAreSiblings",
     "<a href=u1>one<a href=u2>two<a href=u3>three</a>",
     "one url=u1\n"
     "two url=u2\n"
     "three url=u3\n"},
    {"GlossaryTermAnchorInAnchor",
     "<p>a <a href=g><em><a href=g title=x>domain</a></em></a> type</p>",
     "domain url=g\n"},
    {"DescriptionWithMarkup",
     "<dl><dt><a href=u><b>T</b></a><dd>Notes &amp; ideas: <b>not bold</b>, just text.<dt><a href=v>V</a></dl>",
     "\n"
     "  T url=u notes=Notes & ideas: not bold, just text.\n"
     "  V url=v\n"},
};
// Both tables run through the same test body. The prefixes Browser and Reader keep their names
// apart, so a row name needs to be unique only within its own table.
INSTANTIATE_TEST_SUITE_P(Browser, WalkTest, testing::ValuesIn(BrowserCases), TRowName());
INSTANTIATE_TEST_SUITE_P(Reader, WalkTest, testing::ValuesIn(WalkCases), TRowName());

// The link file that the writer produces for a small tree.
const char *const WrittenLinkFile = "<h1>Links</h1>\r\n"
                                    "<dl>\r\n"
                                    "<dt><a href=\"docs\\intro.htm\">Intro</a><p>First steps</p>\r\n"
                                    "</dt>\r\n"
                                    "<h2><a href=\"guides/index.htm\">Guides</a></h2>\r\n"
                                    "<dl>\r\n"
                                    "<dt><a href=\"guides\\setup.htm\">Setup</a><p></p>\r\n"
                                    "</dt>\r\n"
                                    "</dl>\r\n"
                                    "<p></p>\r\n"
                                    "<dt><a href=\"cafe.htm\">Caf&eacute;</a><p>Menu</p>\r\n"
                                    "</dt>\r\n"
                                    "</dl>\r\n"
                                    "<p>Start</p>\r\n";

// The address of Guides comes from the anchor inside its heading. The empty paragraph after the
// inner list leaves Guides without notes, while the one after the outer list gives Links its
// "Start". Backslashes in addresses must come through unchanged.
TEST(Reader, ReadsTheWritersLinkFile)
{
    EXPECT_EQ(Read(WrittenLinkFile),
              "Links notes=Start\n"
              "  Intro url=docs\\intro.htm notes=First steps\n"
              "  Guides url=guides/index.htm\n"
              "    Setup url=guides\\setup.htm\n"
              "  Café url=cafe.htm notes=Menu\n");
}

// The 25 lists have no headings, so they become folders with empty captions on levels 0 to 24. The
// link is the 26th node, at index 25 and on level 25.
TEST(Reader, ListsNestDeeperThanEighteen)
{
    std::string html;
    for (int i = 0; i < 25; ++i)
        html += "<dl>";
    html += "<dt><a href=u>Deep</a>";
    TLinkTree tree;
    ReadLinkText(html, tree);
    // A fatal check, because the lines below index node 25 and need it to exist.
    ASSERT_EQ(tree.Count(), 26u);
    EXPECT_EQ(tree.NodeAt(25)->Caption(), "Deep");
    EXPECT_EQ(tree.NodeAt(25)->Level(), 25);
}

TEST(Reader, ReadsIntoASelectedFolder)
{
    TLinkTree tree;
    ReadLinkText("<h1>A</h1><dl><dt><a href=a1>A1</a><p></p></dl><h1>B</h1><dl></dl>", tree);
    // Top counts from 0, so this is B, the second folder on the top level.
    TLinkTreeNode *b = tree.Top(1);
    // With a folder given, the read adds below it and leaves the rest of the tree alone. Levels
    // count from that folder: Sub, a top heading in its own text, lands on level 1.
    ReadLinkText("<dt><a href=n>New</a><p>n</p><h1>Sub</h1><dl><dt><a href=s>S</a><p></p></dl>", tree, b);
    // A second read into the same folder goes after what the first one left there, so More follows
    // Sub.
    ReadLinkText("<dt><a href=m>More</a>", tree, b);
    EXPECT_EQ(DumpLinks(tree),
              "A\n"
              "  A1 url=a1\n"
              "B\n"
              "  New url=n notes=n\n"
              "  Sub\n"
              "    S url=s\n"
              "  More url=m\n");
    // Without a folder the read replaces the whole tree, so A and B are gone.
    ReadLinkText("<dt><a href=r>Replaced</a>", tree);
    EXPECT_EQ(DumpLinks(tree), "Replaced url=r\n");
}

TEST(Reader, RaisesFolderAndLinkEventsAndBatchesTheFill)
{
    // Declared before the tree, so it is destroyed after the tree that was given its address.
    TRecordingObserver observer(true);

    TLinkTree tree;
    // Gives the reset something to clear. It is added before the observer is registered, so it
    // leaves no entry in the log.
    tree.AddChild(nullptr, "old");
    tree.AddObserver(&observer);
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &tree;
    std::string events;
    reader.OnFolderRead = [&](THTMLDCMSTreeViewPArser &, const std::string &Title, int Level)
    {
        events += "F(" + Title + "," + std::to_string(Level) + ")";
    };
    reader.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, std::string_view Title, std::string_view URL)
    {
        events += "L(" + std::string(Title) + "," + std::string(URL) + ")";
    };
    // F lies on level 0 and G, whose heading stands inside F's list, on level 1. Neither inner
    // element is closed by the page in an unusual way, so the three events follow plain file
    // order.
    reader.FillTree("<h1>F</h1><dl><h2>G</h2><dl><dt><a href=u>T</a><p></p></dl></dl>", nullptr);
    EXPECT_EQ(events, "F(F,0)F(G,1)L(T,u)");
    // The old tree is cleared and the new nodes are added within one update.
    EXPECT_EQ(observer.Log,
              (std::vector<std::string>{"[", "reset", "reset done", "+top@0", "+F", "+F@0", "+G", "+G@0", "+T", "]"}));
    tree.RemoveObserver(&observer);
}

// A file large enough that its links are made in several batches, on helper threads where there are cores:
// read whole, it gives the tree that its folders read one by one give, and its events come in the same
// order with the tree as far along as when each link and folder is made.
TEST(Reader, ALargeFileReadsAsItsFoldersReadOneByOne)
{
    // Makes the text of one folder with 97 items that take turns among eight forms. The forms for
    // i % 8 of 1 to 7 come 12 times each and form 0 comes 13 times. The 12 items without a title
    // make no node and the 12 subfolders make two each, so a folder gives 1 + 97 - 12 + 12 = 98
    // nodes. The folder number is part of every id, so links that land in the wrong place show up
    // in the dump.
    auto folderText = [](int Folder)
    {
        const std::string n = std::to_string(Folder);
        std::string html = "<h3>Folder " + n + " &amp; more</h3>\r\n<dl>\r\n";
        for (int i = 0; i < 97; ++i)
        {
            const std::string id = n + "." + std::to_string(i);
            switch (i % 8)
            {
            case 0: // markup in the title, an address with a reference, notes over two lines
                html += "<dt><a href=\"http://x/?a=" + id + "&amp;b\">Page <b>" + id + "</b></a><p>Line one\r\nline "
                        + id + "</p>\r\n";
                break;
            case 1: // a reference first, a new window
                html += "<dt><a href=\"p" + id + ".htm\" target=_BLANK>&eacute;t&eacute; " + id + "</a><dd>Caf&eacute; "
                        + id + "\r\n";
                break;
            // The reference &#32; is a blank, so the title is empty once decoded and trimmed. The
            // paragraph after it must not become the notes of the link before.
            case 2: // no title: no link
                html += "<dt><a href=\"none" + id + "\"> &#32; </a><p>lost</p>\r\n";
                break;
            case 3: // no notes, the target before the address
                html += "<dt><a target=_self href=\"http://y/" + id + "\">  Bare " + id + "  </a>\r\n";
                break;
            // Puts a folder between the links, so a batch of links has to keep its place before
            // and after it.
            case 4: // a subfolder with notes of its own after its list
                html += "<dt><h4>Sub " + id + "</h4><dl><dt><a href=s" + id + ">S " + id
                        + "</a><p>s</p></dl><p>Sub notes " + id + "</p>\r\n";
                break;
            default:
                html += "<dt><a href=\"http://www.example.com/" + id + ".html\">Example " + id + "</a><p>Notes for "
                        + id + ": a description.</p>\r\n</dt>\r\n";
                break;
            }
        }
        return html + "</dl>\r\n<p>Notes of folder " + n + "</p>\r\n";
    };
    // With 98 nodes each, 500 folders and Top come to 49,001 nodes, well above the 40,000 that the
    // test asks for below.
    constexpr int Folders = 500; // about 40,000 links
    std::string whole = "<h1>Top</h1>\r\n<dl>\r\n";
    for (int f = 0; f < Folders; ++f)
        whole += folderText(f);
    whole += "</dl>\r\n";

    TLinkTree expected;
    // This read replaces the tree with Top alone. Those in the loop name a folder, so they add to
    // it. Root() has to give Top here, or the folders would stand one level too high and the dumps
    // would differ.
    ReadLinkText("<h1>Top</h1><dl></dl>", expected);
    for (int f = 0; f < Folders; ++f)
        ReadLinkText(folderText(f), expected, expected.Root());

    std::string events;
    // Keeping the text, and giving it back as the walk leaves it behind (megabytes of it here).
    for (const bool discard : {false, true})
    {
        TLinkTree tree;
        THTMLDCMSTreeViewPArser reader;
        reader.TreeView = &tree;
        reader.DiscardWalkedText = discard;
        std::size_t made = 0;
        // Counts the events at which the tree had the wrong size. One sum checked after the read
        // stands in for a check at each of the many thousand events.
        std::size_t wrongCounts = 0;
        events.clear();
        reader.OnFolderRead = [&](THTMLDCMSTreeViewPArser &, const std::string &Title, int Level)
        {
            // made is raised first, since the event comes after the folder was added: at the first
            // folder made goes from 0 to 1 and Count() must be 1 already.
            wrongCounts += tree.Count() != ++made; // the folder is in the tree
            events += "F" + std::to_string(Level) + Title + "|";
        };
        reader.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, std::string_view Title, std::string_view URL)
        {
            // made is raised after the comparison, since the event comes before the link is added:
            // with Top and one folder in the tree, the first link must find Count() at 2, and made
            // then becomes 3.
            wrongCounts += tree.Count() != made++; // the link is not yet
            events += "L" + std::string(Title) + " " + std::string(URL) + "|";
        };
        ASSERT_TRUE(reader.FillTree(whole, nullptr)) << discard;
        EXPECT_EQ(wrongCounts, 0u) << discard;
        EXPECT_EQ(made, tree.Count()) << discard;
        EXPECT_GT(tree.Count(), 40000u) << discard;
        // expected was built by small reads with the default settings, so it serves as the measure
        // for both passes.
        EXPECT_EQ(DumpLinks(tree), DumpLinks(expected)) << discard;
    }

    // The events of the folders read one by one, in one string.
    std::string expectedEvents = "F0Top|";
    // One reader serves all 500 reads, so this also shows that it can be used again. Each read
    // replaces what scratch held, and only the events are kept.
    THTMLDCMSTreeViewPArser one;
    TLinkTree scratch;
    one.TreeView = &scratch;
    one.OnFolderRead = [&](THTMLDCMSTreeViewPArser &, const std::string &Title, int Level)
    {
        // Read by itself, a folder is on level 0, while in the whole text it lies inside Top. One
        // is added to make the two strings comparable.
        expectedEvents += "F" + std::to_string(Level + 1) + Title + "|";
    };
    one.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, std::string_view Title, std::string_view URL)
    {
        expectedEvents += "L" + std::string(Title) + " " + std::string(URL) + "|";
    };
    for (int f = 0; f < Folders; ++f)
        one.FillTree(folderText(f), nullptr);
    // Compared as a bool because EXPECT_EQ would print both strings, megabytes long, on a
    // mismatch. events was emptied at the start of each pass, so it holds what the last one told,
    // with the text being given back.
    EXPECT_TRUE(events == expectedEvents) << "the events differ";
}

// A large text is walked while it is parsed: one without links still leaves the tree alone, and a handler
// that fails stops the parse and is told to the caller.
// A large file's text goes back to the system as the walk leaves it behind: once the read is over, the pages
// of its beginning read as zeros (the first, which the text shares with the heap, is kept).
TEST(Reader, AFollowedReadGivesBackTheTextItHasWalked)
{
    // The using declaration makes the inherited Document reachable from the test without a change
    // to the reader's class.
    struct TReader : THTMLDCMSTreeViewPArser
    {
        using THTMLParser::Document;
    };

    constexpr std::size_t Links = 60000; // about 4 MB
    std::string html = "<h1>Top</h1>\r\n<dl>\r\n";
    for (std::size_t i = 0; i < Links; ++i)
    {
        const std::string id = std::to_string(i);
        html += "<dt><a href=\"http://www.example.com/" + id + ".html\">Example " + id + "</a><p>Notes</p>\r\n";
    }
    html += "</dl>\r\n";
    TLinkTree tree;
    TReader reader;
    reader.TreeView = &tree;
    // Without this flag the reader keeps the text, as the first pass of the test above has it.
    reader.DiscardWalkedText = true;
    ASSERT_TRUE(reader.FillTree(html, nullptr));
    // The one node more is the folder Top.
    EXPECT_EQ(tree.Count(), Links + 1);
    // Looks at 1 MiB that begins 64 KiB into the text. That leaves out the first page, and the end
    // of the stretch, at about 1.1 MB, is far behind the place where the walk of some 4 MB
    // finishes.
    const std::string_view walked = reader.Document().RewrittenText().substr(64 * 1024, 1 << 20);
    EXPECT_EQ(walked.find_first_not_of('\0'), std::string_view::npos);
}

TEST(Reader, AFollowedParseKeepsTheTreeAndTellsFailures)
{
    // The anchors here have a name but no href, so 2 MiB of text makes no link at all.
    std::string noLinks;
    while (noLinks.size() < (2u << 20))
        noLinks += "<p>Just text, <b>bold</b> and <a name=x>no address</a>.</p>\r\n";
    TLinkTree tree;
    // Puts a link into the tree first, so that an unwanted clearing by the next read would be
    // seen.
    ReadLinkText("<dt><a href=u>Kept</a>", tree);
    // The result is false when the text gave nothing, and the tree then keeps its old content
    // instead of being emptied.
    EXPECT_FALSE(ReadLinkText(noLinks, tree));
    EXPECT_EQ(DumpLinks(tree), "Kept url=u\n");

    // A line takes 45 bytes once its number has five digits, so 2 MiB holds about 47,000 links.
    // That is what the count at the end of the test relies on.
    std::string links;
    for (int i = 0; links.size() < (2u << 20); ++i)
        links += "<dt><a href=\"http://x/" + std::to_string(i) + "\">Link " + std::to_string(i) + "</a>\r\n";
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &tree;
    int told = 0;
    reader.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, std::string_view, std::string_view)
    {
        // Fails in the middle of the read, with nearly all of the links still to come.
        if (++told == 10)
            throw std::runtime_error("stop");
    };
    // The exception must reach the caller with its own type, even though the text is being parsed
    // while it is walked.
    EXPECT_THROW(reader.FillTree(links, nullptr), std::runtime_error);
    // Still 10 after the throw: no further link was reported once the handler had failed.
    EXPECT_EQ(told, 10);
    // The reader is free again and reads the next text whole.
    reader.OnLinkRead = nullptr;
    // The handler would not throw again, as told is past 10, but without it the read runs with no
    // events at all.
    EXPECT_TRUE(reader.FillTree(links, nullptr));
    // The measure is the same text read with the parse finished first, so the failed read before
    // it must have left nothing behind in the reader or the tree.
    EXPECT_EQ(DumpLinks(tree), ReadFollowed(links, false));
    EXPECT_GT(tree.Count(), 40000u);
}

// TreeView is left unset, so no links are made, but the parsed page can still be looked at. Root
// has the dt as its one child, and the anchor lies inside that.
TEST(Reader, WithoutATreeOnlyParses)
{
    THTMLDCMSTreeViewPArser reader;
    reader.FillTree("<dt><a href=u>T</a>", nullptr);
    EXPECT_EQ(reader.Root().ChildCount(), 1);
}

// At this depth a parse, walk or clean-up that called itself once per level would run out of call
// stack. Only the count and the last level are checked, because DumpLinks would write two blanks
// per level, about 10^12 characters in all.
TEST(Reader, AMillionNestedLists)
{
    std::string lists;
    for (int i = 0; i < 1000000; ++i)
        lists += "<dl>";
    TLinkTree tree;
    ReadLinkText(lists, tree);
    EXPECT_EQ(tree.Count(), 1000000u);
    EXPECT_EQ(tree.NodeAt(999999)->Level(), 999999);
}

TEST(Reader, DeeplyNestedAnchorsEachReadTheirOwnText)
{
    // Every unclosed anchor holds the rest of the page; each one's title is the one text at the bottom.
    // Collecting each title anew would take depth squared steps.
    const int depth = 200000;
    std::string anchors;
    // The div is needed: an anchor opened directly inside another one ends it and becomes its
    // sibling, as the row NestedAnchorsAreSiblings shows. Inside a block the anchors stay nested.
    for (int i = 0; i < depth; ++i)
        anchors += "<a href=u><div>";
    anchors += "t</a>";
    TLinkTree tree;
    ReadLinkText(anchors, tree);
    ASSERT_EQ(tree.Count(), static_cast<std::size_t>(depth));
    // The outermost and the innermost anchor mark both ends of the nesting, and each must have the
    // text at the bottom as its title.
    EXPECT_EQ(tree.NodeAt(0)->Caption(), "t");
    EXPECT_EQ(tree.NodeAt(depth - 1)->Caption(), "t");
}

// --- Files -------------------------------------------------------------------------------------------------

class ReaderFiles : public testing::Test
{
protected:
    // Binary mode keeps the line ends as given, and the whole length of Bytes is written, zeros
    // included, which the UTF-16 test needs. The stream is a temporary, so the file is closed by
    // the end of that statement and can be read as soon as the path is returned.
    std::string Write(const std::string &Name, const std::string &Bytes)
    {
        std::string path = (FDir / Name).string();
        std::ofstream(path, std::ios::binary) << Bytes;
        return path;
    }

    // Must stay above FDir, which is initialised from it: members are set up in the order of their
    // declaration. Each test has its own fixture object and so its own FTemp.
    TTempDir FTemp{"stravio-htmlread"};
    std::filesystem::path FDir = FTemp.Path();
};

// LF, CRLF and a lone CR each count as one line end, and a last line without one is given it: a,
// b, c and d all end in CRLF. An empty file stays empty, and text that already has CRLF comes back
// unchanged, with nothing doubled.
TEST_F(ReaderFiles, LinesEndInCRLF)
{
    EXPECT_EQ(LoadHTMLFileText(Write("a.html", "a\nb\r\nc\rd")), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(LoadHTMLFileText(Write("e.html", "")), "");
    EXPECT_EQ(LoadHTMLFileText(Write("f.html", "\n\n")), "\r\n\r\n");
    EXPECT_EQ(LoadHTMLFileText(Write("g.html", "a\r\n\r\nb\r\n")), "a\r\n\r\nb\r\n");
}

// None of these pages names a character set, so the bytes decide. In the literals a hex escape
// takes in all hex digits that follow it, so the character after one must not be such a digit,
// like the v in na\xEFve.
TEST_F(ReaderFiles, CharsetRule)
{
    TLinkTree tree;
    // Windows-1252 bytes, as link files written on Windows hold them.
    ReadLinkFile(Write("w.html", "<dt><a href=x>Caf\xE9 \x80</a><p>na\xEFve</p>"), tree);
    EXPECT_EQ(DumpLinks(tree), "Café € url=x notes=naïve\n");
    // The same word as above, but its bytes are well-formed UTF-8 and are read as that.
    ReadLinkFile(Write("u.html", "<dt><a href=x>Café</a><p>日本</p>"), tree);
    EXPECT_EQ(DumpLinks(tree), "Café url=x notes=日本\n");
    // The mark itself is dropped and must not turn up in the title or anywhere else in the tree.
    ReadLinkFile(Write("b.html", "\xEF\xBB\xBF<dt><a href=x>T</a>"), tree);
    EXPECT_EQ(DumpLinks(tree), "T url=x\n");
}

TEST_F(ReaderFiles, CharsetsThatPagesName)
{
    TLinkTree tree;
    // A UTF-16 export with its byte-order mark, line ends and all.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character becomes its byte and then a zero, the low-byte-first order that the
    // mark FF FE announces. The braces matter: std::string(c, '\0') would give c zeros instead of
    // these two bytes.
    for (char c : std::string_view("<dl>\r\n<dt><a href=\"u\">T</a><dd>N\n</dl>"))
        utf16 += std::string{c, '\0'};
    ReadLinkFile(Write("utf16.html", utf16), tree);
    EXPECT_EQ(DumpLinks(tree), "\n  T url=u notes=N\n");

    // A Russian page in KOI8-R that says so.
    ReadLinkFile(
        Write("koi8.html",
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">"
              "</head><body><h1>\xF3\xD3\xD9\xCC\xCB\xC9</h1><dl><dt><a href=\"/ru/\">\xF0\xD2\xC9\xD7\xC5\xD4</a>"
              "<dd>\xED\xC9\xD2</dl>"),
        tree);
    // The letters come out right only if the name in the meta element is followed, since the same
    // bytes read as Windows-1252 would be accented Latin letters.
    EXPECT_EQ(DumpLinks(tree), "Ссылки\n  Привет url=/ru/ notes=Мир\n");

    std::string warning;
    // A name that is not known does not stop the read. The text falls back to Windows-1252, where
    // E9 is é, and the problem is told through the optional second argument.
    EXPECT_EQ(LoadHTMLFileText(Write("unknown.html", "<meta charset=x-unheard-of>Caf\xE9\n"), &warning),
              "<meta charset=x-unheard-of>Café\r\n");
    EXPECT_EQ(warning, "Unknown character set \"x-unheard-of\": read as Windows-1252");
}

TEST_F(ReaderFiles, MissingFileIsAnOpenError)
{
    TLinkTree tree;
    std::string path = (FDir / "none.html").string();
    try
    {
        ReadLinkFile(path, tree);
        // Without this the test would pass when no exception is thrown, as the check in the
        // handler would not run.
        FAIL() << "no error";
    }
    catch (const EFOpenError &e)
    {
        // The message has to hold both the full path and the system's reason, so that a user can
        // tell a missing file from one that may not be read.
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path + ": No such file or directory");
    }
}

TEST(ReaderExport, BookmarkExportKeepsFoldersTitlesAndDescriptions)
{
    TLinkTree tree;
    ReadLinkFile(STRAVIO_HTMLREAD_TEST_DATA "/bookmarks.html", tree);
    // References in addresses are decoded while percent escapes such as %C3%A9 stay as they are.
    // The file: address has no http in it and so no kind, and a description that runs over two
    // lines is folded into one.
    EXPECT_EQ(DumpLinks(tree),
              "Bookmarks\n"
              "  Bookmarks Toolbar\n"
              "    Café Zürich url=https://example.org/caf%C3%A9?lang=de&view=map notes=Kaffee & "
              "Kuchen – seit 1901 kind=2\n"
              "    Nihongo 日本語 url=https://example.jp/?q=1&r=2 kind=2\n"
              "    Tools\n"
              "      Code Search url=https://example.com/search notes=Online code search kind=2\n"
              "      Local notes url=file:///home/user/notes.txt\n"
              "  Reading \"list\" <2026>\n"
              "    Long read url=http://example.net/a?b=1&c=2 notes=Two lines of description, "
              "folded. kind=2\n"
              "  Unsorted url=https://example.org/last kind=2\n");
}
} // namespace
