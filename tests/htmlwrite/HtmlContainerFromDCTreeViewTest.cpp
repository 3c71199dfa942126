// The link-file writer: the exact link file and tree script, its rules for folders, links, kinds and
// addresses, and its failures.
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/TextCodec.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/htmlwrite/WriterFixture.h"
#include "tests/support/RowName.h"

namespace
{

// The script lines are the file's Windows-1252 bytes; the expected scripts are written as text.
std::string ScriptText(const THtmlContainerFromDCTreeView &Writer)
{
    return Win1252ToUtf8(Writer.ScriptLines.Text());
}

// The tree of the worked example: a folder with notes, a link, a subfolder with an address, a link with é.
struct TExampleTree
{
    // The tree has to be declared first, since members are initialised in order and each node
    // below is added to it. The nodes come in pre-order, which gives them the indexes 0 Links, 1
    // Intro, 2 Guides, 3 Setup and 4 Café, as used by the clickOnNode lines.
    TLinkTree Tree;
    TLinkTreeNode *Links = AddFolder(Tree, nullptr, "Links", "", "Start");
    TLinkTreeNode *Intro = AddLink(Tree, Links, "Intro", "docs\\intro.htm", "First steps");
    TLinkTreeNode *Guides = AddFolder(Tree, Links, "Guides", "guides\\index.htm", "");
    TLinkTreeNode *Setup = AddLink(Tree, Guides, "Setup", "guides\\setup.htm");
    TLinkTreeNode *Cafe = AddLink(Tree, Links, "Caf\u00e9", "cafe.htm", "Menu");

    TExampleTree()
    {
        // Both folders are expanded, yet the script gets a click line for Guides (index 2) only:
        // the expanded root at index 0 gets none.
        Links->SetExpanded(true);
        Guides->SetExpanded(true);
    }
};

TEST(WriterTest, WorkedExampleByteForByte)
{
    TTempDir dir;
    TExampleTree example;
    THtmlContainerFromDCTreeView writer;
    // A file literally named with the example's backslashes, so the root line shows their escaping.
    writer.FileName = dir / "C:\\Site\\home.html";
    // A null node stands for the whole tree.
    writer.Write(&example.Tree, nullptr);

    // Heading levels follow the depth, and a folder's notes come after its closed list, while a
    // link's notes sit beside its anchor. Backslashes stay in a link's href but are turned to
    // slashes in a folder's.
    const std::string file = CrLfLines({
        "<h1>Links</h1>",
        "<dl>",
        "<dt><a href=\"docs\\intro.htm\">Intro</a><p>First steps</p>",
        "</dt>",
        "<h2><a href=\"guides/index.htm\">Guides</a></h2>",
        "<dl>",
        "<dt><a href=\"guides\\setup.htm\">Setup</a><p></p>",
        "</dt>",
        "</dl>",
        "<p></p>",
        "<dt><a href=\"cafe.htm\">Caf&eacute;</a><p>Menu</p>",
        "</dt>",
        "</dl>",
        "<p>Start</p>",
    });
    EXPECT_EQ(ReadFileBytes(writer.FileName), file);
    // The file was streamed, so none of it is kept; written without a file, the same lines are.
    EXPECT_TRUE(writer.HTMLLines.Empty());
    // The lines are the script file's bytes: é as its one Windows-1252 byte.
    EXPECT_NE(writer.ScriptLines.Text().find("\"Caf\xE9\""), std::string::npos);
    const std::string script = ScriptText(writer);
    // The name is put aside because the second write needs it empty, and the expected root line
    // further down is checked against the first write, which had a file.
    const std::string fileName = writer.FileName;
    writer.FileName.clear();
    writer.Write(&example.Tree, nullptr);
    EXPECT_EQ(writer.HTMLLines.Text(), file);
    EXPECT_EQ(writer.HTMLLines.Count(), 14u);
    EXPECT_EQ(writer.HTMLLines[4], "<h2><a href=\"guides/index.htm\">Guides</a></h2>");
    EXPECT_EQ(writer.GetHTML(), file);
    writer.FileName = fileName;

    // The root's address in the script is the name of the link file, with its backslashes doubled
    // as a script literal needs. The addresses below it have theirs turned to slashes, for links
    // as well as folders.
    EXPECT_EQ(script,
              CrLfLines({
                  "foldersTree = gFld(\"Links\",\"" + dir.Path() + "/C:\\\\Site\\\\home.html\")",
                  "      insDoc(foldersTree,gLnk(0,\"Intro\",\"docs/intro.htm\"))",
                  "      aux1 = insFld(foldersTree, gFld(\"Guides\",\"guides/index.htm\"))",
                  "         insDoc(aux1,gLnk(0,\"Setup\",\"guides/setup.htm\"))",
                  "      insDoc(foldersTree,gLnk(0,\"Caf\u00e9\",\"cafe.htm\"))",
                  "initializeDocument()",
                  "clickOnNode(2)",
              }));
}

TEST(WriterTest, EveryWriteStartsAfresh)
{
    TExampleTree example;
    THtmlContainerFromDCTreeView writer;
    writer.Write(&example.Tree, nullptr);
    const std::string html = writer.HTMLLines.Text();
    const std::string script = ScriptText(writer);
    // Writing again with the same writer must replace both sets of lines, not add to them.
    writer.Write(&example.Tree, nullptr);
    EXPECT_EQ(writer.HTMLLines.Text(), html);
    EXPECT_EQ(ScriptText(writer), script);
    // Without a tree there is no link file text, but the script still gets its start-up call.
    writer.Write(nullptr, nullptr);
    EXPECT_EQ(writer.HTMLLines.Count(), 0u);
    EXPECT_EQ(ScriptText(writer), "initializeDocument()\r\n");
}

// A folder is a folder without children too: New's root folder, New Folder, an empty directory.
TEST(WriterTest, EmptyFoldersAreWrittenWithAnEmptyList)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *root = AddFolder(tree, nullptr, "Root", "", "Root notes");
    AddFolder(tree, root, "Empty", "", "");
    tree.AddChild(root, "Directory"); // a scanned directory has no record
    THtmlContainerFromDCTreeView writer;
    writer.FileName = dir / "home.html";
    // The file exists beforehand, so the comparison below also shows that its old contents are
    // replaced in full.
    WriteFileAtomically(writer.FileName, "old contents");
    writer.Write(&tree, nullptr);
    // Empty has a record with empty notes and gets an empty paragraph. Directory has no record and
    // gets no paragraph at all.
    EXPECT_EQ(ReadFileBytes(writer.FileName),
              CrLfLines({"<h1>Root</h1>",
                         "<dl>",
                         "<h2>Empty</h2>",
                         "<dl>",
                         "</dl>",
                         "<p></p>",
                         "<h2>Directory</h2>",
                         "<dl>",
                         "</dl>",
                         "</dl>",
                         "<p>Root notes</p>"}));
    // Sibling folders share one script variable: aux1 is numbered by depth and assigned anew for
    // the second folder. This works because a folder's children are written before its next
    // sibling.
    EXPECT_EQ(ScriptText(writer),
              CrLfLines({"foldersTree = gFld(\"Root\",\"" + writer.FileName + "\")",
                         "      aux1 = insFld(foldersTree, gFld(\"Empty\",\"\"))",
                         "      aux1 = insFld(foldersTree, gFld(\"Directory\",\"\"))",
                         "initializeDocument()"}));
}

TEST(WriterTest, SaveToFileWritesChildrenOfTheNodeAndCountsTheWholeTree)
{
    TTempDir dir;
    TExampleTree example;
    // Setup is a link, but its expanded state counts as well and gives the click line for index 3.
    example.Setup->SetExpanded(true); // index 3
    THtmlContainerFromDCTreeView writer;
    writer.FileName = dir / "part.html";

    // Given a node, the writer leaves out the node itself: no heading and no list tags around its
    // children.
    writer.Write(&example.Tree, example.Guides);
    EXPECT_EQ(ReadFileBytes(writer.FileName),
              CrLfLines({"<dt><a href=\"guides\\setup.htm\">Setup</a><p></p>", "</dt>"}));
    // The indent and the parent variable count from the chosen node, so Setup hangs on foldersTree
    // with three blanks. The click lines do not: they keep the indexes of the whole tree and name
    // Guides, which has no line here.
    EXPECT_EQ(ScriptText(writer),
              CrLfLines({"   insDoc(foldersTree,gLnk(0,\"Setup\",\"guides/setup.htm\"))",
                         "initializeDocument()",
                         "clickOnNode(2)",
                         "clickOnNode(3)"}));

    writer.Write(&example.Tree, example.Setup); // a node without children
    // The file is still made and replaces the longer one of the write before, so it has to be read
    // back as empty.
    EXPECT_EQ(ReadFileBytes(writer.FileName), "");
}

TEST(WriterTest, FolderWithoutRecordAndLinksMissingTitleOrAddress)
{
    TLinkTree tree;
    // This folder has no record, so it gets a heading and a list but no notes paragraph after
    // them.
    TLinkTreeNode *top = tree.AddChild(nullptr, "Bare");
    // Without a title the link is dropped from the link file, while the script keeps it with an
    // empty title.
    AddLink(tree, top, "", "no-title.htm");
    AddLink(tree, top, "No address", "");
    AddLink(tree, top, "New window", "", "", lkNewWindow);
    // With its images switched off, a node without record or children no longer counts as a
    // folder, and neither output mentions it. The scanned directory in the test above, left as it
    // was, is written as one.
    tree.AddChild(top, "no record, no children")->SetImages(false);
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    // A titled link without an address yet is kept, with an empty href.
    EXPECT_EQ(writer.HTMLLines.Text(),
              CrLfLines({"<h1>Bare</h1>",
                         "<dl>",
                         "<dt><a href=\"\">No address</a><p></p>",
                         "</dt>",
                         "<dt><a href=\"\" target=\"_blank\">New window</a><p></p>",
                         "</dt>",
                         "</dl>"}));
    EXPECT_EQ(ScriptText(writer),
              CrLfLines({"foldersTree = gFld(\"Bare\",\"\")",
                         "      insDoc(foldersTree,gLnk(0,\"\",\"no-title.htm\"))",
                         "      insDoc(foldersTree,gLnk(0,\"No address\",\"\"))",
                         "      insDoc(foldersTree,gLnk(1,\"New window\",\"\"))",
                         "initializeDocument()"}));
}

struct TKindCase
{
    const char *Name;
    const char *URL;
    std::uint8_t Kind;
    std::uint8_t Expected;
};

// Only kind 0 is ever changed, and the test for a web address looks at the text alone: web inside
// a directory name is enough, while WWW in capitals is not.
const TKindCase KindCases[] = {
    {"WwwOfKind0BecomesKind1", "www.example.org", lkLocalFile, lkNewWindow},
    {"WebOfKind0BecomesKind1", "myweb/page.htm", lkLocalFile, lkNewWindow},
    {"HttpOfKind0BecomesKind1", "http://example.org/", lkLocalFile, lkNewWindow},
    {"Kind2Stays", "www.example.org", lkSameWindow, lkSameWindow},
    {"Kind1Stays", "local.htm", lkNewWindow, lkNewWindow},
    {"LocalStays", "docs/Page.htm", lkLocalFile, lkLocalFile},
    {"TestIsCaseSensitive", "WWW.EXAMPLE.ORG", lkLocalFile, lkLocalFile},
};

class KindTest : public testing::TestWithParam<TKindCase>
{
};

TEST_P(KindTest, AdjustsTheRecordAndTheScript)
{
    TLinkTree tree;
    // The folder gets the same address and kind as the link, so one row checks the rule for both.
    TLinkTreeNode *top = AddFolder(tree, nullptr, "Top", GetParam().URL, "");
    top->Record()->Kind = GetParam().Kind;
    TLinkTreeNode *link = AddLink(tree, top, "L", GetParam().URL, "", GetParam().Kind);
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    // Writing changes the records in the tree itself, not only the output, so a caller sees the
    // new kind afterwards.
    EXPECT_EQ(link->Record()->Kind, GetParam().Expected);
    EXPECT_EQ(top->Record()->Kind, GetParam().Expected);
    EXPECT_NE(writer.ScriptLines[1].find(",gLnk(" + std::to_string(GetParam().Expected) + ","), std::string::npos)
        << writer.ScriptLines[1];
    // The new-window choice is in the link file too, as the standard target.
    EXPECT_EQ(writer.HTMLLines.Text().find("target=\"_blank\"") != std::string::npos, GetParam().Expected == 1)
        << writer.HTMLLines.Text();
}

INSTANTIATE_TEST_SUITE_P(Writer, KindTest, testing::ValuesIn(KindCases), TRowName());

struct TScriptURLCase
{
    const char *Name;
    const char *URL;
    const char *Expected;
};

const TScriptURLCase ScriptURLCases[] = {
    {"HttpPrefixRemoved", "http://example.org/a", "example.org/a"},
    {"UpToFirstHttp", "see http://a.org/http://b", "a.org/http://b"},
    {"HttpsKept", "https://example.org/", "https://example.org/"},
    {"HttpCaseSensitive", "HTTP://example.org/", "HTTP://example.org/"},
    {"BackslashesTurned", "dir\\sub\\page.htm", "dir/sub/page.htm"},
    {"TrimmedAndLineBreaksFolded", " \t a\r\nb \r\n", "a b"},
    {"FoldedTrimmedAndTurned", " \r\n dir\\a\r\nb\\c.htm\r\n", "dir/a b/c.htm"},
};

class ScriptURLTest : public testing::TestWithParam<TScriptURLCase>
{
};

TEST_P(ScriptURLTest, Rewrites)
{
    EXPECT_EQ(ScriptURL(GetParam().URL), GetParam().Expected);
    // The view the writer takes, with a scratch text that an earlier address left behind.
    std::string scratch = "left from an earlier address\\";
    EXPECT_EQ(ScriptURLView(GetParam().URL, scratch), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Writer, ScriptURLTest, testing::ValuesIn(ScriptURLCases), TRowName());

TEST(WriterTest, HttpPrefixStaysInLinkHRefButLeavesFolderHRefAndScript)
{
    TLinkTree tree;
    TLinkTreeNode *top = AddFolder(tree, nullptr, "Top", "", "");
    TLinkTreeNode *sub = AddFolder(tree, top, "Sub", "http://example.org/sub", "");
    // Kind 2 is left alone for a web address, so the link line below has no target attribute and
    // the script shows a 2.
    AddLink(tree, sub, "Site", "http://example.org/", "", lkSameWindow);
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    EXPECT_EQ(writer.HTMLLines[2], "<h2><a href=\"example.org/sub\">Sub</a></h2>");
    EXPECT_EQ(writer.HTMLLines[4], "<dt><a href=\"http://example.org/\">Site</a><p></p>");
    EXPECT_EQ(writer.ScriptLines[1], "      aux1 = insFld(foldersTree, gFld(\"Sub\",\"example.org/sub\"))");
    EXPECT_EQ(writer.ScriptLines[2], "         insDoc(aux1,gLnk(2,\"Site\",\"example.org/\"))");
}

TEST(WriterTest, DeepFoldersHaveNoLevelLimitAndTheScriptIndentStopsGrowing)
{
    TLinkTree tree;
    // The first folder is added below null and so becomes the top level; each later one goes below
    // the folder before it.
    TLinkTreeNode *folder = nullptr;
    const int depth = 300;
    for (int level = 1; level <= depth; ++level)
        folder = AddFolder(tree, folder, "F" + std::to_string(level), "", "");
    AddLink(tree, folder, "Deepest", "deep.htm");
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);

    // Each folder opens with two lines, heading and list tag, so the heading of folder n is at
    // index 2 * (n - 1): 12 for F7.
    EXPECT_EQ(writer.HTMLLines[2 * 6], "<h7>F7</h7>");
    EXPECT_EQ(writer.HTMLLines[2 * (depth - 1)], "<h300>F300</h300>");
    EXPECT_EQ(writer.HTMLLines[2 * depth], "<dt><a href=\"deep.htm\">Deepest</a><p></p>");
    // For 300 folders that is 600 opening lines, 2 for the link and 600 closing ones, a list end
    // and a notes paragraph each: 1202.
    EXPECT_EQ(writer.HTMLLines.Count(), 2u * depth + 2 + 2u * depth);
    // Three blanks a level up to level 16, then no more: the script of a deep chain stays linear in size.
    EXPECT_EQ(writer.ScriptLines[14], std::string(3 * 15, ' ') + "aux14 = insFld(aux13, gFld(\"F15\",\"\"))");
    // F16 is the last level to gain blanks: 48 here, and 48 again for F17.
    EXPECT_EQ(writer.ScriptLines[15], std::string(3 * 16, ' ') + "aux15 = insFld(aux14, gFld(\"F16\",\"\"))");
    EXPECT_EQ(writer.ScriptLines[16], std::string(3 * 16, ' ') + "aux16 = insFld(aux15, gFld(\"F17\",\"\"))");
    // Only the indent is capped. The variable numbers go on with the depth, so that each folder
    // still hangs on its own parent.
    EXPECT_EQ(writer.ScriptLines[depth - 1], std::string(3 * 16, ' ') + "aux299 = insFld(aux298, gFld(\"F300\",\"\"))");
    EXPECT_EQ(writer.ScriptLines[depth], std::string(3 * 16, ' ') + "insDoc(aux299,gLnk(0,\"Deepest\",\"deep.htm\"))");
}

TEST(WriterTest, WideFolderIsWrittenWhole)
{
    TLinkTree tree;
    TLinkTreeNode *top = AddFolder(tree, nullptr, "Top", "", "");
    // More links than a 16-bit count can hold.
    const std::size_t links = 100000;
    for (std::size_t i = 0; i < links; ++i)
        AddLink(tree, top, "L" + std::to_string(i), "p" + std::to_string(i) + ".htm");
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    // Two lines open the folder, each link takes two, and two more close the folder: 200004.
    EXPECT_EQ(writer.HTMLLines.Count(), 2 + 2 * links + 2);
    EXPECT_EQ(writer.HTMLLines[2 + 2 * (links - 1)], "<dt><a href=\"p99999.htm\">L99999</a><p></p>");
    // The root's line, one line a link and the start-up call. The folder is not expanded, so no
    // click line follows.
    EXPECT_EQ(writer.ScriptLines.Count(), 1 + links + 1);
}

TEST(WriterTest, SeveralTopLevelFoldersEachGetARootLine)
{
    TLinkTree tree;
    AddLink(tree, AddFolder(tree, nullptr, "One", "", ""), "a", "a.htm");
    AddLink(tree, AddFolder(tree, nullptr, "Two", "", ""), "b", "b.htm");
    THtmlContainerFromDCTreeView writer;
    // Without a file name both root lines get an empty address.
    writer.FileName.clear();
    writer.Write(&tree, nullptr);
    EXPECT_EQ(writer.ScriptLines[0], "foldersTree = gFld(\"One\",\"\")");
    EXPECT_EQ(writer.ScriptLines[2], "foldersTree = gFld(\"Two\",\"\")");
    EXPECT_EQ(writer.HTMLLines[0], "<h1>One</h1>");
    // One takes six lines: heading, list start, two for its link, list end and notes.
    EXPECT_EQ(writer.HTMLLines[6], "<h1>Two</h1>");
}

struct TLiteralCase
{
    const char *Name;
    const char *Value;
    const char *Literal;
};

// Characters that Windows-1252 lacks are written as UTF-16 escapes, so one above U+FFFF needs a
// pair. For U+1F600, taking off 0x10000 leaves 0xF600; its upper bits, 0x3D, give D83D and its
// lower ten, 0x200, give DE00. Markup is left as it is, since the only aim here is a literal that
// holds the value.
const TLiteralCase LiteralCases[] = {
    {"QuotesAndBackslashes", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
    {"LineBreaks", "a\r\nb\nc", "\"a\\r\\nb\\nc\""},
    {"ControlsAndSeparators", "\x01\x7F\u0085\u2028\u2029", "\"\\u0001\\u007F\\u0085\\u2028\\u2029\""},
    {"Win1252CharactersStay", "Caf\u00e9 \u20ac", "\"Caf\u00e9 \u20ac\""},
    {"OtherCharactersEscaped", "\u4e2d\U0001F600", "\"\\u4E2D\\uD83D\\uDE00\""},
    {"MarkupStays", "</script><b>", "\"</script><b>\""},
    // Long plain runs are read eight bytes at a time: a special byte anywhere in such a word still stops them.
    {"LongRunsStopAtEverySpecialByte",
     "abcdefghijklmno\"pqrstuvwxyz012\\3456789abcdef\x1fghijklmnopqrstu\x7Fvwxyz",
     "\"abcdefghijklmno\\\"pqrstuvwxyz012\\\\3456789abcdef\\u001Fghijklmnopqrstu\\u007Fvwxyz\""},
};

class LiteralTest : public testing::TestWithParam<TLiteralCase>
{
};

TEST_P(LiteralTest, HoldsExactlyTheValue)
{
    std::string out;
    AppendScriptLiteral(out, GetParam().Value);
    EXPECT_EQ(out, GetParam().Literal);
    // The same literal as the script file's bytes.
    std::string bytes;
    // The bytes are converted back to UTF-8 so that both forms can be held against the same
    // expected text.
    AppendScriptLiteralWin1252(bytes, GetParam().Value);
    EXPECT_EQ(Win1252ToUtf8(bytes), GetParam().Literal);
}

INSTANTIATE_TEST_SUITE_P(Writer, LiteralTest, testing::ValuesIn(LiteralCases), TRowName());

TEST(WriterTest, HostileTextCannotInjectMarkup)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *top = AddFolder(tree, nullptr, "<script>alert(1)</script>", "", "a & b <i>");
    // The quote in the address would end the href attribute early and start an onclick one.
    // Written as a reference it stays part of the address.
    AddLink(tree, top, "<img src=x onerror=alert(2)>", "x.htm\" onclick=\"alert(3)", "Tom & \"Jerry\" \u4e2d");
    THtmlContainerFromDCTreeView writer;
    writer.FileName = dir / "home.html";
    writer.Write(&tree, nullptr);
    // Quotes are escaped inside the attribute only; in the notes they stay plain, while the
    // ampersand and angle brackets are escaped in both places.
    EXPECT_EQ(
        ReadFileBytes(writer.FileName),
        CrLfLines({
            "<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>",
            "<dl>",
            "<dt><a href=\"x.htm&quot; onclick=&quot;alert(3)\">&lt;img src=x onerror=alert(2)&gt;</a><p>Tom &amp; "
            "\"Jerry\" &#20013;</p>",
            "</dt>",
            "</dl>",
            "<p>a &amp; b &lt;i&gt;</p>",
        }));
}

TEST(WriterTest, FileBytesAreWindows1252)
{
    TTempDir dir;
    TLinkTree tree;
    // The link is added below null, so it stands at the top level without any heading or list
    // around it.
    AddLink(tree, nullptr, "\u20ac \u0152", "caf\u00e9.htm", "line one\nline two");
    THtmlContainerFromDCTreeView writer;
    writer.FileName = dir / "home.html";
    writer.Write(&tree, nullptr);
    // The euro sign goes out as its single byte 0x80, and so does é in the address as 0xE9. The OE
    // ligature is written by name although Windows-1252 has a byte for it. The line break in the
    // notes becomes a reference, so the entry keeps its two lines.
    EXPECT_EQ(ReadFileBytes(writer.FileName),
              "<dt><a href=\"caf\xE9.htm\">\x80 &OElig;</a><p>line one&#10;line two</p>\r\n</dt>\r\n");
}

TEST(WriterTest, MissingDirectoryFailsWithCannotCreateFile)
{
    TTempDir dir;
    TExampleTree example;
    THtmlContainerFromDCTreeView writer;
    // The writer does not create the directory, so making the file fails.
    writer.FileName = dir / "missing/home.html";
    try
    {
        writer.Write(&example.Tree, nullptr);
        FAIL() << "no error";
    }
    catch (const EFCreateError &e)
    {
        // The message has to name the path and the system's reason, since it is compared whole.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + writer.FileName + ": No such file or directory");
    }
    // After a failure to make the file, the lines meant for it are kept in memory: the same 14
    // that a write without a file name gives.
    EXPECT_EQ(writer.HTMLLines.Count(), 14u);
    EXPECT_EQ(writer.ScriptLines.Count(), 5u); // no start-up lines
}

// A write streamed while the tree is put together ends as the write of the finished tree: when its nodes come
// in pre-order, when they do not (Intro after Guides, so Setup's folder is closed again before it comes), when
// its file cannot be made, and with the script going into a file of its own. The web address of kind 0 gets
// its kind once both walks are done.
struct TStreamCase
{
    const char *Name;
    bool InOrder;
    bool FileMade;
    bool ScriptToFile;
};

// The row whose file cannot be made keeps its script in memory, so the checks below can still
// compare what the failed writes left behind.
const TStreamCase StreamCases[] = {
    {"InPreOrder", true, true, false},
    {"OutOfOrder", false, true, false},
    {"FileNotMade", true, false, false},
    {"ScriptInItsFile", true, true, true},
    {"ScriptInItsFileOutOfOrder", false, true, true},
};

class StreamTest : public testing::TestWithParam<TStreamCase>
{
};

TEST_P(StreamTest, EndsAsTheWriteOfTheFinishedTree)
{
    // Both writes use this one directory and the same file names, so root lines and error messages
    // can be compared as they are. The first write's files are read before the second replaces
    // them.
    TTempDir dir;

    struct TWritten
    {
        std::string File, HTML, Script, Failure;
        std::size_t LeftOut;
        std::uint8_t WebKind;
    };

    // Builds a new tree and writer on each call, because a write changes kinds in the tree and
    // would otherwise prepare the ground for the second one.
    auto write = [&](bool Streamed)
    {
        TExampleTree example;
        TLinkTreeNode *web = AddLink(example.Tree, example.Links, "Web", "www.example.org");
        // A script address below Guides. It is the one address that the count of left-out
        // addresses must show for either way of writing.
        AddLink(example.Tree, example.Guides, "Run", "javascript:run()");
        THtmlContainerFromDCTreeView writer;
        writer.FileName = dir / (GetParam().FileMade ? "home.html" : "missing/home.html");
        if (GetParam().ScriptToFile)
            writer.ScriptFileName = dir / "tree.js";
        writer.Publishing = true;
        TWritten written{};
        try
        {
            if (!Streamed)
                writer.Write(&example.Tree);
            else
            {
                std::vector<TPutNode> nodes;
                // Each node goes in with a flag that tells whether it has children, taken from the
                // finished tree. The nodes are only pointed to, so the tree has to outlive the
                // vector.
                example.Tree.ForEach([&](TLinkTreeNode *Node) { nodes.push_back({Node, Node->Count() > 0}); });
                // Index 1 is Intro and 2 is Guides, so the swap sends a later sibling first.
                if (!GetParam().InOrder)
                    std::swap(nodes[1], nodes[2]);
                // The calls go in this order: begin, any number of batches, then finish with the
                // completed tree.
                writer.BeginStream(0);
                // The cut after three nodes falls between Guides and its first child Setup, so in
                // pre-order a folder has to stay open from one batch to the next.
                writer.StreamNodes(std::span(nodes).first(3));
                writer.StreamNodes(std::span(nodes).subspan(3));
                writer.FinishStream(example.Tree);
            }
        }
        catch (const EFCreateError &error)
        {
            written.Failure = error.what();
        }
        // Reading is skipped where the directory is missing, since there is no file to read.
        if (GetParam().FileMade)
            written.File = ReadFileBytes(writer.FileName);
        written.HTML = writer.HTMLLines.Text();
        written.Script = writer.ScriptLines.Text();
        if (GetParam().ScriptToFile)
        {
            // A script that goes into its own file is not kept in memory as well, the same rule as
            // for the link file.
            EXPECT_TRUE(writer.ScriptLines.Empty());
            written.Script = ReadFileBytes(writer.ScriptFileName);
        }
        written.LeftOut = writer.ScriptAddressesLeftOut;
        written.WebKind = web->Record()->Kind;
        return written;
    };
    const TWritten whole = write(false);
    const TWritten streamed = write(true);
    EXPECT_EQ(streamed.File, whole.File);
    EXPECT_EQ(streamed.HTML, whole.HTML);
    EXPECT_EQ(streamed.Script, whole.Script);
    // In the failing case both messages must be equal; otherwise both are empty.
    EXPECT_EQ(streamed.Failure, whole.Failure);
    EXPECT_EQ(streamed.LeftOut, 1u);
    EXPECT_EQ(streamed.WebKind, lkNewWindow);
    EXPECT_EQ(whole.WebKind, lkNewWindow);
    // A failure is expected exactly when the file cannot be made, so no row can pass by failing
    // twice in the same unexpected way.
    EXPECT_EQ(whole.Failure.empty(), GetParam().FileMade);
    if (GetParam().FileMade)
    {
        // The script carries the corrected kind 1 for the web address, although the link was added
        // with the default kind.
        EXPECT_NE(whole.Script.find("insDoc(foldersTree,gLnk(1,\"Web\",\"www.example.org\"))"), std::string::npos)
            << whole.Script;
        // Guides is the one expanded folder below the root, and its index 2 is not moved by the
        // two added links, which come after it in pre-order.
        EXPECT_TRUE(whole.Script.ends_with("initializeDocument()\r\nclickOnNode(2)\r\n")) << whole.Script;
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, StreamTest, testing::ValuesIn(StreamCases), TRowName());

} // namespace

namespace
{
struct TSchemeCase
{
    const char *Name;
    const char *URL;
    TAddressScheme Scheme;
};

// Case, control characters, blanks and line breaks before the colon do not hide a scheme. The
// colon has to come before any slash, so pages/javascript:x is a relative address, and the word
// without a colon is no scheme.
const TSchemeCase SchemeCases[] = {
    {"Script", "javascript:alert(1)", TAddressScheme::Script},
    {"AnyCase", "JaVaScRiPt:alert(1)", TAddressScheme::Script},
    {"BlanksAndTabsInside", " \t java\tscr ipt\n:alert(1)", TAddressScheme::Script},
    {"ControlsAround", "\x01\x1fjavascript:x", TAddressScheme::Script},
    {"VBScript", "VBSCRIPT:msgbox", TAddressScheme::Script},
    {"Data", " Data:text/html,<script>x</script>", TAddressScheme::Data},
    {"Web", "http://javascript.example/", TAddressScheme::Other},
    {"RelativeWithColonLater", "pages/javascript:x", TAddressScheme::Other},
    {"NoScheme", "javascript", TAddressScheme::Other},
    {"Empty", "", TAddressScheme::Other},
};

class SchemeTest : public testing::TestWithParam<TSchemeCase>
{
};
} // namespace

TEST_P(SchemeTest, ReadsTheSchemeAsBrowsersDo)
{
    EXPECT_EQ(AddressScheme(GetParam().URL), GetParam().Scheme);
}

INSTANTIATE_TEST_SUITE_P(Writer, SchemeTest, testing::ValuesIn(SchemeCases), TRowName());

TEST(WriterTest, ScriptAddressesAreTextInTheSiteAndStayLinksInTheLinkFile)
{
    TLinkTree tree;
    TLinkTreeNode *folder = AddFolder(tree, nullptr, "Top", "", "");
    AddLink(tree, folder, "Run", "JavaScript:alert(1)", {}, lkSameWindow);
    AddLink(tree, folder, "Hidden", "http://javascript:alert(2)", {}, lkSameWindow);
    AddLink(tree, folder, "Doc", "data:text/html,x", {}, lkSameWindow);
    TLinkTreeNode *sub = AddFolder(tree, folder, "Sub", "vbscript:x", "");
    AddLink(tree, sub, "Fine", "pages/a.htm");

    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    const std::string linkFile = writer.HTMLLines.Text();
    EXPECT_NE(linkFile.find("<a href=\"JavaScript:alert(1)\">Run</a>"), std::string::npos) << linkFile;
    EXPECT_NE(linkFile.find("<h2><a href=\"vbscript:x\">Sub</a></h2>"), std::string::npos) << linkFile;
    EXPECT_NE(linkFile.find("<a href=\"data:text/html,x\">Doc</a>"), std::string::npos) << linkFile;
    // Run, Hidden and Sub. The data: address is not counted because it stays in the script.
    EXPECT_EQ(writer.ScriptAddressesLeftOut, 3u);
    // The tree script runs only in the site: no script address, and a data: document in a new window.
    std::vector<std::string> script;
    // Takes the root's line and the five nodes and leaves the start-up call out. The second bound
    // keeps a script that came out too short from being read past its end.
    for (std::size_t i = 0; i < 6 && i < writer.ScriptLines.Count(); ++i)
        script.emplace_back(writer.ScriptLines[i]);
    // An entry whose address is left out keeps its line, title and kind; only the address is
    // empty. The data: link changes from kind 2 to 1.
    EXPECT_EQ(script,
              (std::vector<std::string>{"foldersTree = gFld(\"Top\",\"\")",
                                        "      insDoc(foldersTree,gLnk(2,\"Run\",\"\"))",
                                        "      insDoc(foldersTree,gLnk(2,\"Hidden\",\"\"))",
                                        "      insDoc(foldersTree,gLnk(1,\"Doc\",\"data:text/html,x\"))",
                                        "      aux1 = insFld(foldersTree, gFld(\"Sub\",\"\"))",
                                        "         insDoc(aux1,gLnk(0,\"Fine\",\"pages/a.htm\"))"}));

    // With this set, the page follows the script's rules for addresses. Without it, the link file
    // above kept them all as entered.
    writer.Publishing = true;
    writer.Write(&tree, nullptr);
    const std::string page = writer.HTMLLines.Text();
    EXPECT_EQ(page.find("script:"), page.find("http://javascript:alert(2)") + 11) << page; // in an http address only
    EXPECT_NE(page.find("<dt>Run<p></p>"), std::string::npos) << page;
    // Sub comes after Hidden, so the search above cannot notice its address; the heading without
    // an anchor is checked here instead.
    EXPECT_NE(page.find("<h2>Sub</h2>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"data:text/html,x\" target=\"_blank\">Doc</a>"), std::string::npos) << page;
    // Still three after a second write: the count starts again each time.
    EXPECT_EQ(writer.ScriptAddressesLeftOut, 3u);

    // Published into a file, the page and the script come from two walks at once: the same bytes, lines and
    // count as one walk gives (the root's line names the file).
    auto belowRoot = [](const std::string &Script)
    {
        // Cuts off the first line and keeps the rest from its line break on, since the root's
        // address is empty in one script and the file name in the other.
        return Script.substr(Script.find("\r\n"));
    };
    // Copied before the next write replaces the writer's lines.
    const std::string lines = writer.ScriptLines.Text();
    TTempDir dir;
    writer.FileName = dir / "home.html";
    writer.Write(&tree, nullptr);
    EXPECT_EQ(ReadFileBytes(writer.FileName), page);
    EXPECT_EQ(belowRoot(writer.ScriptLines.Text()), belowRoot(lines));
    EXPECT_EQ(writer.ScriptAddressesLeftOut, 3u);
}
