// Tests of the undo history: every kind of change taken back and made again, with the whole tree, the node
// objects and the record objects compared after each step.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "dirscan/uZQDirScanDreamTreeView.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "linktree/uLinkDuplicates.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uLinkSort.h"
#include "linktree/uLinkTree.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace
{
// The whole tree: per node its level, caption, images, has-children mark, the node and record objects and
// the record's fields. Equal snapshots mean equal trees made of the same objects.
std::string Snapshot(const TLinkTree &Tree)
{
    // The addresses of node and record are written as numbers, so a node rebuilt with equal text
    // still gives a different snapshot. IndentedTree is expected to write one line per node,
    // because the operation test counts the line ends to get the number of nodes.
    return IndentedTree(Tree,
                        [](const TLinkTreeNode &Node)
                        {
                            std::string line = Node.Caption() + " [" + std::to_string(Node.ImageIndex())
                                               + std::to_string(Node.SelectedIndex()) + (Node.HasChildren() ? "+" : "-")
                                               + "] node " + std::to_string(reinterpret_cast<std::uintptr_t>(&Node));
                            // A node without a record ends its line after the node's address, so
                            // gaining or losing a record also changes the snapshot.
                            if (const TZQURLLinkPtr &record = Node.Record())
                                line += " record " + std::to_string(reinterpret_cast<std::uintptr_t>(record.get()))
                                        + " {" + record->Title + "|" + record->URL + "|" + record->Notes + "|"
                                        + std::to_string(record->Kind) + "|" + record->FullPath.str() + "}";
                            return line;
                        });
}

TZQURLLinkPtr Record(const std::string &Title, const std::string &URL = "")
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Title;
    record->URL = URL;
    return record;
}

// Root
//   A (folder)
//     A1 (link)
//     A2 (link)
//   B (link, a duplicate of a1)
//   Empty (folder, no children)
class LinkHistoryTest : public testing::Test
{
public:
    // The history is made last, after the nodes are in place, so building the fixture is not a
    // step. The tests rely on this when they expect CanUndo to be false after taking back their
    // own single step.
    void SetUp() override
    {
        Root = Folder(nullptr, "Root");
        A = Folder(Root, "A");
        A1 = Link(A, "a1", "http://a.example/1");
        A2 = Link(A, "A2", "page.htm");
        B = Link(Root, "B", "http://A.example/1/"); // the same address as a1
        Empty = Folder(Root, "Empty");
        History = std::make_unique<TLinkHistory>(Tree);
    }

    void TearDown() override
    {
        // The history works on Tree and has to go before it. The order of the members gives the
        // same result, as History is declared after Tree.
        History.reset();
    }

    // Adding the node and giving it folder images are two calls on the tree. The tests that use
    // this with a history attached do so inside one open step, so both are taken back together.
    TLinkTreeNode *Folder(TLinkTreeNode *Parent, const std::string &Title)
    {
        TLinkTreeNode *node = Tree.AddChild(Parent, Title, Record(Title));
        node->SetImages(true);
        return node;
    }

    TLinkTreeNode *Link(TLinkTreeNode *Parent, const std::string &Title, const std::string &URL)
    {
        TLinkTreeNode *node = Tree.AddChild(Parent, Title, Record(Title, URL));
        // Without this call the node would count as a folder, and the sort case would place it
        // among the folders.
        node->SetImages(false);
        return node;
    }

    TLinkTree Tree;
    // The tree's nodes, not owned here. They can be used again after an undo, because undo puts
    // the same node objects back instead of making equal ones.
    TLinkTreeNode *Root, *A, *A1, *A2, *B, *Empty;
    std::unique_ptr<TLinkHistory> History;
    TTempDir Dir{"stravio-history"};

    std::filesystem::path DirPath() const
    {
        return Dir.Path();
    }
};

// Name is used three times: in the name of the test, as the caption of the step, and as the key by
// which StepsAcrossReadAndScanUndoneInTurn finds a row. It must therefore be unique in the table.
struct TOperationCase
{
    const char *Name;
    const char *ExpectedAfter; // captions of the tree after the operation, indented
    // Gets the running fixture as an argument, since the table is built before any fixture exists.
    // This is also why the fixture's members are public.
    std::function<void(LinkHistoryTest &)> Run;
};

void WriteFile(const std::filesystem::path &Path, const std::string &Text)
{
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a reader opens it. The directory must already exist, as a stream does not create one.
    std::ofstream(Path, std::ios::binary) << Text;
}

const TOperationCase OperationCases[] = {
    {"AddLink",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n    New\n",
     [](LinkHistoryTest &T)
     {
         T.Link(T.Empty, "New", "http://new.example/");
     }},
    {"AddTopLevelFolder",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\nTop\n",
     [](LinkHistoryTest &T)
     {
         T.Folder(nullptr, "Top");
     }},
    {"DeleteFolder",
     "Root\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // One call takes out three nodes, A with a1 and A2. Undo has to bring the whole subtree
         // back to its old place before B.
         T.Tree.DeleteNode(T.A);
     }},
    {"DeleteSelection",
     "Root\n  A\n    A2\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // Root is in the list but stays: the expected tree loses a1 and B alone.
         T.Tree.DeleteNodes({T.A1, T.B, T.Root});
     }},
    {"DeleteLastChildrenClearsMark",
     "Root\n  A\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // With both children gone A has no reason for its has-children mark. The caption text
         // cannot show the mark, but the snapshot does, so undo has to bring it back too.
         T.Tree.DeleteNodes({T.A1, T.A2});
     }},
    {"CutAndPaste",
     "Root\n  A\n    A2\n  B\n  Empty\n    a1\n",
     [](LinkHistoryTest &T)
     {
         T.Tree.CutNode(T.A1);
         // Pasting makes a new node that carries the old record and deletes the cut one, so T.A1
         // still points at the old node. Undo must put that old object back, not just a node with
         // the same caption.
         T.Tree.PasteTo(T.Empty);
     }},
    {"CutListAndPaste",
     "Root\n  Empty\n    A\n      a1\n      A2\n    B\n",
     [](LinkHistoryTest &T)
     {
         // A1 is listed after its own folder A and moves as part of it, so it appears once, below
         // A, and B follows in list order.
         T.Tree.CutNodes({T.A, T.A1, T.B});
         T.Tree.PasteTo(T.Empty);
     }},
    {"Rename",
     "Root\n  A\n    a1\n    Renamed\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // A copy, taken before the first write. The fields are changed directly in the record, so
         // the history learns the old values from this copy; taken later, it would hold the new
         // ones.
         TZQURLLink before = *T.A2->Record();
         T.A2->Record()->Title = "Renamed";
         T.A2->SetCaption("Renamed");
         T.History->RecordEdited(T.A2->Record(), before);
     }},
    {"RecordFields",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // No caption changes here, so the expected outline is that of the starting tree. The
         // record fields in the snapshot are what shows the edit, its undo and its redo.
         TZQURLLink before = *T.B->Record();
         T.B->Record()->Notes = "notes";
         T.B->Record()->URL = "http://b.example/other";
         T.B->Record()->Kind = lkNewWindow;
         T.History->RecordEdited(T.B->Record(), before);
     }},
    {"NewRecordOnNode",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // The node keeps its caption "B" while its record is now another object with the title
         // "other". Undo has to return the first record object itself, as its address is part of
         // the snapshot.
         T.B->SetRecord(Record("other"));
     }},
    {"ReadFromFile",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n    Read\n      one\n      two\n",
     [](LinkHistoryTest &T)
     {
         auto file = T.DirPath() / "read.htm";
         WriteFile(file,
                   "<html><body><h1>Read</h1><dl><dt><a href=\"http://1.example/\">one</a>"
                   "<dt><a href=\"http://2.example/\">two</a></dl></body></html>");
         THTMLDCMSTreeViewPArser reader;
         reader.TreeView = &T.Tree;
         // Reading below Empty adds to the tree: the heading becomes the folder "Read" and the two
         // anchors become links in it.
         LoadTree(reader, T.Tree, file.string(), T.Empty);
     }},
    {"ReadWholeTree",
     "Only\n  one\n",
     [](LinkHistoryTest &T)
     {
         auto file = T.DirPath() / "whole.htm";
         WriteFile(file, "<html><body><h1>Only</h1><dl><dt><a href=\"http://1.example/\">one</a></dl></body></html>");
         THTMLDCMSTreeViewPArser reader;
         reader.TreeView = &T.Tree;
         // With nullptr as the parent the file replaces the whole tree. This can still be undone,
         // unlike ClearNodes in NewDocumentForgetsTheSteps, which drops the steps.
         LoadTree(reader, T.Tree, file.string(), nullptr);
     }},
    {"Scan",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n    sub\n      b.htm\n",
     [](LinkHistoryTest &T)
     {
         std::filesystem::create_directories(T.DirPath() / "scan" / "sub");
         WriteFile(T.DirPath() / "scan" / "sub" / "b.htm", "b");
         TZQDirScanDreamTreeView scanner;
         ConfigureScanner(scanner, T.Tree);
         BindScanHandlers(scanner, [&] { return T.DirPath().string() + "/"; });
         // The scanned directory gets no node of its own: its subdirectory "sub" lands directly
         // below Empty.
         ScanDirectory(scanner, T.Empty, (T.DirPath() / "scan").string());
     }},
    {"Rebase",
     "Root\n  A\n    a1\n    A2\n  B\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         std::filesystem::create_directories(T.DirPath() / "old");
         std::filesystem::create_directories(T.DirPath() / "new");
         EditRecords(
             *T.History,
             T.Tree,
             "Rebase",
             [&] { RebaseLocalLinks(T.Tree, (T.DirPath() / "new").string() + "/", (T.DirPath() / "old").string()); });
     }},
    {"SortFolderAndSubfolders",
     "Root\n  A\n    a1\n    A2\n  Empty\n  B\n",
     [](LinkHistoryTest &T)
     {
         // Folders come before links, so Empty moves ahead of B although its name sorts later. In
         // A the order a1, A2 stays, which a plain byte comparison would reverse, since 'A' is
         // less than 'a'.
         SortFolder(T.Tree, T.Root, true);
     }},
    {"DeleteLaterCopies",
     "Root\n  A\n    a1\n    A2\n  Empty\n",
     [](LinkHistoryTest &T)
     {
         // The addresses of a1 and B differ in the case of the host and in a trailing slash, yet
         // count as the same. B comes later in the tree, so B is the one deleted.
         DeleteLaterCopies(T.Tree, FindDuplicates(T.Tree));
     }},
};

class LinkHistoryOperationTest : public LinkHistoryTest, public testing::WithParamInterface<TOperationCase>
{
};

TEST_P(LinkHistoryOperationTest, UndoneAndRedoneWhole)
{
    std::string before = Snapshot(Tree);
    History->BeginStep(GetParam().Name);
    GetParam().Run(*this);
    History->EndStep();
    std::string after = Snapshot(Tree);
    ASSERT_EQ(TreeText(Tree), GetParam().ExpectedAfter);
    // Guards the comparisons below: an operation that changed nothing would pass them without any
    // undo having worked.
    ASSERT_NE(after, before);
    ASSERT_TRUE(History->CanUndo());
    EXPECT_EQ(History->UndoCaption(), GetParam().Name);
    // The second round starts from what the first redo left, so it shows that a redone step can be
    // taken back again with the same objects.
    for (int round = 0; round < 2; ++round)
    {
        History->Undo();
        EXPECT_EQ(Snapshot(Tree), before) << "undo, round " << round;
        EXPECT_FALSE(History->CanUndo());
        EXPECT_EQ(History->RedoCaption(), GetParam().Name);
        History->Redo();
        EXPECT_EQ(Snapshot(Tree), after) << "redo, round " << round;
        EXPECT_FALSE(History->CanRedo());
    }
    // Nodes that the history keeps outside the tree must not be counted. After DeleteFolder, for
    // example, the snapshot has three lines and Count must be 3.
    EXPECT_EQ(Tree.Count(), static_cast<std::size_t>(std::count(after.begin(), after.end(), '\n')));
}

INSTANTIATE_TEST_SUITE_P(Operations, LinkHistoryOperationTest, testing::ValuesIn(OperationCases), TRowName());

TEST_F(LinkHistoryTest, StepsAcrossReadAndScanUndoneInTurn)
{
    // states[0] is the starting tree and states[k] the tree after k steps, so four steps give five
    // entries.
    std::vector<std::string> states{Snapshot(Tree)};
    for (const char *name : {"ReadFromFile", "DeleteFolder", "Scan", "Rename"})
    {
        // Every name in the list above must be that of a row, as the result is dereferenced
        // without a test. When Rename runs, DeleteFolder has already taken A2 out of the tree, so
        // it edits a detached node. That this edit was undone shows once the undo of DeleteFolder
        // brings A2 back under its old caption.
        const TOperationCase &op = *std::find_if(std::begin(OperationCases),
                                                 std::end(OperationCases),
                                                 [&](const TOperationCase &C) { return std::string(C.Name) == name; });
        History->BeginStep(name);
        op.Run(*this);
        History->EndStep();
        states.push_back(Snapshot(Tree));
    }
    ASSERT_EQ(History->Count(), 4u);
    // The condition compares before it decrements: with five states i starts at 4 and the body
    // sees 3, 2, 1 and 0, the state that each undo should reach.
    for (std::size_t i = states.size() - 1; i-- > 0;)
    {
        History->Undo();
        EXPECT_EQ(Snapshot(Tree), states[i]) << "after undoing to step " << i;
    }
    for (std::size_t i = 1; i < states.size(); ++i)
    {
        History->Redo();
        EXPECT_EQ(Snapshot(Tree), states[i]) << "after redoing step " << i;
    }
}

TEST_F(LinkHistoryTest, CleanIndexFollowsTheSavedState)
{
    // A new history counts as clean without a call of SetClean.
    EXPECT_TRUE(History->IsClean());
    History->BeginStep("Add");
    Link(Root, "one", "");
    History->EndStep();
    EXPECT_FALSE(History->IsClean());
    History->SetClean(); // saved here
    EXPECT_TRUE(History->IsClean());
    History->Undo();
    EXPECT_FALSE(History->IsClean());
    History->Redo();
    EXPECT_TRUE(History->IsClean());
    History->Undo();
    // A new step where the saved one was taken back: the saved state can no longer be reached.
    History->BeginStep("Other");
    Link(Root, "two", "");
    History->EndStep();
    // One step is done here, just as when SetClean was called, but it is a different step.
    // Comparing the number of steps alone would wrongly report the saved state.
    EXPECT_FALSE(History->IsClean());
    History->Undo();
    // The starting position was clean at first, but SetClean moved the mark away from it.
    EXPECT_FALSE(History->IsClean());
}

TEST_F(LinkHistoryTest, StepsGroupAndNothingEmptyIsKept)
{
    int changes = 0;
    History->OnChanged = [&]
    {
        ++changes;
    };
    History->BeginStep("Outer");
    History->BeginStep("Inner");
    Link(Root, "one", "");
    History->EndStep();
    EXPECT_FALSE(History->CanUndo()); // still inside the outer step
    Link(Root, "two", "");
    History->EndStep();
    // The inner step adds no entry of its own: both links belong to one step, which bears the
    // outer caption.
    EXPECT_EQ(History->Count(), 1u);
    EXPECT_EQ(History->UndoCaption(), "Outer");
    History->BeginStep("Nothing");
    History->EndStep();
    EXPECT_EQ(History->Count(), 1u);
    // The one call belongs to the end of the outer step. Neither the end of the inner step nor the
    // empty step calls OnChanged.
    EXPECT_EQ(changes, 1);
    // A change outside any step is a step of its own.
    B->SetCaption("b");
    EXPECT_EQ(History->Count(), 2u);
    EXPECT_EQ(History->UndoCaption(), "Change");
    History->Undo();
    EXPECT_EQ(B->Caption(), "B");
}

TEST_F(LinkHistoryTest, KeystrokesIntoOneFieldAreOneStep)
{
    // Copied once before the loop, so the single RecordEdited below spans the whole way from "B"
    // to "Book" and not just the last letter.
    TZQURLLink before = *B->Record();
    History->BeginStep("Edit Title");
    for (std::string title : {"B", "Bo", "Boo", "Book"})
    {
        B->Record()->Title = title;
        B->SetCaption(title);
    }
    History->RecordEdited(B->Record(), before);
    History->EndStep();
    EXPECT_EQ(History->Count(), 1u);
    History->Undo();
    EXPECT_EQ(B->Caption(), "B");
    EXPECT_EQ(B->Record()->Title, "B");
    History->Redo();
    EXPECT_EQ(B->Caption(), "Book");
    EXPECT_EQ(B->Record()->Title, "Book");
}

TEST_F(LinkHistoryTest, NewDocumentForgetsTheSteps)
{
    History->BeginStep("Delete");
    Tree.DeleteNode(A);
    History->EndStep();
    Tree.ClearNodes();
    EXPECT_FALSE(History->CanUndo());
    // ClearNodes has already dropped the steps; Clear also makes the emptied tree count as the
    // clean state.
    History->Clear();
    EXPECT_TRUE(History->IsClean());
    // The history still records what follows.
    History->BeginStep("Add");
    TLinkTreeNode *root = Folder(nullptr, "Folder Tree");
    History->EndStep();
    // Made outside a step, this is a step of its own. The first Undo takes back the renaming, and
    // the second takes back the adding.
    root->SetCaption("Renamed");
    History->Undo();
    EXPECT_EQ(root->Caption(), "Folder Tree");
    History->Undo();
    EXPECT_EQ(Tree.Count(), 0u);
}

TEST_F(LinkHistoryTest, UndoneFocusLeavesTheSelection)
{
    History->BeginStep("Add");
    TLinkTreeNode *node = Link(Root, "one", "");
    History->EndStep();
    // Moving the focus is not a step, so the next Undo takes back the adding of the node.
    Tree.SetSelected(node);
    History->Undo();
    EXPECT_EQ(Tree.Selected(), nullptr);
    EXPECT_TRUE(Tree.MultiSelection().empty());
    History->Redo();
    // The node pointer stays good because the history keeps the object while it is out of the
    // tree. The node returns without its earlier selection.
    EXPECT_FALSE(node->Selected());
    EXPECT_EQ(node->Parent(), Root);
}
} // namespace
