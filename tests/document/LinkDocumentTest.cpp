// Tests of the shared file sequences: relative paths, line ends, images after a load, re-basing.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "dirscan/uZQDirScanDreamTreeView.h"
#include "document/uJSDeployer.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{
// One row of the path table. All fields are string literals, so the rows need no lifetime care.
// Only File, Base and Expected take part in the comparison.
struct TRelativeCase
{
    const char *Name;
    const char *File;
    const char *Base;
    const char *Expected;
};

// The expected value drops the directories that both paths share, then climbs one ".." for each
// directory left in the base. For /home/u/x.htm against /home/u/sites/deploy/ the shared part is
// /home/u, "sites" and "deploy" remain, and the result is ../../x.htm. Directory names compare
// with case, dot segments are resolved before comparing, and a file that is already relative comes
// back unchanged.
const TRelativeCase RelativeCases[] = {
    {"ScannedFileBesideDeployment", "/Sites/a/b.htm", "/Deploy/", "../Sites/a/b.htm"},
    {"InsideBase", "/Deploy/pages/a.htm", "/Deploy/", "pages/a.htm"},
    {"SameDirectory", "/Deploy/a.htm", "/Deploy/", "a.htm"},
    {"DeeperBase", "/home/u/x.htm", "/home/u/sites/deploy/", "../../x.htm"},
    {"RootBase", "/x/y.htm", "/", "x/y.htm"},
    {"CaseMatters", "/deploy/a.htm", "/Deploy/", "../deploy/a.htm"},
    {"DotSegments", "/Deploy/sub/../a.htm", "/Deploy/./", "a.htm"},
    {"RelativeFileUnchanged", "pages/a.htm", "/Deploy/", "pages/a.htm"},
};

// Holds no state. It exists so that TEST_P can run once for each row.
class RelativePathTest : public testing::TestWithParam<TRelativeCase>
{
};

// No directory or file from the rows is created here, so the answers have to follow from the text
// of the paths alone.
TEST_P(RelativePathTest, Climbs)
{
    EXPECT_EQ(RelativePath(GetParam().File, GetParam().Base), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelativePathTest, testing::ValuesIn(RelativeCases), TRowName());

// A node with children has to end up as a folder whatever images it had. A childless node may be
// an empty folder or a link, and its structure cannot tell which, so its existing images decide.
TEST(SetImagesFromStructureTest, ParentsBecomeFoldersAndChildlessNodesKeepTheirImages)
{
    TLinkTree tree;
    TLinkTreeNode *root = tree.AddChild(nullptr, "Root");
    root->SetImages(false); // a link that was given children
    // Gets no SetImages call, so it still has the images a new node starts with, and those must be
    // the folder ones for the check below to hold.
    TLinkTreeNode *empty = tree.AddChild(root, "Empty folder");
    TLinkTreeNode *link = tree.AddChild(root, "Link");
    // Without this call the node would look just like the empty folder beside it.
    link->SetImages(false);
    SetImagesFromStructure(tree);
    // Folders use two different images, closed when idle and open when selected, while a link uses
    // one image for both states.
    EXPECT_EQ(root->ImageIndex(), ImgClosedFolder);
    EXPECT_EQ(root->SelectedIndex(), ImgOpenFolder);
    EXPECT_EQ(empty->ImageIndex(), ImgClosedFolder);
    EXPECT_EQ(link->ImageIndex(), ImgLink);
    EXPECT_EQ(link->SelectedIndex(), ImgLink);
}

// An empty folder and a link both have no children after a load, so the reader has to set their
// images from the markup. The second half checks that a failed open leaves the loaded tree alone.
TEST(LoadTreeTest, EmptyFolderComesBackAsFolderAndMissingFileChangesNothing)
{
    const TTempDir dir{"stravio-load"};
    const fs::path file = dir / "links.html";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadTree opens it.
    std::ofstream(file) << "<html><body><h1>Root</h1><dl><dt><h2>Empty</h2><dl></dl>"
                           "<dt><a href=\"x.htm\">Link</a></dl></body></html>\r\n";
    TLinkTree tree;
    THTMLDCMSTreeViewPArser reader;
    LoadTree(reader, tree, file.string(), nullptr);
    // An assertion that stops the test, because the lines below dereference the root.
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(tree.Root()->Caption(), "Root");
    EXPECT_EQ(tree.Root()->ImageIndex(), ImgClosedFolder);
    ASSERT_EQ(tree.Root()->Count(), 2u);
    EXPECT_EQ(tree.Root()->Item(0)->Caption(), "Empty");
    EXPECT_EQ(tree.Root()->Item(0)->ImageIndex(), ImgClosedFolder);
    EXPECT_EQ(tree.Root()->Item(1)->ImageIndex(), ImgLink);
    // Three nodes at this point: Root, Empty and Link. The failing load has to raise its error
    // before it touches any of them.
    std::size_t before = tree.Count();
    EXPECT_THROW(LoadTree(reader, tree, file.string() + ".missing", nullptr), EFOpenError);
    EXPECT_EQ(tree.Count(), before);
}

// A file content that LoadTree has to refuse. Bytes is a std::string and not a C string because
// one row contains zero bytes.
struct TRefusedCase
{
    const char *Name;
    std::string Bytes;
};

// The binary row passes its length, 16, since construction from a plain literal would stop at the
// first zero byte. Its literal is split after \x7f because the E that follows is a hexadecimal
// digit and would be taken into the escape. The other rows come closer and closer to a real link:
// markup without an address, then addresses whose text is missing, blank or only a picture.
const TRefusedCase RefusedCases[] = {
    {"Text", "Shopping list\nmilk & eggs\n<not a tag\n"},
    {"Binary",
     std::string("\x7f"
                 "ELF\x02\x01\x01\0\0\0<a\xff\xfe\x00\x01",
                 16)},
    {"Empty", ""},
    {"PageWithoutLinks",
     "<html><head><title>T</title></head><body><h1>Head</h1><p>text <a name=x>here</a></body></html>"},
    {"AnchorsWithoutText", "<a href=x></a><a href=y> &nbsp; </a><a href=z><img src=i.png></a>"},
    // Long enough to be looked at in pieces, each of them blank.
    {"AnchorOfManyBlankReferences",
     "<a href=x>" +
         []
         {
             // Each round adds 12 bytes that decode to nothing but blanks, so the anchor text
             // reaches 36,000 bytes without one visible character.
             std::string blanks;
             for (int i = 0; i < 3000; ++i)
                 blanks += "&nbsp; &#32;";
             return blanks;
         }()
         + "</a>"},
};

// Stateless. Each row builds its own directory, tree and reader inside the test body.
class RefusedLoadTest : public testing::TestWithParam<TRefusedCase>
{
};

// Opening or reading a file that the reader finds nothing in would empty the tree: it is refused, and the
// tree is as it was, selection and pending cut included.
TEST_P(RefusedLoadTest, LeavesTheTreeAsItWas)
{
    const TTempDir dir{"stravio-refused"};
    const fs::path file = dir / "refused.txt";
    // Binary mode writes the row's bytes exactly as they stand.
    std::ofstream(file, std::ios::binary) << GetParam().Bytes;
    TLinkTree tree;
    TLinkTreeNode *root = NewRootFolder(tree);
    TLinkTreeNode *link = tree.AddChild(root, "Kept");
    // Selecting and cutting the link gives the tree state beyond its nodes. A load that cleared
    // the tree and then put back equal nodes would lose it.
    tree.SetSelected(link);
    tree.CutNode(link);
    THTMLDCMSTreeViewPArser reader;
    // Covers both ways to call LoadTree, with no target node and with an existing folder as
    // target. The cast gives both list elements the same type, which the braced list needs for its
    // deduction. The second round runs on the tree the first one left, so damage from either
    // shows.
    for (TLinkTreeNode *node : {static_cast<TLinkTreeNode *>(nullptr), root})
    {
        // A try block is used because the message is checked as well as the type. Reaching
        // ADD_FAILURE means that the load was accepted.
        try
        {
            LoadTree(reader, tree, file.string(), node);
            ADD_FAILURE() << "no error";
        }
        catch (const ENoLinksError &error)
        {
            EXPECT_EQ(std::string(error.what()), file.string() + " holds no links or folders");
        }
        // Stops the test on a wrong count, since root and link might then no longer point to live
        // nodes. The checks after it compare pointers, so the very same nodes must have survived,
        // not copies of them.
        ASSERT_EQ(tree.Count(), 2u);
        EXPECT_EQ(tree.Root(), root);
        EXPECT_EQ(tree.Selected(), link);
        EXPECT_EQ(tree.PendingNode(), link);
    }
}

INSTANTIATE_TEST_SUITE_P(LoadTree, RefusedLoadTest, testing::ValuesIn(RefusedCases), TRowName());

// The same long anchor with one letter at its very end is a link: the last piece decides.
TEST(LoadTreeTest, ALongAnchorWithOneLetterAtItsEndIsALink)
{
    const TTempDir dir{"stravio-load"};
    const std::string file = dir / "late.html";
    // The same 36,000 blank bytes as in the refused row, this time followed by &#65;, which
    // decodes to A. A reader that judged the anchor by its earlier pieces would drop it.
    std::string text = "<a href=x>";
    for (int i = 0; i < 3000; ++i)
        text += "&nbsp; &#32;";
    std::ofstream(file) << text + "&#65;</a>";
    TLinkTree tree;
    THTMLDCMSTreeViewPArser reader;
    LoadTree(reader, tree, file, nullptr);
    ASSERT_EQ(tree.Count(), 1u);
    // Only the end of the caption is checked, so the test does not fix how the blanks before the
    // letter are kept.
    EXPECT_TRUE(tree.Top(0)->Caption().str().ends_with("A"));
}

// Save needs no tree script, so it makes none; Publish, which deploys one, does, with the same writer.
TEST(SaveTreeTest, SaveMakesNoScriptAndPublishDoes)
{
    const TTempDir temp{"stravio-save"};
    const fs::path dir = temp.Path();
    // The site directory exists before the publish here.
    fs::create_directories(dir / "site");
    TLinkTree tree;
    TLinkTreeNode *root = NewRootFolder(tree);
    auto record = std::make_shared<TZQURLLink>();
    record->URL = "a.htm";
    record->Title = "A";
    // SetImages(false) marks the node as a link. Without it the childless node would count as an
    // empty folder.
    tree.AddChild(root, "A", record)->SetImages(false);
    // One writer serves all three calls below, so anything it keeps from one call to the next
    // would show up in the checks.
    THtmlContainerFromDCTreeView writer;

    SaveTree(writer, tree, (dir / "saved.html").string(), nullptr);
    EXPECT_TRUE(writer.ScriptLines.Empty());
    TJSDeployer deployer;
    // The directory "none" is never created, so the publish has to succeed without it.
    PublishSite(tree, writer, deployer, (dir / "none").string(), (dir / "site").string());
    EXPECT_EQ(writer.ScriptLines.Count(), 3u);
    // The deployed script must be byte for byte what the writer still holds in ScriptLines.
    EXPECT_EQ(ReadFileBytes((dir / "site/tree.js").string()), writer.ScriptLines.Text());
    // The page itself does not depend on whether a script was made: a saved file and a published
    // home page are identical.
    EXPECT_EQ(ReadFileBytes((dir / "site/home.html").string()), ReadFileBytes((dir / "saved.html").string()));
    // The writer now holds three script lines from the publish. Saving again has to empty them and
    // not just refrain from adding more.
    SaveTree(writer, tree, (dir / "saved.html").string(), nullptr);
    EXPECT_TRUE(writer.ScriptLines.Empty());
}

// A link file large enough to be parsed on a thread of its own and put into the tree in several batches, with
// what a streamed write could get wrong at their seams: nested and empty folders, folder notes that come after
// the folder's links, heading addresses, kinds the writer adjusts, script addresses and non-ASCII text.
std::string LargeLinkFile()
{
    std::string text = "<html><body><h1>Top</h1><dl>\r\n";
    // 600 folders of 50 links make 30,000 links. Every folder number appears in its captions and
    // addresses, so a lost, doubled or misplaced piece changes the output.
    for (int folder = 0; folder < 600; ++folder)
    {
        const std::string n = std::to_string(folder);
        text +=
            "<dt><h3><a href=\"http://f" + n + ".example/\">Folder " + n + "</a></h3><dd>About " + n + "\r\n<dl>\r\n";
        for (int link = 0; link < 50; ++link)
        {
            const std::string m = n + "-" + std::to_string(link);
            // The order of the tests matters. Link 0 is divisible by both 7 and 11 and becomes a
            // web link. That leaves 11, 22, 33 and 44 as script links, four in each folder, a
            // number the test below relies on. The remaining links carry a target, an accented
            // letter and a note with an escaped ampersand.
            text += link % 7 == 0    ? "<dt><a href=\"www.example.org/" + m + "\">Web " + m + "</a>\r\n"
                    : link % 11 == 0 ? "<dt><a href=\"javascript:go(" + m + ")\">Go " + m + "</a>\r\n"
                                     : "<dt><a href=\"http://x.example/" + m + "\" target=\"_blank\">Caf\u00e9 " + m
                                           + "</a><dd>Notes &amp; " + m + "\r\n";
        }
        // True for folders 0, 3, 6 and so on, which puts 200 empty folders with a note of their
        // own behind the last link of their parent.
        if (folder % 3 == 0)
            text += "<dt><h4>Empty " + n + "</h4><dl></dl><p>Nothing yet\r\n";
        // This note follows the closing tag of the folder's list, so it is read only after all of
        // the folder's links have been.
        text += "</dl><p>After " + n + "\r\n";
    }
    return text + "</dl></body></html>\r\n";
}

// Every record's kind, in the tree's order.
std::string Kinds(TLinkTree &Tree)
{
    // One digit for each record, so two trees can be compared as strings and a difference shows
    // where it lies.
    std::string kinds;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            // Nodes without a record add nothing, so the string can be shorter than the number of
            // nodes.
            if (Node->Record())
                kinds += static_cast<char>('0' + Node->Record()->Kind);
        });
    return kinds;
}

// Writing the tree while it is read gives the bytes, script, counts and kinds that reading and then writing
// give, for Save and for Publish.
TEST(LoadAndWriteTreeTest, WritesWhatLoadingThenWritingWrites)
{
    const TTempDir temp{"stravio-stream"};
    const fs::path dir = temp.Path();
    const std::string file = (dir / "large.html").string();
    const std::string text = LargeLinkFile();
    // Guards the input, not the code under test. If the generated text ever shrank to 1,048,576
    // bytes or less, the comparison could pass without going through the batches it is meant for.
    ASSERT_GT(text.size(), std::size_t{1} << 20);
    std::ofstream(file, std::ios::binary) << text;
    for (bool publish : {false, true})
    {
        SCOPED_TRACE(publish ? "publish" : "save");

        // What one run leaves behind, copied out of the files, so that the next run may overwrite
        // them. Script stays empty for a save.
        struct TResult
        {
            std::string Page, Script, Kinds;
            std::size_t LeftOut;
            std::size_t Nodes;
        };

        // Runs one of the four combinations of save or publish, streamed or in two steps. Tree,
        // reader, writer and deployer are new each time, so no state passes between runs. The
        // output paths are the same for both variants, which is why the files are read back before
        // the lambda returns.
        auto run = [&](bool Streamed)
        {
            TLinkTree tree;
            THTMLDCMSTreeViewPArser reader;
            THtmlContainerFromDCTreeView writer;
            TJSDeployer deployer;
            const fs::path site = dir / "site";
            if (publish && Streamed)
                PublishLinkFile(reader, tree, file, writer, deployer, (dir / "none").string(), site.string());
            else if (publish)
            {
                LoadTree(reader, tree, file, nullptr);
                PublishSite(tree, writer, deployer, (dir / "none").string(), site.string());
            }
            else if (Streamed)
                LoadAndSaveTree(reader, tree, file, writer, (dir / "saved.html").string());
            else
            {
                LoadTree(reader, tree, file, nullptr);
                SaveTree(writer, tree, (dir / "saved.html").string(), nullptr);
            }
            const fs::path page = publish ? site / "home.html" : dir / "saved.html";
            return TResult{ReadFileBytes(page.string()),
                           publish ? ReadFileBytes((site / "tree.js").string()) : std::string(),
                           Kinds(tree),
                           writer.ScriptAddressesLeftOut,
                           tree.Count()};
        };
        const TResult loaded = run(false);
        const TResult streamed = run(true);
        EXPECT_EQ(streamed.Nodes, loaded.Nodes);
        EXPECT_GT(loaded.Nodes, 30000u);
        // Compared with EXPECT_TRUE, so a mismatch does not print two texts of over a megabyte
        // each.
        EXPECT_TRUE(streamed.Page == loaded.Page);
        EXPECT_TRUE(streamed.Script == loaded.Script);
        EXPECT_EQ(streamed.Kinds, loaded.Kinds);
        EXPECT_EQ(streamed.LeftOut, loaded.LeftOut);
        // Four script links in each of 600 folders make 2,400 addresses. The fixed number also
        // catches both variants leaving out the same wrong ones.
        EXPECT_EQ(loaded.LeftOut, 600u * 4);
        // Shows that at least one record has kind 1, so the comparison of kinds above was not made
        // between two empty strings.
        EXPECT_NE(loaded.Kinds.find('1'), std::string::npos);
    }
}

// A publish of a file that holds no links makes no deployment directory.
TEST(LoadAndWriteTreeTest, PublishOfAFileWithoutLinksMakesNoDirectory)
{
    const TTempDir temp{"stravio-stream"};
    const std::string file = temp / "none.html";
    std::ofstream(file) << "<html><body><p>No links here</p></body></html>\r\n";
    TLinkTree tree;
    THTMLDCMSTreeViewPArser reader;
    THtmlContainerFromDCTreeView writer;
    TJSDeployer deployer;
    // The error has to come before the deployment directory is made, even though the page is
    // written while the file is still being read.
    EXPECT_THROW(PublishLinkFile(reader, tree, file, writer, deployer, "", temp / "site"), ENoLinksError);
    EXPECT_FALSE(fs::exists(temp / "site"));
}

// The address part before the name is worked out once per directory: every file still gets exactly the
// address that RelativePath gives it, whatever dot segments the scanned path and the deployment directory hold
// and however the deployment directory changes between scans.
TEST(ScanDirectoryTest, EveryFileGetsItsOwnRelativeAddress)
{
    const TTempDir temp{"stravio-docscan2"};
    const fs::path dir = temp.Path();
    // Deploy/inner must exist as well as the scanned folders, because the file system walks
    // through these directories when it resolves the ".." parts used below.
    for (const char *sub : {"Sites/a", "Sites/a/deeper", "Sites/b", "Deploy/inner"})
        fs::create_directories(dir / sub);
    for (const char *file : {"Sites/top.htm",
                             "Sites/a/1.htm",
                             "Sites/a/2.htm",
                             "Sites/a/deeper/3.htm",
                             "Sites/b/4.htm",
                             "Sites/b/5.html",
                             "Deploy/inner/6.htm"})
        std::ofstream(dir / file) << "x";
    // The handler captures this variable by reference and returns its current value, so assigning
    // to it redirects the next scan without binding again.
    std::string deploy;
    TLinkTree tree;
    TZQDirScanDreamTreeView scanner;
    ConfigureScanner(scanner, tree);
    BindScanHandlers(scanner, [&] { return deploy; });
    // The second entry names the same place as the first by a detour, the third lies inside the
    // scanned tree, and the last is the root, where nothing is left to climb.
    const std::string bases[] = {
        (dir / "Deploy").string(), (dir / "Deploy/./inner/..").string(), (dir / "Sites/a").string(), "/"};
    for (const std::string &base : bases)
    {
        deploy = base;
        // Clearing removes the root as well, so each round adds a new one before scanning.
        tree.Clear();
        TLinkTreeNode *root = tree.AddChild(nullptr, "Root");
        ScanDirectory(scanner, root, (dir / "Deploy/../Sites").string());
        std::size_t files = 0;
        tree.ForEach(
            [&](TLinkTreeNode *Node)
            {
                if (!Node->Record())
                    return;
                ++files;
                // The expected address is worked out afresh from the record's own full path, so an
                // address part kept from another directory or from an earlier base would differ.
                EXPECT_EQ(Node->Record()->URL, RelativePath(Node->Record()->FullPath.str(), base + "/")) << base;
            });
        // Six files lie below Sites. The seventh, in Deploy/inner, is outside the scanned
        // directory. Without this count an empty scan would pass, as the lambda would check
        // nothing.
        EXPECT_EQ(files, 6u) << base;
    }
}

// Gives each test an old directory A with one real file, an empty directory B to move to, and a
// tree whose root carries an empty record.
class RebaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(FDir / "A");
        fs::create_directories(FDir / "B");
        std::ofstream(FDir / "A" / "x.htm") << "x";
        Root = Tree.AddChild(nullptr, "Root", std::make_shared<TZQURLLink>());
    }

    // Adds a link below the root and returns the record the tree shares, so a test can read the
    // address again after the tree has been re-based.
    TZQURLLinkPtr Add(const std::string &URL, std::uint8_t Kind, const std::string &FullPath = {})
    {
        auto record = std::make_shared<TZQURLLink>();
        record->URL = URL;
        record->Kind = Kind;
        record->FullPath = FullPath;
        Tree.AddChild(Root, URL, record);
        return record;
    }

    // Must stay above FDir, whose initializer reads it. Members are destroyed in reverse order, so
    // the directory also outlives the tree.
    TTempDir FTemp{"stravio-rebase"};
    fs::path FDir = FTemp.Path();
    TLinkTree Tree;
    TLinkTreeNode *Root;
};

TEST_F(RebaseTest, LocalLinksFollowTheNewDirectory)
{
    auto plain = Add("x.htm", lkLocalFile);
    // The address is deliberately misleading: when a full path is present, the new address comes
    // from it and not from the old address.
    auto withFullPath = Add("whatever.htm", lkLocalFile, (FDir / "A" / "x.htm").string());
    auto web = Add("http://example.org/", lkSameWindow);
    // Has the kind of a local file but a web address. The address decides, so it must stay as it
    // is.
    auto webKindZero = Add("https://example.org/", lkLocalFile);
    auto missing = Add("gone.htm", lkLocalFile);
    // The new base comes first, the old directory second. x.htm is looked up in A, and seen from B
    // that is ../A/x.htm. A file that does not exist is still re-based but adds one to the
    // returned count.
    std::size_t notFound = RebaseLocalLinks(Tree, (FDir / "B").string() + "/", (FDir / "A").string());
    EXPECT_EQ(plain->URL, "../A/x.htm");
    EXPECT_EQ(withFullPath->URL, "../A/x.htm");
    EXPECT_EQ(web->URL, "http://example.org/");
    EXPECT_EQ(webKindZero->URL, "https://example.org/");
    EXPECT_EQ(missing->URL, "../A/gone.htm");
    EXPECT_EQ(notFound, 1u);
    // The root folder's record has no address and keeps it that way.
    EXPECT_EQ(Root->Record()->URL, "");
}

TEST_F(RebaseTest, MissingOldDirectoryChangesNothing)
{
    auto plain = Add("x.htm", lkLocalFile);
    // The old directory is checked before the first record changes, so a failure cannot leave the
    // tree half re-based.
    EXPECT_THROW(RebaseLocalLinks(Tree, (FDir / "B").string() + "/", (FDir / "none").string()), fs::filesystem_error);
    EXPECT_EQ(plain->URL, "x.htm");
}

TEST(ScanTargetTest, RefusesLeavesAndFullFolders)
{
    // Three nodes cover every answer: a leaf with link images, a folder with children and a folder
    // without. The link and the empty folder are both childless and differ only in their images.
    TLinkTree tree;
    TLinkTreeNode *root = tree.AddChild(nullptr, "Root");
    TLinkTreeNode *link = tree.AddChild(root, "Link");
    link->SetImages(false);
    TLinkTreeNode *empty = tree.AddChild(root, "Empty");
    EXPECT_EQ(CheckScanTarget(link), TScanRefusal::Leaf);
    EXPECT_EQ(CheckScanTarget(root), TScanRefusal::NotEmpty);
    // Null is a permitted argument with an answer of its own.
    EXPECT_EQ(CheckScanTarget(nullptr), TScanRefusal::NoNode);
    EXPECT_EQ(CheckScanTarget(empty), TScanRefusal::None);
}

TEST(ScanDirectoryTest, FilesGetRecordsRelativeToDeployment)
{
    const TTempDir temp{"stravio-docscan"};
    const fs::path dir = temp.Path();
    fs::create_directories(dir / "Sites" / "a");
    fs::create_directories(dir / "Sites" / "empty");
    fs::create_directories(dir / "Deploy");
    std::ofstream(dir / "Sites" / "a" / "b.htm") << "b";
    std::ofstream(dir / "Sites" / "skip.txt") << "t";
    TLinkTree tree;
    TLinkTreeNode *root = tree.AddChild(nullptr, "Root");
    TZQDirScanDreamTreeView scanner;
    ConfigureScanner(scanner, tree);
    // The extension dialog's list, as every scan from the editor gets it.
    scanner.SetAcceptedFiles({".HTM", ".HTML"});
    BindScanHandlers(scanner, [&] { return (dir / "Deploy").string(); });
    ScanDirectory(scanner, root, (dir / "Sites").string());
    // One child only: "skip.txt" has no accepted extension, and the folder "empty" holds no
    // accepted file, so neither gets a node.
    ASSERT_EQ(root->Count(), 1u);
    TLinkTreeNode *a = root->Item(0);
    EXPECT_EQ(a->Caption(), "a");
    EXPECT_EQ(a->ImageIndex(), ImgClosedFolder);
    // A folder made by the scan carries no record. That is how other code, such as the file count
    // in the test above, tells files from folders.
    EXPECT_EQ(a->Record(), nullptr);
    ASSERT_EQ(a->Count(), 1u);
    TLinkTreeNode *b = a->Item(0);
    ASSERT_NE(b->Record(), nullptr);
    EXPECT_EQ(b->ImageIndex(), ImgLink);
    // From Deploy the path climbs one level and descends into Sites, while FullPath keeps the
    // absolute path, which a later re-basing can start from.
    EXPECT_EQ(b->Record()->URL, "../Sites/a/b.htm");
    EXPECT_EQ(b->Record()->Title, "b.htm");
    EXPECT_EQ(b->Record()->FullPath, (dir / "Sites" / "a" / "b.htm").string());
    EXPECT_EQ(b->Record()->Kind, lkLocalFile);
}
} // namespace
