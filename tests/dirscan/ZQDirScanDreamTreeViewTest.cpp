// Tests of the scan into the link tree on real temporary directory trees: the resulting shape, empty
// directories, has-children marks, depth limits relative to the folder scanned into, and the node state the
// event handlers see.
#include <filesystem>

#include <gtest/gtest.h>

#include "dirscan/uZQDirScanDreamTreeView.h"
#include "tests/dirscan/ScanFixture.h"
#include "tests/support/LinkTreeText.h"

namespace fs = std::filesystem;

namespace
{
// Node's subtree as indented captions, siblings sorted since the file system decides their order; a "+"
// follows a caption whose has-children mark is set without children under it.
std::string Dump(const TLinkTreeNode *Node)
{
    return IndentedSubtree(
        *Node,
        [](const TLinkTreeNode &Child)
        { return Child.Caption() + (Child.Count() == 0 && Child.HasChildren() ? " +" : ""); },
        true);
}

// The scanner as the main frame sets it up, with handlers that do what the main frame's do: folder images
// for directories, link images and a record for files, no has-children mark on links.
class DreamTreeViewTest : public TScanFixture
{
protected:
    // The found events stay unset, so no handler here turns an entry down. The added handlers read
    // CurrentNode() without a null check and therefore need a tree; a test that scans without one
    // must replace them first.
    void SetUp() override
    {
        TScanFixture::SetUp();
        Folder = Tree.AddChild(nullptr, "Folder");
        Scanner.SetTreeView(&Tree);
        Scanner.SetRecursiveScan(true);
        // Extensions go in without a dot. The tests create files ending in lower-case ".htm" and
        // expect them in the tree, so the match ignores case.
        Scanner.SetAcceptedFiles({"HTM", "HTML"});
        Scanner.OnDirAdded = [this](TZQDirScan *, const std::string &Dir)
        {
            // Logging the caption of the current node proves that the node already exists, and is
            // the current one, when the event is raised.
            Log.push_back("dir added " + Short(Dir) + " as " + Scanner.CurrentNode()->Caption());
            Scanner.CurrentNode()->SetImages(true);
        };
        Scanner.OnFileAdded = [this](TZQDirScan *, const std::string &File)
        {
            TLinkTreeNode *node = Scanner.CurrentNode();
            Log.push_back("file added " + Short(File) + " as " + node->Caption());
            node->SetImages(false);
            auto record = std::make_shared<TZQURLLink>();
            record->FullPath = File;
            record->Title = node->Caption();
            node->SetRecord(record);
        };
        Scanner.OnDirEnd = [this](TZQDirScan *, const std::string &Dir, int)
        {
            TLinkTreeNode *node = Scanner.CurrentNode();
            // By now the current node is the one above the directory that ended: after "sub" it is
            // Folder. After the scanned directory itself it is null, logged as "none", hence the
            // checks for null here and below.
            Log.push_back("dir end " + Short(Dir) + " back at " + (node ? node->Caption().str() : "none"));
            if (node && !IsFolder(node))
                node->SetHasChildren(false);
        };
    }

    // Members are destroyed in reverse order, so the scanner, which holds a pointer to the tree,
    // goes before it. Folder belongs to the tree and is valid only while its node is in there.
    TLinkTree Tree;
    TLinkTreeNode *Folder = nullptr;
    TZQDirScanDreamTreeView Scanner;
};

TEST_F(DreamTreeViewTest, FilesAndDirectoriesWithAcceptedFilesBecomeNodes)
{
    Make({"a.htm", "notes.txt", "sub/b.htm", "empty/"});
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "a.htm\n"
              "sub\n"
              "  b.htm\n");
    // The empty directory got a node during the walk, which went again when the walk left it.
    EXPECT_NE(IndexOf("dir added <root>/empty/ as empty"), -1);
    // The end event comes for a pruned directory too, and the current node is back at Folder as
    // for any other.
    EXPECT_NE(IndexOf("dir end <root>/empty/ back at Folder"), -1);
    EXPECT_NE(IndexOf("dir end <root>/sub/ back at Folder"), -1);
    EXPECT_NE(IndexOf("file added <root>/sub/b.htm as b.htm"), -1);
    EXPECT_EQ(Log.back(), "dir end <root>/ back at none");
    // Nothing was added beside Folder; all new nodes went under it.
    EXPECT_EQ(Tree.TopCount(), 1u);

    // The file system decides whether "a.htm" or "sub" comes first, so look at both places.
    TLinkTreeNode *sub = Folder->Item(0)->Caption() == "sub" ? Folder->Item(0) : Folder->Item(1);
    EXPECT_TRUE(IsFolder(sub));
    EXPECT_EQ(sub->Item(0)->Record()->FullPath, Root + "sub/b.htm");
    EXPECT_FALSE(IsFolder(sub->Item(0)));
}

TEST_F(DreamTreeViewTest, ChildrenComeInTheFileSystemsOrder)
{
    std::vector<std::string> names;
    // Numbers 0, 3, 6 and 9 become directories, each with an accepted file so that it is not
    // pruned; the other eight become plain files. Mixing them shows that neither kind is grouped
    // first.
    for (int i = 0; i < 12; ++i)
        names.push_back(i % 3 == 0 ? "d" + std::to_string(i) + "/x.htm" : "f" + std::to_string(i) + ".htm");
    Make(names);
    std::vector<std::string> listed;
    // Listed after the last file is made and before the scan, so both read the same unchanged
    // directory.
    for (const auto &entry : fs::directory_iterator(Root))
        listed.push_back(entry.path().filename().string());
    Scanner.ScanIntoNode(Folder, Root);
    std::vector<std::string> captions;
    for (std::size_t i = 0; i < Folder->Count(); ++i)
        captions.push_back(Folder->Item(i)->Caption().str());
    EXPECT_EQ(captions, listed);
}

TEST_F(DreamTreeViewTest, FolderWithoutAcceptedFilesStaysEmpty)
{
    Make({"notes.txt", "empty/", "deep/er/"});
    // A stale mark and an old child, which the first scan has to replace although it finds nothing
    // to put in their place.
    Folder->SetHasChildren(true);
    Tree.AddChild(Folder, "old link");
    for (bool recursive : {true, false})
    {
        Scanner.SetRecursiveScan(recursive);
        Scanner.ScanIntoNode(Folder, Root);
        EXPECT_EQ(Folder->Count(), 0u);
        // Pruning stops at the node scanned into: Folder is left without children but stays in the
        // tree.
        EXPECT_EQ(Tree.Root(), Folder);
        EXPECT_EQ(Scanner.CurrentNode(), nullptr);
    }
}

TEST_F(DreamTreeViewTest, EmptyDirsKeepsDirectoriesWithTheirContentMarks)
{
    Make({"a.htm", "empty/", "text/c.txt", "nested/inner/", "sub/b.htm"});
    Scanner.SetEmptyDirs(true);
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "a.htm\n"
              "empty\n"
              "nested\n"
              "  inner\n"
              "sub\n"
              "  b.htm\n"
              "text\n");
    for (std::size_t i = 0; i < Folder->Count(); ++i)
    {
        const TLinkTreeNode *node = Folder->Item(i);
        // The mark follows what the scan accepts, not what is on disk: "text" holds only a file of
        // another type and stays unmarked, while "nested" is marked for its subdirectory alone.
        bool marked = node->Caption() == "nested" || node->Caption() == "sub";
        EXPECT_EQ(node->HasChildren(), marked) << node->Caption();
    }
}

TEST_F(DreamTreeViewTest, DirectoriesAtTheDepthLimitGoUnlessEmptyDirsKeepsThem)
{
    Make({"a/b/c.htm", "a/top.htm"});
    // With a limit of 3 the walk lists Root and "a". "a/b" is at the limit: it is found but not
    // entered, so c.htm is never seen and "b" goes as an empty directory.
    Scanner.SetLevels(3);
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "a\n"
              "  top.htm\n");
    // Kept, a directory at the limit shows by its mark that it holds something the walk did not list.
    Scanner.SetEmptyDirs(true);
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "a\n"
              "  b +\n"
              "  top.htm\n");
    // Not walking recursively, every subdirectory is at the limit.
    Scanner.SetRecursiveScan(false);
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder), "a +\n");
}

TEST_F(DreamTreeViewTest, DepthLimitCountsFromTheFolderScannedInto)
{
    Make({"f.htm", "d1/f.htm", "d1/d2/f.htm", "d1/d2/d3/f.htm", "d1/d2/d3/d4/f.htm"});
    // A limit of 4 lists Root, d1 and d2; d3 is at the limit and is pruned.
    Scanner.SetLevels(4);
    const std::string expected = "d1\n"
                                 "  d2\n"
                                 "    f.htm\n"
                                 "  f.htm\n"
                                 "f.htm\n";
    // Levels 1, 3 and one deeper than the levels a scan can reach from the top.
    TLinkTreeNode *parent = Folder;
    // Builds one chain of nested nodes, L1 to L20, and scans into three of them. If the depth were
    // counted from the top of the tree, the node at level 20 would get nothing.
    for (int level = 1; level <= 20; ++level)
    {
        TLinkTreeNode *node = Tree.AddChild(parent, "L" + std::to_string(level));
        if (level == 1 || level == 3 || level == 20)
        {
            Scanner.ScanIntoNode(node, Root);
            EXPECT_EQ(Dump(node), expected) << "level " << level;
            Tree.RemoveChildren(node);
        }
        parent = node;
    }
    // Scanning at a deeper node must not leave a changed limit behind for the next scan.
    EXPECT_EQ(Scanner.Levels(), 4);
}

TEST_F(DreamTreeViewTest, ScanReplacesTheWholeTree)
{
    Make({"a.htm", "sub/b.htm", "empty/"});
    // Unlike ScanIntoNode, this puts the entries at the top level and drops what was there, Folder
    // included, so that pointer must not be used from here on.
    Scanner.Scan(Root);
    EXPECT_FALSE(Tree.Updating());
    ASSERT_EQ(Tree.TopCount(), 2u);
    std::string top;
    for (std::size_t i = 0; i < Tree.TopCount(); ++i)
        top += Tree.Top(i)->Caption() + (Tree.Top(i)->Count() ? "/" + Tree.Top(i)->Item(0)->Caption() : "") + ";";
    EXPECT_TRUE(top == "a.htm;sub/b.htm;" || top == "sub/b.htm;a.htm;") << top;
}

TEST_F(DreamTreeViewTest, IconsComeFromTheHookOrArePlain)
{
    Make({"a.htm", "sub/b.htm"});
    // These handlers set images of their own, which would hide the icons the scanner chose.
    Scanner.OnDirAdded = nullptr;
    Scanner.OnFileAdded = nullptr;
    Scanner.SetFolderIcons(7, 8);
    Scanner.ScanIntoNode(Folder, Root);
    for (std::size_t i = 0; i < Folder->Count(); ++i)
    {
        const TLinkTreeNode *node = Folder->Item(i);
        bool dir = node->Caption() == "sub";
        EXPECT_EQ(node->ImageIndex(), dir ? 7 : ImgLink) << node->Caption();
        EXPECT_EQ(node->SelectedIndex(), dir ? 8 : ImgLink) << node->Caption();
    }
    std::vector<std::string> asked;
    Scanner.SetShellIconHook(
        [&](const std::string &File)
        {
            asked.push_back(Short(File));
            return 42;
        });
    Scanner.ScanIntoNode(Folder, Root);
    // The hook is asked about the two files and not about "sub"; sorting makes the order of the
    // walk irrelevant.
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"<root>/a.htm", "<root>/sub/b.htm"}));
}

TEST_F(DreamTreeViewTest, CurrentInfoDescribesTheEntryJustAdded)
{
    Make({"sub/b.htm"});
    std::vector<std::string> infos;
    Scanner.OnDirAdded = [&](TZQDirScan *, const std::string &)
    {
        infos.push_back(Short(Scanner.CurrentInfo().FullName) + " " + Scanner.CurrentInfo().Name);
    };
    // The copied handler still appends to the same list. The order is certain without sorting,
    // since a directory is added before its only file.
    Scanner.OnFileAdded = Scanner.OnDirAdded;
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(infos, (std::vector<std::string>{"<root>/sub/ sub", "<root>/sub/b.htm b.htm"}));
}

TEST_F(DreamTreeViewTest, WithoutATreeTheWalkStillRaisesItsEvents)
{
    Make({"a.htm", "empty/"});
    Scanner.SetTreeView(nullptr);
    Scanner.OnDirAdded = [this](TZQDirScan *, const std::string &Dir)
    {
        Log.push_back("dir added " + Short(Dir) + (Scanner.CurrentNode() ? " with node" : ""));
    };
    Scanner.OnFileAdded = [this](TZQDirScan *, const std::string &File)
    {
        Log.push_back("file added " + Short(File));
    };
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Sorted(Log),
              (std::vector<std::string>{
                  "dir added <root>/empty/",
                  "dir end <root>/ back at none",
                  "dir end <root>/empty/ back at none",
                  "file added <root>/a.htm",
              }));
    // Folder was passed in but stays untouched, with no tree set to add to.
    EXPECT_EQ(Tree.Count(), 1u);
    Log.clear();
    // A scan of the whole tree does nothing without one, not even raise events, whereas
    // ScanIntoNode above still walked.
    Scanner.Scan(Root);
    EXPECT_TRUE(Log.empty());
}

TEST_F(DreamTreeViewTest, SymbolicLinkCycleDoesNotMultiplyTheTree)
{
    Make({"a.htm", "sub/b.htm"});
    // Both links lead back to Root, one from below and one from within. Following either would
    // list the same entries again under it.
    fs::create_directory_symlink("..", Root + "sub/up");
    fs::create_directory_symlink(".", Root + "here");
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "a.htm\n"
              "sub\n"
              "  b.htm\n");
}

TEST_F(DreamTreeViewTest, PruneCurrentRemovesAChildlessNodeButNotAnOpenDirectory)
{
    Make({"a.htm", "sub/b.htm", "flat/"});
    Scanner.OnFileAdded = [this](TZQDirScan *, const std::string &File)
    {
        if (File == Root + "a.htm")
            Scanner.PruneCurrent();
    };
    // Asked while the walk is about to fill the directory, pruning leaves its node alone.
    Scanner.OnDirAdded = [this](TZQDirScan *, const std::string &)
    {
        Scanner.PruneCurrent();
    };
    // Without this the walk itself would remove "flat", and its absence would say nothing about
    // PruneCurrent.
    Scanner.SetEmptyDirs(true);
    Scanner.ScanIntoNode(Folder, Root);
    EXPECT_EQ(Dump(Folder),
              "flat\n"
              "sub\n"
              "  b.htm\n");
}
} // namespace
