// The main frame with its real tree view and link editor, real files in a temporary directory, a
// recording browser and scripted dialogs.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/uHWTController.h"
#include "common/StringFns.h"
#include "linktree/uLinkFrame.h"
#include "linktree/uZQDCTreeView.h"
#include "linktree/umainFrame.h"
#include "platform/uDialogs.h"
#include "platform/uFakePreviewBrowser.h"
#include "tests/linktree/GuiTestSupport.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{
// Drives the real frame through the calls its menus would make and checks three places where
// results land: the tree (by DumpTree), the recorded Browser->Navigations and Dialogs.Messages.
// Each test starts on a fresh "Folder Tree" root that is selected, so the first AddLink or
// AddFolder goes into it. The members are declared in the order they depend on each other:
// directory, settings, dialogs, browser, frame, model tester. That order also decides how they are
// torn down.
class MainFrameTest : public ::testing::Test
{
public:
    // The initialisers run in the order of the member declarations, not in the order written here.
    // Browser is created first and then handed over in a unique_ptr, so the frame owns it and the
    // test keeps a plain pointer for looking at it.
    MainFrameTest()
        : Settings((Dir / "Deploy").string())
        , Browser(new TFakePreviewBrowser)
        , Frame(Settings, Dialogs, std::unique_ptr<IPreviewBrowser>(Browser))
        , Tester(Frame.LinkTreeView->Model(), QAbstractItemModelTester::FailureReportingMode::Fatal)
    {
        // Settings already holds this path as its deployment directory. It has to exist before a
        // test writes into it or works out addresses relative to it.
        fs::create_directories(Dir / "Deploy");
        Frame.resize(900, 600);
        Frame.show();
        // Comes after the tester is attached, so that building the first tree is already checked
        // for model consistency.
        Frame.NewTree();
    }

    TLinkTree &Tree()
    {
        return Frame.Tree();
    }

    // Uses EXPECT_ because gtest's ASSERT_ macros return void and cannot stand in a function with
    // a result. A caption that is not in the tree is reported by name and the caller gets null.
    TLinkTreeNode *Node(const std::string &Caption)
    {
        TLinkTreeNode *node = FindNode(Tree(), Caption);
        EXPECT_NE(node, nullptr) << Caption;
        return node;
    }

    // A link added through the editor, as New Link does, with its fields typed in.
    TLinkTreeNode *NewLink(const std::string &Title, const std::string &URL)
    {
        // AddLink also selects the new link, which makes the editor show it. The text set below
        // therefore reaches this link's record; with another node selected it would change that
        // one instead.
        TLinkTreeNode *node = Frame.AddLink();
        Frame.LinkFrame->TitleMemo->setPlainText(QString::fromStdString(Title));
        Frame.LinkFrame->URLMemo->setPlainText(QString::fromStdString(URL));
        return node;
    }

    // Binary mode keeps the bytes as given on each platform. The stream is a temporary, so it is
    // flushed and closed at the end of its statement and the file is complete when the caller goes
    // on.
    void Write(const fs::path &File, const std::string &Text)
    {
        fs::create_directories(File.parent_path());
        std::ofstream(File, std::ios::binary) << Text;
    }

    TTempDir Temp{"stravio-mainframe"}; // first, so that it goes after everything that works in it
    // Taken from Temp, so it must stay declared below it.
    fs::path Dir = Temp.Path();
    TJSController Settings;
    TScriptedDialogs Dialogs;
    // Not owned: the frame deletes it. It is declared above Frame because Frame's initialiser
    // reads it.
    TFakePreviewBrowser *Browser;
    TmainFrame Frame;
    // Last, so that it is destroyed while the frame's model still exists. In Fatal mode the first
    // inconsistent model signal or index aborts the run.
    QAbstractItemModelTester Tester;
};

TEST_F(MainFrameTest, NewTreeHasItsRootSelected)
{
    // Something to lose: the dump below has the root alone, so NewTree drops the old nodes and
    // does not add to them.
    NewLink("x", "http://x.org");
    Frame.NewTree();
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n");
    TLinkTreeNode *root = Tree().Root();
    EXPECT_EQ(Tree().Selected(), root);
    EXPECT_EQ(root->SelectedIndex(), ImgOpenFolder);
    ASSERT_NE(root->Record(), nullptr);
    EXPECT_EQ(root->Record()->Title, "Folder Tree");
    // One joined string checks three fields at once: it is empty only if URL, Notes and FullPath
    // are all empty.
    EXPECT_EQ(root->Record()->URL + root->Record()->Notes + root->Record()->FullPath.str(), "");
    EXPECT_EQ(root->Record()->Kind, lkLocalFile);
    EXPECT_TRUE(Frame.IsRootSelected());
}

TEST_F(MainFrameTest, NewLinkAndNewFolderGoIntoTheSelectedFolder)
{
    // The root is selected, so the link goes under it and starts with that folder's caption. The
    // same happens further down, where a link added inside "New Folder" is called "New Folder"
    // too.
    TLinkTreeNode *link = Frame.AddLink();
    EXPECT_EQ(link->Caption(), "Folder Tree");
    EXPECT_EQ(link->ImageIndex(), ImgLink);
    EXPECT_EQ(link->SelectedIndex(), ImgLink);
    EXPECT_EQ(Tree().Selected(), link);
    // The text is taken over from the folder but the record is the link's own, so typing a title
    // for the link does not rename the root.
    EXPECT_NE(link->Record(), Tree().Root()->Record());

    Frame.LinkFrame->TitleMemo->setPlainText("Typed\nTwice");
    // The memo separates lines with a bare line feed; caption and record hold a carriage return
    // and line feed.
    EXPECT_EQ(link->Caption(), "Typed\r\nTwice");
    EXPECT_EQ(link->Record()->Title, "Typed\r\nTwice");

    // A link is selected here, so the folder goes beside it, under the link's parent. The folder
    // then becomes the selection, which is why the next AddLink lands inside it.
    TLinkTreeNode *folder = Frame.AddFolder("New Folder");
    EXPECT_EQ(folder->Parent(), Tree().Root());
    EXPECT_EQ(folder->Record()->Title, "New Folder");
    Frame.AddLink();
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  Typed\r\nTwice\n  New Folder/\n    New Folder\n");
    EXPECT_FALSE(Frame.IsFolderSelected());
    EXPECT_FALSE(Frame.CanScanSelection());
}

TEST_F(MainFrameTest, NewWindowIsWrittenWhenTheSelectionLeavesAWebLink)
{
    TLinkTreeNode *web = NewLink("web", "http://a.org");
    TLinkTreeNode *local = NewLink("local", "a.htm");
    // The rows run in order on shared nodes. The second unticks the link that the first made
    // lkNewWindow, so it must go back to lkSameWindow. The third ticks the box for "a.htm", which
    // has no web address and stays lkLocalFile.
    const std::vector<std::tuple<TLinkTreeNode *, bool, int>> cases = {
        {web, true, lkNewWindow}, {web, false, lkSameWindow}, {local, true, lkLocalFile}};
    for (auto [node, tick, kind] : cases)
    {
        Tree().SetSelected(node);
        Frame.LinkFrame->NewWindowCheckBox->setChecked(tick);
        // Leaving the node is what writes the box into its record, so the kind is read after this.
        Tree().SetSelected(Tree().Root());
        EXPECT_EQ(node->Record()->Kind, kind) << node->Caption() << " ticked " << tick;
    }
}

TEST_F(MainFrameTest, PreviewFollowsNavigateWhileAdding)
{
    TLinkTreeNode *web = NewLink("web", "www.a.org");
    TLinkTreeNode *local = NewLink("local", "pages/a.htm");
    Tree().SetSelected(Tree().Root());
    // Drops whatever adding the links recorded, so that the next check is about selecting alone.
    Browser->Navigations.clear();
    Tree().SetSelected(web);
    EXPECT_TRUE(Browser->Navigations.empty());
    EXPECT_EQ(web->Record()->URL, "www.a.org");

    Settings.NavigateWhileAdding = true;
    // The web link is still selected from above, and selecting it again would be no change. Going
    // to the local link first makes the next line a real move and gives the first of the two
    // expected navigations.
    Tree().SetSelected(local);
    Tree().SetSelected(web);
    EXPECT_EQ(web->Record()->URL, "http://www.a.org");
    // A relative address is resolved against the deployment directory before it reaches the
    // browser, so "pages/a.htm" arrives as the directory plus "/pages/a.htm".
    EXPECT_EQ(Browser->Navigations,
              (std::vector<std::string>{Settings.DeployDir() + "/pages/a.htm", "http://www.a.org"}));
}

struct TDeleteCase
{
    const char *Name;
    // The order in which captions join the multi-selection, which need not be the order of the
    // rows.
    std::vector<const char *> Order;
};

// C lies inside F. With F first, C goes together with its parent while it is still listed for
// deletion; with C first, F is already empty when its turn comes. The last row adds the root,
// which must survive with B under it.
const TDeleteCase DeleteCases[] = {
    {"FolderFirst", {"F", "C"}},
    {"ChildFirst", {"C", "F"}},
    {"WithRoot", {"Folder Tree", "C", "F"}},
};

class MainFrameDeleteTest : public MainFrameTest, public ::testing::WithParamInterface<TDeleteCase>
{
};

TEST_P(MainFrameDeleteTest, DeletesAFolderWithItsChildInEitherOrder)
{
    BuildTree(Tree(), "F/\n  C\nB\n", Tree().Root());
    // NewTree left the root selected. Without this it would be part of the selection in each row,
    // not just in WithRoot.
    Tree().ClearSelection();
    for (const char *caption : GetParam().Order)
        Tree().SetNodeSelected(Node(caption), true);
    Frame.DeleteSelection();
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  B\n");
}

// TRowName supplies the instance names. gtest wants them unique within the suite and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Orders, MainFrameDeleteTest, ::testing::ValuesIn(DeleteCases), TRowName());

TEST_F(MainFrameTest, CutAndPasteMoveTheSelection)
{
    BuildTree(Tree(), "F/\nA\nB\n", Tree().Root());
    // Kept to compare the pointer after the move: a pasted node must carry the same record, not a
    // copy of it.
    TZQURLLinkPtr recordA = Node("A")->Record();
    Tree().SetSelected(Node("A"));
    // SetSelected replaces the selection and SetNodeSelected adds to it, so A and B are cut
    // together.
    Tree().SetNodeSelected(Node("B"), true);
    Frame.CutSelection();
    Tree().SetSelected(Node("B"));
    // The refused paste must also keep the cut nodes pending, since the paste into F below still
    // moves both.
    EXPECT_FALSE(Frame.PasteIntoSelection()); // on a link
    Tree().SetSelected(Node("F"));
    EXPECT_TRUE(Frame.PasteIntoSelection());
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  F/\n    A\n    B\n");
    EXPECT_EQ(Node("A")->Record(), recordA);

    // The root among the selection: nothing is cut.
    Tree().SetSelected(Tree().Root());
    Tree().SetNodeSelected(Node("A"), true);
    Frame.CutSelection();
    EXPECT_TRUE(Tree().PendingList().empty());
}

TEST_F(MainFrameTest, DropMovesIntoTheFolderOrTheLinksFolder)
{
    BuildTree(Tree(), "F/\n  C\nA\nB\n", Tree().Root());
    // C's row has a rectangle to drop on only when F is open and the view has been laid out.
    Frame.LinkTreeView->expandAll();
    QApplication::processEvents();
    // Plays a drag without Qt's blocking drag loop. The press on the icon picks the node to move,
    // the enter and drop events are sent by hand, and the release leaves no button down for the
    // next call. The events hold a plain pointer to the mime data, so it has to outlive both of
    // them.
    auto dragAndDrop = [&](const std::string &From, const std::string &To)
    {
        TZQDCTreeView *view = Frame.LinkTreeView;
        QTest::mousePress(
            view->viewport(), Qt::LeftButton, Qt::NoModifier, view->IconRect(view->IndexOf(Node(From))).center());
        QPoint to = view->CaptionRect(view->IndexOf(Node(To))).center();
        std::unique_ptr<QMimeData> data(view->CreateDragData());
        QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent drop(QPointF(to), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &drop);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    };
    dragAndDrop("A", "F");
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  F/\n    C\n    A\n  B\n");
    // C is a link, so B goes into C's folder F, after the children already there, and not under C.
    dragAndDrop("B", "C");
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  F/\n    C\n    A\n    B\n");
}

TEST_F(MainFrameTest, RenameSetsTheTitleAndCaption)
{
    TLinkTreeNode *link = NewLink("old", "http://a.org");
    // The handler takes the text by non-const reference, so it needs a variable. Calling it
    // directly tests the frame's part of a rename without opening the inline editor.
    std::string name = "new";
    Frame.LinkTreeView->OnEdited(Frame.LinkTreeView, link, name);
    EXPECT_EQ(link->Record()->Title, "new");
    EXPECT_EQ(link->Caption(), "new");
    EXPECT_EQ(TLinkFrame::FieldText(Frame.LinkFrame->TitleMemo), "new");
}

TEST_F(MainFrameTest, ScanFillsAnEmptyFolderAndWarnsOtherwise)
{
    Write(Dir / "Site" / "a" / "b.htm", "<html></html>");
    Write(Dir / "Site" / "c.html", "<html></html>");
    TLinkTreeNode *link = NewLink("link", "x.htm");
    // NewLink left the link selected, which gives the leaf warning. The second scan starts from
    // the root, which has that link as a child, and gives the other one.
    Frame.ScanDirectory((Dir / "Site").string());
    Tree().SetSelected(Tree().Root());
    Frame.ScanDirectory((Dir / "Site").string());
    ASSERT_EQ(Dialogs.Messages.size(), 2u);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Warning");
    EXPECT_EQ(Dialogs.Messages[0].Text, "Cannot scan on a leaf");
    EXPECT_EQ(Dialogs.Messages[1].Text, "Scanning must be done on empty folders");
    EXPECT_EQ(DumpTree(Tree()), "Folder Tree/\n  link\n");

    // Leaves the root empty and selected, the state in which a scan is allowed.
    Frame.LinkTreeView->DeleteNode(link);
    ASSERT_TRUE(Frame.CanScanSelection());
    Frame.ScanDirectory((Dir / "Site").string());
    std::string tree = DumpTree(Tree());
    // Searches for fragments, so the test does not depend on the order in which the directory's
    // entries come.
    EXPECT_NE(tree.find("  a/\n    b.htm\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("  c.html\n"), std::string::npos) << tree;
    TZQURLLinkPtr b = Node("b.htm")->Record();
    ASSERT_NE(b, nullptr);
    // Relative to Deploy, not to the scanned directory: one step up from Dir/Deploy to Dir, then
    // down through Site/a. FullPath keeps the absolute path beside it.
    EXPECT_EQ(b->URL, "../Site/a/b.htm");
    EXPECT_EQ(b->FullPath, (Dir / "Site" / "a" / "b.htm").string());
    // A folder made for a scanned directory has no record, so code that walks the tree must expect
    // null from Record().
    EXPECT_EQ(Node("a")->Record(), nullptr);
}

TEST_F(MainFrameTest, ReadFromFilePointsTheFolderAtTheFile)
{
    fs::path file = Dir / "Deploy" / "in" / "links.htm";
    Write(file,
          "<html><body><h1>Read</h1><dl><dt><a href=\"http://a.org\">A</a></dt>"
          "<dt><a href=\"http://b.org\">B</a></dt></dl></body></html>");
    TLinkTreeNode *folder = Frame.AddFolder("Into");
    Frame.ReadFileIntoNode(file.string());
    // The folder keeps its own caption; the heading "Read" inside the file does not replace it.
    EXPECT_NE(DumpTree(Tree()).find("  Into/\n"), std::string::npos);
    EXPECT_GT(folder->Count(), 0u) << DumpTree(Tree());
    EXPECT_EQ(folder->Record()->URL, "in/links.htm");
    EXPECT_EQ(folder->Record()->FullPath, file.string());
    EXPECT_EQ(folder->Record()->Kind, lkLocalFile);

    // A file that cannot be read leaves the tree as it was.
    std::string before = DumpTree(Tree());
    // Called without a target node, as when a whole tree is opened. The error must come before the
    // old tree is given up.
    EXPECT_ANY_THROW(Frame.LoadTree((Dir / "missing.htm").string(), nullptr));
    EXPECT_EQ(DumpTree(Tree()), before);
}

TEST_F(MainFrameTest, AnEmptyFolderLoadsAsAFolder)
{
    fs::path file = Dir / "empty.htm";
    // Nothing inside "Empty" shows that it is a folder except its empty list, so the slash in the
    // dump is what has to survive loading.
    Write(file,
          "<html><body><h1>Top</h1><dl><dt><a href=\"http://a.org\">A</a>"
          "<h2>Empty</h2><dl></dl></dl></body></html>");
    Frame.LoadTree(file.string(), nullptr);
    std::string tree = DumpTree(Tree());
    EXPECT_NE(tree.find("Empty/\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("A\n"), std::string::npos) << tree;
}

TEST_F(MainFrameTest, SaveToFilePointsTheFolderAtTheWrittenFile)
{
    TLinkTreeNode *folder = Frame.AddFolder("Saved");
    NewLink("A", "http://a.org");
    NewLink("B", "http://b.org");
    // The two NewLink calls moved the selection to B. The folder has to be selected again for its
    // children to be written and its record to be updated.
    Tree().SetSelected(folder);
    fs::path file = Dir / "Deploy" / "sub" / "saved.htm";
    // Made here because saving does not create missing directories, as the failing save at the end
    // shows.
    fs::create_directories(file.parent_path());
    Frame.SaveNodeToFile(file.string());
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Browser->Navigations.back(), file.string());
    EXPECT_EQ(folder->Record()->URL, "sub/saved.htm");
    EXPECT_EQ(folder->Record()->FullPath, file.string());
    EXPECT_EQ(folder->Record()->Kind, lkLocalFile);

    // What was written reads back as the folder's children.
    Tree().SetSelected(Tree().Root());
    TLinkTreeNode *copy = Frame.AddFolder("Copy");
    Frame.ReadFileIntoNode(file.string());
    std::string tree = DumpTree(Tree());
    EXPECT_NE(tree.find("  Copy/\n    A\n    B\n"), std::string::npos) << tree;
    EXPECT_EQ(copy->Record()->URL, "sub/saved.htm");

    // A file that cannot be created: the error reaches the caller and the browser stays where it was.
    std::size_t navigations = Browser->Navigations.size();
    EXPECT_ANY_THROW(Frame.SaveTree((Dir / "no" / "such" / "dir.htm").string(), nullptr));
    EXPECT_EQ(Browser->Navigations.size(), navigations);
}

TEST_F(MainFrameTest, PublishWritesTheWholeSiteAndPreviewOpensIt)
{
    NewLink("Alpha", "http://alpha.org");
    Write(Dir / "hwtimages" / "ftiens4.js", "// folder tree");
    Write(Dir / "hwtimages" / "ftv2folderopen.gif", "GIF89a");
    std::string deploy = Settings.DeployDir();
    Frame.PublishSite((Dir / "hwtimages").string(), deploy, "home.html");
    for (const char *name :
         {"index.html", "leftframe.html", "tree.js", "home.html", "ftiens4.js", "ftv2folderopen.gif"})
        EXPECT_TRUE(fs::exists(fs::path(deploy) / name)) << name;
    std::ifstream script(fs::path(deploy) / "tree.js");
    std::string text((std::istreambuf_iterator<char>(script)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Alpha"), std::string::npos);
    EXPECT_NE(text.find("alpha.org"), std::string::npos);
    EXPECT_EQ(Browser->Navigations.back(), deploy + "/home.html");
    EXPECT_TRUE(Dialogs.Messages.empty());

    std::vector<std::string> opened;
    // Catches the request to open the site so that no outside program starts. It holds a reference
    // to the local vector and is therefore taken out again right after the call.
    SetShellOpenHook([&](const std::string &Target) { opened.push_back(Target); });
    Frame.PreviewSite();
    SetShellOpenHook(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{deploy + "/index.html"});

    // Without the script's folder the pages are still written, and the user is told what was missing.
    fs::remove(fs::path(deploy) / "index.html");
    Frame.PublishSite((Dir / "nowhere").string(), deploy, "home.html");
    EXPECT_TRUE(fs::exists(fs::path(deploy) / "index.html"));
    // The first publish left no message, so this one belongs to the missing script folder.
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Warning");

    // A deployment directory that is not there yet is made.
    const std::string fresh = (Dir / "new" / "site").string();
    Frame.PublishSite((Dir / "hwtimages").string(), fresh, "home.html");
    EXPECT_TRUE(fs::exists(fs::path(fresh) / "ftiens4.js"));
    EXPECT_EQ(Browser->Navigations.back(), fresh + "/home.html");
}

TEST_F(MainFrameTest, RebaseMovesLocalLinksToTheNewDeploymentDirectory)
{
    Write(Dir / "A" / "x.htm", "x");
    TLinkTreeNode *plain = NewLink("plain", "x.htm");
    TLinkTreeNode *gone = NewLink("gone", "missing.htm");
    TLinkTreeNode *web = NewLink("web", "http://a.org/x.htm");
    fs::create_directories(Dir / "B");
    // The new deployment directory comes first, with a trailing slash, and the old one second.
    // Seen from Dir/B, the file Dir/A/x.htm is "../A/x.htm".
    Frame.RebaseLocalLinks((Dir / "B").string() + "/", (Dir / "A").string());
    EXPECT_EQ(plain->Record()->URL, "../A/x.htm");
    // A file that does not exist is still given its new address; one warning tells the user about
    // it. Web addresses stay as they are.
    EXPECT_EQ(gone->Record()->URL, "../A/missing.htm");
    EXPECT_EQ(web->Record()->URL, "http://a.org/x.htm");
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Title, "Warning");
    EXPECT_EQ(Dialogs.Messages[0].Text,
              "Some local files could not be assigned to the right relative directory. "
              "Scan the directories again for these files");
    // The editor shows the selected link's new address.
    EXPECT_EQ(TLinkFrame::FieldText(Frame.LinkFrame->URLMemo), "http://a.org/x.htm");
    Tree().SetSelected(plain);
    EXPECT_EQ(TLinkFrame::FieldText(Frame.LinkFrame->URLMemo), "../A/x.htm");

    // With an old directory that does not exist the call fails before any address has changed.
    EXPECT_ANY_THROW(Frame.RebaseLocalLinks((Dir / "B").string() + "/", (Dir / "none").string()));
    EXPECT_EQ(plain->Record()->URL, "../A/x.htm");
}

TEST_F(MainFrameTest, BrowserAddressBoxAndTitle)
{
    // An address typed into the box renames nothing; a page taken in as a favourite names only a link that
    // has no title, never one the user typed.
    TLinkTreeNode *link = NewLink("old", "");
    // The spaces show that an address from the box is neither trimmed nor completed on its way to
    // the browser.
    Frame.Edit1->setText(" typed ");
    QTest::keyClick(Frame.Edit1, Qt::Key_Return);
    EXPECT_EQ(Browser->Navigations.back(), " typed ");
    EXPECT_EQ(Frame.Edit1->text(), " typed ");
    Browser->CompleteNavigation("First");
    EXPECT_EQ(link->Record()->Title, "old");

    Frame.TakeURL("http://fav.org");
    EXPECT_EQ(link->Record()->URL, "http://fav.org");
    Browser->Navigate("http://fav.org");
    Browser->CompleteNavigation("Favourite");
    EXPECT_EQ(link->Record()->Title, "old");

    // Empties the link's title through the editor. From here on a page's title may be used.
    TLinkFrame::SetFieldText(Frame.LinkFrame->TitleMemo, "");
    Frame.TakeURL("http://fav.org");
    Browser->CompleteNavigation("Favourite");
    EXPECT_EQ(link->Record()->Title, "Favourite");
    EXPECT_EQ(link->Caption(), "Favourite");
    // The title is no longer empty, so a later page cannot replace it.
    Browser->CompleteNavigation("Later page");
    EXPECT_EQ(link->Record()->Title, "Favourite");

    // From Browser takes the address the box shows; Back and Forward with no page do nothing.
    Frame.LinkFrame->WebBtn->click();
    EXPECT_EQ(link->Record()->URL, "http://fav.org");
    std::size_t count = Browser->Navigations.size();
    Frame.ForwardSpeedButton->click();
    Frame.BackSpeedButton->click();
    EXPECT_EQ(Browser->LocationURL(), " typed ");
    Frame.BackSpeedButton->click();
    EXPECT_EQ(Browser->LocationURL(), " typed ");
    EXPECT_EQ(Browser->Navigations.size(), count);

    // Enter in the URL field previews the trimmed address.
    Frame.LinkFrame->URLMemo->setPlainText("  http://b.org  ");
    Frame.LinkFrame->URLMemoKeyPress();
    EXPECT_EQ(Browser->Navigations.back(), "http://b.org");
}
} // namespace
