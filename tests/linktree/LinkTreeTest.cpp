// Tests of the link tree: structure, absolute index, selection, deletion events, cut and paste.
#include <functional>

#include <gtest/gtest.h>

#include "common/Disposer.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uLinkTree.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/RecordingObserver.h"
#include "tests/support/RowName.h"

namespace
{
TZQURLLinkPtr Record(const std::string &Title)
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Title;
    return record;
}

// Hands the deletions and the focus moves that the tree tells its observers to plain functions.
struct TEvents : ILinkTreeObserver
{
    // A test sets just the functions it needs. The methods below test each one first, since
    // calling an empty std::function throws.
    std::function<void(TLinkTreeNode *)> Deleting;
    std::function<void(TLinkTreeNode *, bool &)> Changing;
    std::function<void(TLinkTreeNode *)> Changed;

    void NodeDeleting(TLinkTreeNode *Node) override
    {
        if (Deleting)
            Deleting(Node);
    }

    void FocusChanging(TLinkTreeNode *Node, bool &Allow) override
    {
        // With no function set, Allow keeps the value that the tree passed in, so this observer
        // does not influence the move.
        if (Changing)
            Changing(Node, Allow);
    }

    void FocusChanged(TLinkTreeNode *Node) override
    {
        if (Changed)
            Changed(Node);
    }
};

// A tree of the shape:
// Root
//   A
//     A1
//     A2
//   B
//   F
class LinkTreeTest : public testing::Test
{
protected:
    // No node is given images here, so B still counts as a folder until a test calls
    // SetImages(false); AddChildDefaultsAndFolderRules relies on that.
    void SetUp() override
    {
        Root = Tree.AddChild(nullptr, "Root", Record("Root"));
        A = Tree.AddChild(Root, "A", Record("A"));
        A1 = Tree.AddChild(A, "A1", Record("A1"));
        A2 = Tree.AddChild(A, "A2", Record("A2"));
        B = Tree.AddChild(Root, "B", Record("B"));
        F = Tree.AddChild(Root, "F", Record("F"));
        Events.Deleting = [this](TLinkTreeNode *Node)
        {
            // The caption is copied now because the node is about to go and could not be asked
            // later.
            Deleted.push_back(Node->Caption().str());
        };
        Tree.AddObserver(&Events);
    }

    void TearDown() override
    {
        // The handler writes to Deleted, which is destroyed before Tree as it is declared after
        // it. Taking the observer off first keeps a late event from reaching it.
        Tree.RemoveObserver(&Events);
    }

    TEvents Events;
    TLinkTree Tree;
    TLinkTreeNode *Root, *A, *A1, *A2, *B, *F;
    std::vector<std::string> Deleted;
};

TEST(LinkRecordTest, NewRecordIsEmpty)
{
    TZQURLLink record;
    EXPECT_TRUE(record.URL.empty() && record.Title.empty() && record.Notes.empty() && record.FullPath.empty());
    EXPECT_EQ(record.Kind, lkLocalFile);
}

struct TWebCase
{
    const char *Name;
    const char *URL;
    bool Web, Editor, Reader;
};

const TWebCase WebCases[] = {
    {"WwwWithoutScheme", "www.example.org", true, true, false},
    {"Http", "http://example.org", true, true, true},
    {"CapitalScheme", "HTTP://EXAMPLE.ORG", false, false, false},
    {"Ftp", "ftp://files.example.org", false, true, false},
    {"LocalFileNamedWeb", "docs/webpage.htm", true, true, false},
    {"LocalFile", "docs/page.htm", false, false, false},
};

class WebAddressTest : public testing::TestWithParam<TWebCase>
{
};

TEST_P(WebAddressTest, ThreeTests)
{
    EXPECT_EQ(IsWebAddress(GetParam().URL), GetParam().Web);
    EXPECT_EQ(IsEditorWebAddress(GetParam().URL), GetParam().Editor);
    EXPECT_EQ(IsReaderWebAddress(GetParam().URL), GetParam().Reader);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebAddressTest, testing::ValuesIn(WebCases), TRowName());

TEST_F(LinkTreeTest, AddChildDefaultsAndFolderRules)
{
    // Null stands for the top level, which can take children like a folder but has no node to
    // return.
    EXPECT_TRUE(IsFolder(nullptr));
    EXPECT_EQ(FolderOf(nullptr), nullptr);
    // Not yet given images: counts as a folder.
    EXPECT_TRUE(IsFolder(B));
    EXPECT_EQ(B->SelectedIndex(), 0);
    EXPECT_FALSE(B->Expanded() || B->CutMark() || B->Selected());
    B->SetImages(false);
    EXPECT_FALSE(IsFolder(B));
    // For a link FolderOf gives the parent; for a link at the top level, as below, that is null.
    EXPECT_EQ(FolderOf(B), Root);
    EXPECT_EQ(B->SelectedIndex(), ImgLink);
    TLinkTreeNode *topLink = Tree.AddChild(nullptr, "Top");
    topLink->SetImages(false);
    EXPECT_EQ(FolderOf(topLink), nullptr);
    // Root is the first node at the top level, so a second one beside it changes nothing. Levels
    // count from 0: Root 0, A 1, A1 2.
    EXPECT_EQ(Tree.Root(), Root);
    EXPECT_EQ(A1->Level(), 2);
}

TEST_F(LinkTreeTest, HasChildrenMarkFollowsChildren)
{
    EXPECT_TRUE(A->HasChildren());
    Tree.Remove(A2);
    Tree.Remove(A1);
    // The mark goes with the last child. It can also be set by hand on a node that has no
    // children, as the next lines do with B.
    EXPECT_FALSE(A->HasChildren());
    B->SetHasChildren(true);
    EXPECT_TRUE(B->HasChildren());
}

TEST_F(LinkTreeTest, AbsoluteIndexIsPreOrder)
{
    Tree.AddChild(nullptr, "Second top");
    ASSERT_EQ(Tree.Count(), 7u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < Tree.Count(); ++i)
    {
        order.push_back(Tree.NodeAt(i)->Caption().str());
        // AbsoluteIndex and NodeAt must be inverse to each other at every position.
        EXPECT_EQ(Tree.AbsoluteIndex(Tree.NodeAt(i)), i);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Root", "A", "A1", "A2", "B", "F", "Second top"}));
    // The index one past the last node gives null and not an error.
    EXPECT_EQ(Tree.NodeAt(7), nullptr);
    Tree.Remove(A);
    // Removing A takes A1 and A2 with it, so 7 nodes become 4 and B moves from index 4 to index 1.
    EXPECT_EQ(Tree.Count(), 4u);
    EXPECT_EQ(Tree.NodeAt(1), B);
}

TEST_F(LinkTreeTest, MultiSelectionKeepsSelectionOrder)
{
    Tree.SetSelected(B);
    Tree.SetNodeSelected(A1, true);
    Tree.SetNodeSelected(F, true);
    Tree.SetNodeSelected(A1, false);
    Tree.SetNodeSelected(A, true);
    // The list goes from B to B, A1 to B, A1, F to B, F and then B, F, A. It follows the order of
    // selecting and not that of the tree, where A comes first.
    EXPECT_EQ(Tree.MultiSelection(), (std::vector<TLinkTreeNode *>{B, F, A}));
    Tree.Remove(F);
    EXPECT_EQ(Tree.MultiSelection(), (std::vector<TLinkTreeNode *>{B, A}));
    // SetSelected replaces the whole selection, while SetNodeSelected adds or takes out one node.
    Tree.SetSelected(A2);
    EXPECT_EQ(Tree.MultiSelection(), (std::vector<TLinkTreeNode *>{A2}));
    EXPECT_FALSE(B->Selected());
}

TEST_F(LinkTreeTest, ChangingSeesLeftNodeAndCanRefuse)
{
    // Done before the handlers are set, so this first move does not appear in the list of changes.
    Tree.SetSelected(A);
    TLinkTreeNode *leftNode = nullptr;
    std::vector<TLinkTreeNode *> changed;
    bool allow = true;
    Events.Changing = [&](TLinkTreeNode *, bool &AllowChange)
    {
        // While the observers are asked, the tree still reports the node being left; the new one
        // takes its place after they have agreed.
        leftNode = Tree.Selected();
        AllowChange = allow;
    };
    Events.Changed = [&](TLinkTreeNode *Node)
    {
        changed.push_back(Node);
    };
    EXPECT_TRUE(Tree.SetSelected(B));
    EXPECT_EQ(leftNode, A);
    allow = false;
    EXPECT_FALSE(Tree.SetSelected(F));
    EXPECT_EQ(Tree.Selected(), B);
    // The refused move to F raises no Changed event.
    EXPECT_EQ(changed, (std::vector<TLinkTreeNode *>{B}));
}

// Every observer hears of each move and deletion, in the order they were added; the first that refuses a move
// ends the asking, and the move is not made.
TEST_F(LinkTreeTest, EveryObserverIsToldAndTheFirstRefusalStopsTheMove)
{
    std::vector<std::string> log;
    // Captured by reference, so changing it between two moves turns the second observer's answer
    // into a refusal.
    bool secondAllows = true;
    TEvents second, third;
    second.Changing = [&](TLinkTreeNode *Node, bool &AllowChange)
    {
        log.push_back("second asked " + Node->Caption());
        AllowChange = secondAllows;
    };
    third.Changing = [&](TLinkTreeNode *Node, bool &)
    {
        log.push_back("third asked " + Node->Caption());
    };
    second.Changed = [&](TLinkTreeNode *Node)
    {
        log.push_back("second moved " + Node->Caption());
    };
    third.Changed = [&](TLinkTreeNode *Node)
    {
        log.push_back("third moved " + Node->Caption());
    };
    third.Deleting = [&](TLinkTreeNode *Node)
    {
        log.push_back("third deleting " + Node->Caption());
    };
    Tree.AddObserver(&second);
    Tree.AddObserver(&third);
    // SetFocused asks and tells the observers in the same way as SetSelected.
    EXPECT_TRUE(Tree.SetFocused(B));
    secondAllows = false;
    EXPECT_FALSE(Tree.SetSelected(F));
    Tree.DeleteNode(A2);
    // Both observers are local and the tree outlives them, so they must be taken off before this
    // test returns.
    Tree.RemoveObserver(&second);
    Tree.RemoveObserver(&third);
    EXPECT_EQ(Tree.Selected(), B);
    // For F the third observer is not asked, as the second has already refused, and nobody is told
    // of a move. Deletions cannot be refused, and the third still hears of A2.
    EXPECT_EQ(log,
              (std::vector<std::string>{"second asked B",
                                        "third asked B",
                                        "second moved B",
                                        "third moved B",
                                        "second asked F",
                                        "third deleting A2"}));
    EXPECT_EQ(Deleted, (std::vector<std::string>{"A2"}));
}

TEST_F(LinkTreeTest, DeleteNodeRaisesEventsInPostOrder)
{
    Tree.DeleteNode(A);
    // Children go from last to first and before their parent, so a handler never gets a node whose
    // parent has already been reported.
    EXPECT_EQ(Deleted, (std::vector<std::string>{"A2", "A1", "A"}));
    EXPECT_EQ(TreeText(Tree), "Root\n  B\n  F\n");
}

TEST_F(LinkTreeTest, ClearNodesRaisesEventsInReversePreOrder)
{
    Tree.ClearNodes();
    // Exactly the pre-order Root, A, A1, A2, B, F read backwards, so here too children come before
    // their parents.
    EXPECT_EQ(Deleted, (std::vector<std::string>{"F", "B", "A2", "A1", "A", "Root"}));
    EXPECT_EQ(Tree.Count(), 0u);
    EXPECT_EQ(Tree.Root(), nullptr);
}

TEST_F(LinkTreeTest, DeleteNodesSkipsRootAndRemovedNodes)
{
    // A before its child A1 and the other way round: each node raises its event once.
    Tree.DeleteNodes({Root, A1, A, F});
    // The list is worked from its end: F, then A with its children. The entry A1 is gone by then
    // and must be skipped without being touched, and Root is left alone.
    EXPECT_EQ(Deleted, (std::vector<std::string>{"F", "A2", "A1", "A"}));
    Deleted.clear();
    TLinkTreeNode *c = Tree.AddChild(B, "C");
    // Here the child stands last, so it goes first and its parent after it, again with one event
    // each.
    Tree.DeleteNodes({B, c});
    EXPECT_EQ(Deleted, (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(TreeText(Tree), "Root\n");
}

TEST_F(LinkTreeTest, CutNodesThenPasteMovesInListOrderWithSameRecords)
{
    // Held here because the node A is deleted by the paste; the pointer A must not be used after
    // it.
    TZQURLLinkPtr recordA = A->Record();
    // Listed against the order of the tree, to show that the paste follows the list.
    Tree.CutNodes({B, A});
    EXPECT_TRUE(A->CutMark() && B->CutMark());
    EXPECT_TRUE(Tree.PasteTo(F));
    EXPECT_EQ(TreeText(Tree), "Root\n  F\n    B\n    A\n      A1\n      A2\n");
    EXPECT_TRUE(Tree.PendingList().empty());
    // A new node, made by the paste with the record of the old one. It starts without the cut
    // mark, the selection and the expanded state.
    TLinkTreeNode *copyA = F->Item(1);
    EXPECT_EQ(copyA->Record(), recordA);
    EXPECT_FALSE(copyA->CutMark() || copyA->Selected() || copyA->Expanded());
    EXPECT_EQ(Deleted, (std::vector<std::string>{"B", "A2", "A1", "A"}));
}

TEST_F(LinkTreeTest, AncestorAndChildInOneCut)
{
    Tree.CutNodes({A, A1});
    Tree.PasteTo(F);
    // A1 travels inside A and is not pasted a second time for its own entry.
    EXPECT_EQ(TreeText(Tree), "Root\n  B\n  F\n    A\n      A1\n      A2\n");
}

TEST_F(LinkTreeTest, ChildBeforeAncestorInOneCut)
{
    Tree.CutNodes({A1, A});
    Tree.PasteTo(F);
    // A1 is moved by itself first, so A follows with nothing but A2 left in it.
    EXPECT_EQ(TreeText(Tree), "Root\n  B\n  F\n    A1\n    A\n      A2\n");
}

TEST_F(LinkTreeTest, LaterCutReplacesEarlierCut)
{
    Tree.CutNode(A);
    Tree.CutNode(B);
    // The second CutNode must clear the mark of the first node, which otherwise would look cut and
    // yet not be moved.
    EXPECT_FALSE(A->CutMark());
    EXPECT_TRUE(B->CutMark());
    Tree.PasteTo(F);
    EXPECT_EQ(TreeText(Tree), "Root\n  A\n    A1\n    A2\n  F\n    B\n");
    EXPECT_EQ(Tree.PendingNode(), nullptr);
}

TEST_F(LinkTreeTest, PasteIntoOwnSubtreeIsRefused)
{
    const std::string before = TreeText(Tree);
    Tree.CutNode(A);
    EXPECT_FALSE(Tree.PasteTo(A1));
    EXPECT_EQ(TreeText(Tree), before);
    // A refused paste leaves the cut pending, so the user can still choose another target.
    EXPECT_EQ(Tree.PendingNode(), A);
    // Drops the pending single node, so the next paste tests the list alone.
    Tree.CutNode(nullptr);
    Tree.CutNodes({B, A});
    // The target lies inside A, the second entry. The refusal covers the whole list: B, which
    // could have moved, stays as well.
    EXPECT_FALSE(Tree.PasteTo(A2));
    EXPECT_EQ(TreeText(Tree), before);
    EXPECT_TRUE(Deleted.empty());
}

TEST_F(LinkTreeTest, PasteOfNodeOnItselfUsesPendingList)
{
    // A folder dropped on itself moves nothing but a pending list from an earlier cut.
    Tree.CutNodes({B});
    // CutNode does not empty the list left by CutNodes, so now both are pending: the list with B
    // and the single node F.
    Tree.CutNode(F);
    Tree.PasteTo(F);
    EXPECT_EQ(TreeText(Tree), "Root\n  A\n    A1\n    A2\n  F\n    B\n");
    // F could not be pasted into itself, so it stays pending with its mark, while B has moved into
    // it.
    EXPECT_EQ(Tree.PendingNode(), F);
    EXPECT_TRUE(F->CutMark());
}

TEST_F(LinkTreeTest, RemovedNodesLeavePendingCut)
{
    Tree.CutNodes({A1, B});
    Tree.CutNode(A2);
    // Takes out A1, which is in the list, and A2, which is the single node. Both must leave the
    // pending cut, or the paste would use nodes that no longer exist.
    Tree.Remove(A);
    EXPECT_EQ(Tree.PendingNode(), nullptr);
    EXPECT_EQ(Tree.PendingList(), (std::vector<TLinkTreeNode *>{B}));
    Tree.PasteTo(F);
    EXPECT_EQ(TreeText(Tree), "Root\n  F\n    B\n");
}

TEST_F(LinkTreeTest, SharedRecordEditShowsThroughBothNodes)
{
    TLinkTreeNode *twin = Tree.AddChild(F, "A", A->Record());
    A->Record()->Title = "Edited";
    EXPECT_EQ(twin->Record()->Title, "Edited");
    // The caption belongs to the node and the title to the record, so editing the record does not
    // rename either node.
    EXPECT_EQ(twin->Caption(), "A");
}

TEST_F(LinkTreeTest, ObserverSeesEveryChange)
{
    TRecordingObserver recorder;
    Tree.AddObserver(&recorder);
    TLinkTreeNode *n = Tree.AddChild(B, "N");
    n->SetCaption("M");
    Tree.Remove(A1);
    Tree.RemoveObserver(&recorder);
    // Each change gives two entries. An insertion names the parent with the index and then the
    // node, a new caption gives the old text and then the new one, and a removal names the node
    // before its parent.
    EXPECT_EQ(recorder.Log, (std::vector<std::string>{"+B@0", "+N", "?N", "~M", "-A1", "-A@0"}));
}

// A chain of a million nested folders: every operation must run without recursion as deep as the chain.
TEST(LinkTreeDeepTest, MillionNestedFoldersDoNotOverflowTheStack)
{
    constexpr std::size_t Depth = 1000000;
    TLinkTree tree;
    TLinkTreeNode *node = tree.AddChild(nullptr, "Root");
    TLinkTreeNode *first = tree.AddChild(node, "chain");
    node = first;
    // Starts at 1 because first is already part of the chain, which thus has Depth nodes. Root and
    // target make the total Depth + 2.
    for (std::size_t i = 1; i < Depth; ++i)
        node = tree.AddChild(node, "n");
    TLinkTreeNode *target = tree.AddChild(tree.Root(), "target");
    std::size_t visited = 0;
    tree.ForEach([&](TLinkTreeNode *) { ++visited; });
    EXPECT_EQ(visited, Depth + 2);
    // Root has index 0 and first has 1, so the last node of the chain has Depth and target follows
    // it at Depth + 1.
    EXPECT_EQ(tree.AbsoluteIndex(node), Depth);
    EXPECT_EQ(tree.NodeAt(Depth + 1), target);
    tree.CutNode(first);
    ASSERT_TRUE(tree.PasteTo(target));
    EXPECT_EQ(tree.Count(), Depth + 2);
    // Now target comes before the chain, at level 1. The chain runs from level 2 to Depth + 1, and
    // its last node is also the last of the tree.
    EXPECT_EQ(tree.NodeAt(Depth + 1)->Level(), static_cast<int>(Depth + 1));
    std::size_t deletions = 0;
    TEvents events;
    events.Deleting = [&](TLinkTreeNode *)
    {
        ++deletions;
    };
    tree.AddObserver(&events);
    tree.ClearNodes();
    tree.RemoveObserver(&events);
    EXPECT_EQ(deletions, Depth + 2);
    // Builds the chain anew from the top level, because the node left over from the first chain is
    // gone.
    for (std::size_t i = 0; i < Depth; ++i)
        node = tree.AddChild(i == 0 ? nullptr : node, "n");
    // The tree's destructor tears the chain down.
}

// A large tree that goes whole (Clear, ClearNodes, its destructor) is freed by the helper thread and its pool by
// blocks: every record it held is released in the end, and the tree goes on working with a fresh pool.
TEST(LinkTreeDiscardTest, LargeTreesGoWholeAndTheirRecordsAreReleased)
{
    enum TWay
    {
        Clear,
        ClearNodes,
        Destroy
    };

    for (TWay way : {Clear, ClearNodes, Destroy})
    {
        SCOPED_TRACE(way);
        auto tree = std::make_unique<TLinkTree>();
        std::vector<std::weak_ptr<TZQURLLink>> records;
        // Long enough that the text needs memory of its own, which has to be released along with
        // the nodes.
        TLinkTreeNode *folder = tree->AddChild(nullptr, "A folder caption too long for a short string");
        for (int i = 0; i < 20000; ++i)
        {
            // True at i = 0 already, so the links go into the 200 folders and none directly below
            // the top node.
            if (i % 100 == 0)
                folder = tree->AddChild(tree->Root(), "Folder " + std::to_string(i));
            auto record = std::make_shared<TZQURLLink>();
            record->URL = "http://example.org/a/long/enough/address/" + std::to_string(i);
            records.push_back(record);
            // The record is moved into the tree, which makes the tree its sole owner; the weak
            // pointer above tells later whether it was released.
            tree->AddChild(folder, "Link " + std::to_string(i), std::move(record));
        }
        TZQURLLinkPtr kept = records[7].lock(); // still held elsewhere, as the link editor would
        std::size_t deletions = 0;
        TEvents events;
        events.Deleting = [&](TLinkTreeNode *)
        {
            ++deletions;
        };
        tree->AddObserver(&events);
        if (way == Clear)
            tree->Clear();
        else if (way == ClearNodes)
            tree->ClearNodes();
        else
            tree.reset();
        // 20000 links, 200 folders and the top node make 20201 events. Clear and the destructor
        // raise none, so observers cannot count on hearing of those nodes.
        EXPECT_EQ(deletions, way == ClearNodes ? 20201u : 0u);
        if (tree)
        {
            tree->RemoveObserver(&events);
            EXPECT_EQ(tree->Count(), 0u);
            TLinkTreeNode *again = tree->AddChild(nullptr, "Again", kept);
            EXPECT_EQ(tree->Root(), again);
            EXPECT_EQ(tree->Count(), 1u);
        }
        // Without waiting here the helper thread might still be at work, and the checks for
        // expired records would depend on timing.
        WaitForDisposals();
        // Record 7 is still held by kept, so it must be the one exception.
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].expired(), i != 7) << i;
        EXPECT_EQ(kept->URL, "http://example.org/a/long/enough/address/7");
    }
}

// The subtrees that a history keeps for undo go with the tree when it is emptied for a new document or goes
// with its history: every record is released, also those of the deleted folders.
TEST(LinkTreeDiscardTest, SubtreesKeptByTheHistoryGoWithTheTree)
{
    for (bool renew : {true, false})
    {
        SCOPED_TRACE(renew ? "ClearNodes" : "history, then tree destroyed");
        auto tree = std::make_unique<TLinkTree>();
        auto history = std::make_unique<TLinkHistory>(*tree);
        std::vector<std::weak_ptr<TZQURLLink>> records;
        std::vector<TLinkTreeNode *> folders;
        tree->AddChild(nullptr, "Root");
        for (int i = 0; i < 20000; ++i)
        {
            if (i % 100 == 0)
                folders.push_back(tree->AddChild(tree->Root(), "Folder " + std::to_string(i)));
            auto record = std::make_shared<TZQURLLink>();
            record->URL = "http://example.org/a/long/enough/address/" + std::to_string(i);
            records.push_back(record);
            tree->AddChild(folders.back(), "Link " + std::to_string(i), std::move(record));
        }
        // The history was attached while the tree was built, and its additions were recorded.
        // Forgetting them leaves the deletion below as the single step.
        history->Clear();
        history->BeginStep("Delete");
        // Every second folder goes, 100 of the 200 with 100 links each, so Root, 100 folders and
        // 10000 links remain.
        for (std::size_t i = 0; i < folders.size(); i += 2)
            tree->DeleteNode(folders[i]);
        history->EndStep();
        ASSERT_TRUE(history->CanUndo());
        EXPECT_EQ(tree->Count(), 1u + 100u + 10000u);
        if (renew)
        {
            // The history must let go of its kept subtrees here, as their steps belong to a
            // document that no longer exists.
            tree->ClearNodes();
            EXPECT_FALSE(history->CanUndo());
            EXPECT_EQ(tree->Count(), 0u);
            // The tree and its history go on working.
            history->BeginStep("Add");
            tree->AddChild(nullptr, "Again");
            history->EndStep();
            history->Undo();
            EXPECT_EQ(tree->Count(), 0u);
        }
        // The history refers to the tree, so it has to go first.
        history.reset();
        tree.reset();
        WaitForDisposals();
        // No record is held elsewhere in this test, so all must be released: those still in the
        // tree and those of the deleted folders.
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(records[i].expired()) << i;
    }
}
} // namespace
