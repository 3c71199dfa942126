// The link tree: nodes, structural operations, selection, and the pending cut and paste. Every walk is
// iterative, so the depth of the tree never decides the depth of the call stack.
#include "linktree/uLinkTree.h"

#include <algorithm>
#include <cassert>
#include <utility>

#include "common/Disposer.h"

namespace
{
// The node after Node in pre-order within the subtree of Limit (none: the whole tree), or none.
TLinkTreeNode *NextInPreOrder(TLinkTreeNode *Node, const TLinkTreeNode *Limit, const TLinkTree &Tree)
{
    if (Node->Count() > 0)
        return Node->Item(0);
    // Climb until an ancestor has a next sibling. Limit is tested before its siblings are looked
    // at, so a detached subtree, whose root still holds its old parent and row, can be walked as
    // well. A childless Limit yields none at once.
    while (Node != Limit)
    {
        TLinkTreeNode *parent = Node->Parent();
        std::size_t next = Node->Index() + 1;
        // Top-level nodes have no parent to ask, so their siblings come from the tree itself.
        if (parent == nullptr)
            return next < Tree.TopCount() ? Tree.Top(next) : nullptr;
        if (next < parent->Count())
            return parent->Item(next);
        Node = parent;
    }
    return nullptr;
}
} // namespace

// Keeps nodes that an operation takes out of the tree alive until the outermost operation ends, so that
// lists of nodes handed in can still be checked for nodes that left meanwhile.
class TLinkTree::TBatch
{
public:
    explicit TBatch(TLinkTree &Tree)
        : FTree(Tree)
    {
        // The depth is counted because operations nest: DeleteNodes holds one batch while each
        // DeleteNode opens another, and only the end of the outermost buries the nodes.
        ++FTree.FBatchDepth;
    }

    ~TBatch()
    {
        if (--FTree.FBatchDepth == 0)
            FTree.BuryGraveyard();
    }

private:
    TLinkTree &FTree;
};

// Nodes that left their tree for good, with the pool they came from: their own strings and records are
// freed one by one, their room with the pool's blocks.
class TLinkTree::TDeadNodes : public TDisposable
{
public:
    // The nodes are kept as plain pointers: deleting one through unique_ptr would give its room
    // back to whatever pool its tree holds by then, not to this one.
    TDeadNodes(std::vector<std::unique_ptr<TLinkTreeNode>> Nodes, std::unique_ptr<TFixedPool> Pool)
        : FPool(std::move(Pool))
    {
        FNodes.reserve(Nodes.size());
        for (auto &node : Nodes)
            FNodes.push_back(node.release());
    }

    ~TDeadNodes() override
    {
        // Runs while FPool still stands, since members are destroyed only after this body.
        TLinkTree::TearDown(FNodes);
    }

private:
    std::unique_ptr<TFixedPool> FPool; // outlives the nodes, which lie in its blocks
    std::vector<TLinkTreeNode *> FNodes;
};

// --- TLinkTreeNode -----------------------------------------------------------------------------------------

TLinkTreeNode::TLinkTreeNode(TLinkTree &Tree,
                             TLinkTreeNode *Parent,
                             TCompactString Caption,
                             TZQURLLinkPtr Record) noexcept
    : FTree(&Tree)
    , FParent(Parent)
    , FCaption(std::move(Caption))
    , FRecord(std::move(Record))
    , FLevel(Parent ? Parent->FLevel + 1 : 0)
{
}

// A destroying delete: the language does not run the destructor first, so the node can still be
// asked for its pool. The pool has to outlive every node that is deleted this way.
void TLinkTreeNode::operator delete(TLinkTreeNode *Node, std::destroying_delete_t)
{
    if (Node == nullptr)
        return;
    // Fetched before the destructor runs, as FTree must not be read after it.
    TFixedPool &pool = *Node->FTree->FNodePool;
    Node->~TLinkTreeNode();
    pool.Free(Node);
}

TLinkTreeNode::~TLinkTreeNode()
{
    // Tear the subtree down level by level: a chain of unique_ptr destructors would recurse as deep as the
    // tree.
    if (!FChildren)
        return;
    TNodeList pending = std::move(*FChildren);
    while (!pending.empty())
    {
        std::unique_ptr<TLinkTreeNode> node = std::move(pending.back());
        pending.pop_back();
        if (node->FChildren)
        {
            for (auto &child : *node->FChildren)
                pending.push_back(std::move(child));
            // With its children moved to pending and the list gone, the node's own destructor
            // returns at once when it dies at the end of this turn, so the nesting stays at one
            // level.
            node->FChildren.reset();
        }
    }
}

// The setters share one order: the journal first, while the old value can still be read, then the
// change, then the observers. An equal value is not journalled, but the observers still hear of
// it.
void TLinkTreeNode::SetCaption(std::string_view Caption)
{
    if (FCaption != Caption)
        FTree->Journal(this, TNodeField::Caption);
    FCaption = Caption;
    FTree->NotifyChanged(this);
}

void TLinkTreeNode::SetRecord(TZQURLLinkPtr Record)
{
    if (Record != FRecord)
        FTree->Journal(this, TNodeField::Record);
    FRecord = std::move(Record);
    FTree->NotifyChanged(this);
}

void TLinkTreeNode::SetImageIndex(int Index)
{
    // This index and the selected index are journalled as the same field, Images.
    if (Index != FImageIndex)
        FTree->Journal(this, TNodeField::Images);
    FImageIndex = static_cast<std::int16_t>(Index);
    FTree->NotifyChanged(this);
}

void TLinkTreeNode::SetSelectedIndex(int Index)
{
    if (Index != FSelectedIndex)
        FTree->Journal(this, TNodeField::Images);
    FSelectedIndex = static_cast<std::int16_t>(Index);
    FTree->NotifyChanged(this);
}

// Decides more than the look: IsFolder goes by the closed folder image, so this also turns a node
// into a folder or a link for sorting and for FolderOf. Both indices change under a single journal
// entry.
void TLinkTreeNode::SetImages(bool Folder)
{
    if (FImageIndex != (Folder ? ImgClosedFolder : ImgLink) || FSelectedIndex != (Folder ? ImgOpenFolder : ImgLink))
        FTree->Journal(this, TNodeField::Images);
    FImageIndex = Folder ? ImgClosedFolder : ImgLink;
    FSelectedIndex = Folder ? ImgOpenFolder : ImgLink;
    FTree->NotifyChanged(this);
}

// The mark is kept apart from the real children: it can be set on a node that has none. AddChild
// and Reinsert set it on the parent, and TakeOut clears it when the last child leaves.
void TLinkTreeNode::SetHasChildren(bool HasChildren)
{
    if (HasChildren != FHasChildren)
        FTree->Journal(this, TNodeField::HasChildren);
    FHasChildren = HasChildren;
    FTree->NotifyChanged(this);
}

// Expansion is view state: the journal never hears of it, and the observers do only when it really
// changes.
void TLinkTreeNode::SetExpanded(bool Expanded)
{
    if (FExpanded == Expanded)
        return;
    FExpanded = Expanded;
    FTree->NotifyChanged(this);
}

void TLinkTreeNode::SetCutMark(bool Cut)
{
    if (FCut == Cut)
        return;
    FCut = Cut;
    FTree->NotifyChanged(this);
}

// A node contains itself, and none is contained by no node. Climbing from Node costs its depth,
// not the size of this subtree.
bool TLinkTreeNode::Contains(const TLinkTreeNode *Node) const
{
    for (; Node != nullptr; Node = Node->FParent)
    {
        if (Node == this)
            return true;
    }
    return false;
}

// --- TLinkTree: structure ----------------------------------------------------------------------------------

TLinkTree::TLinkTree()
    : FNodePool(std::make_unique<TFixedPool>(sizeof(TLinkTreeNode), alignof(TLinkTreeNode)))
{
}

TLinkTree::~TLinkTree()
{
    assert(FJournal == nullptr && "a journal goes before its tree");
    // Nobody is told about the nodes that go now.
    FObservers.clear();
    // The nodes go here, while FNodePool still stands, because deleting one returns its room to
    // the pool.
    DiscardAll(std::move(FTop), FCount);
}

// The list that owns the children of Parent, or the top-level nodes for none. It creates an empty
// list for a node without one, so const readers take ChildrenOf instead.
std::vector<std::unique_ptr<TLinkTreeNode>> &TLinkTree::SiblingsOf(TLinkTreeNode *Parent)
{
    if (!Parent)
        return FTop;
    if (!Parent->FChildren)
        Parent->FChildren = std::make_unique<TLinkTreeNode::TNodeList>();
    return *Parent->FChildren;
}

TLinkTreeNode *TLinkTree::AddChild(TLinkTreeNode *Parent, TCompactString Caption, TZQURLLinkPtr Record)
{
    auto &siblings = SiblingsOf(Parent);
    std::size_t row = siblings.size();
    // The mark as it was before the insertion, for the journal; it is overwritten below.
    bool parentMark = Parent && Parent->FHasChildren;
    for (auto *observer : FObservers)
        observer->BeforeInsert(Parent, row);
    // The node is built in room from the pool; when its unique_ptr lets it go, the node's own
    // operator delete hands that room back.
    std::unique_ptr<TLinkTreeNode> made(new (FNodePool->Allocate())
                                            TLinkTreeNode(*this, Parent, std::move(Caption), std::move(Record)));
    siblings.push_back(std::move(made));
    TLinkTreeNode *node = siblings.back().get();
    node->FIndex = static_cast<std::uint32_t>(row);
    if (Parent)
        Parent->FHasChildren = true;
    ++FCount;
    // The pre-order list is only marked stale here and rebuilt when an absolute index is next
    // asked for, so a run of insertions costs one rebuild.
    FOrderValid = false;
    if (FJournal)
    {
        // Below a node added in the same step nothing needs telling: taking that node back takes this one.
        node->FFresh = true;
        // A folder copied with 100 descendants is therefore journalled once, for its top node:
        // CopySubtree adds each parent before its children, so the rest find a fresh parent.
        if (Parent == nullptr || !Parent->FFresh)
        {
            FFreshRoots.push_back(node);
            FJournal->Inserted(node, parentMark);
        }
    }
    for (auto *observer : FObservers)
        observer->AfterInsert(node);
    return node;
}

// Must be called before the field changes, so that its old value can still be read. A fresh node
// is not journalled, as its insertion already covers it; a removed node is not shown to the
// observers.
void TLinkTree::Journal(TLinkTreeNode *Node, TNodeField Field)
{
    if (FJournal && !Node->FFresh)
        FJournal->Changing(Node, Field);
    if (!Node->FRemoved)
    {
        for (auto *observer : FObservers)
            observer->ContentChanging(Node);
    }
}

void TLinkTree::ResetJournal()
{
    FFreshRoots.clear();
    if (FJournal)
        FJournal->Reset();
}

// Ends the time in which new nodes are covered by their insertion: from here on changes to them
// are journalled one by one. Only the topmost new nodes are listed, so each of their subtrees is
// walked. The roots must still be alive.
void TLinkTree::SealFreshNodes()
{
    for (TLinkTreeNode *root : FFreshRoots)
    {
        for (TLinkTreeNode *node = root; node != nullptr; node = NextInPreOrder(node, root, *this))
            node->FFresh = false;
    }
    FFreshRoots.clear();
}

std::vector<TLinkTreeNode *> TLinkTree::ChildrenOf(const TLinkTreeNode *Parent) const
{
    // Gives the reference below something to bind to for a node without a child list, so that
    // reading creates none.
    static const TLinkTreeNode::TNodeList None;
    const auto &siblings = !Parent ? FTop : Parent->FChildren ? *Parent->FChildren : None;
    // The result is a copy, so the caller may reorder or remove children while going through it.
    std::vector<TLinkTreeNode *> result;
    result.reserve(siblings.size());
    for (const auto &child : siblings)
        result.push_back(child.get());
    return result;
}

// Order must name every child of Parent exactly once. SortFolder passes a rearranged copy of what
// ChildrenOf returned.
void TLinkTree::Reorder(TLinkTreeNode *Parent, const std::vector<TLinkTreeNode *> &Order)
{
    auto &siblings = SiblingsOf(Parent);
    assert(Order.size() == siblings.size());
    // Told while the old order still stands. Below a fresh parent the insertion covers it.
    if (FJournal && !(Parent && Parent->FFresh))
        FJournal->Reordering(Parent);
    for (auto *observer : FObservers)
        observer->BeforeReorder(Parent);
    std::vector<std::unique_ptr<TLinkTreeNode>> old = std::move(siblings);
    siblings.clear();
    siblings.reserve(old.size());
    // FIndex still holds the old rows here and serves as the lookup into old. With A, B, C at rows
    // 0, 1, 2 and the order C, A, B, slots 2, 0 and 1 are taken in turn. The rows may be
    // renumbered only after this loop.
    for (TLinkTreeNode *node : Order)
    {
        assert(node->FParent == Parent && old[node->FIndex].get() == node);
        siblings.push_back(std::move(old[node->FIndex]));
    }
    for (std::size_t i = 0; i < siblings.size(); ++i)
        siblings[i]->FIndex = static_cast<std::uint32_t>(i);
    FOrderValid = false;
    for (auto *observer : FObservers)
        observer->AfterReorder(Parent);
}

// Unlike Detach this does not tell the journal; the subtree passes to the caller, who can put it
// back with Reinsert.
std::unique_ptr<TLinkTreeNode> TLinkTree::Extract(TLinkTreeNode *Node)
{
    assert(Node != nullptr && !Node->FRemoved);
    return TakeOut(Node);
}

// Puts a subtree back under the parent it was taken from, without telling the journal. Because the
// parent is the same, the parent pointers and levels inside the subtree still hold and are left
// alone. Row may equal the number of siblings, which appends.
TLinkTreeNode *TLinkTree::Reinsert(TLinkTreeNode *Parent, std::size_t Row, std::unique_ptr<TLinkTreeNode> Node)
{
    assert(Node->FParent == Parent && Node->FTree == this);
    auto &siblings = SiblingsOf(Parent);
    assert(Row <= siblings.size());
    for (auto *observer : FObservers)
        observer->BeforeInsert(Parent, Row);
    TLinkTreeNode *node = Node.get();
    for (TLinkTreeNode *n = node; n != nullptr; n = NextInPreOrder(n, node, *this))
    {
        // Old marks and list positions must go: DropAll empties the selection and pending lists
        // without touching the nodes, so a position kept here could point at another node's slot.
        // Fresh is cleared so that later changes are journalled again.
        n->FRemoved = false;
        n->FFresh = false;
        n->FSelected = false;
        n->FCut = false;
        n->FSelPos = -1;
        n->FPendPos = -1;
        ++FCount;
    }
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(Row), std::move(Node));
    // Nodes from Row on have moved down by one. Inserting at row 1 among three siblings renumbers
    // rows 1 to 3 and leaves row 0 alone.
    for (std::size_t i = Row; i < siblings.size(); ++i)
        siblings[i]->FIndex = static_cast<std::uint32_t>(i);
    if (Parent)
        Parent->FHasChildren = true;
    FOrderValid = false;
    for (auto *observer : FObservers)
        observer->AfterInsert(node);
    return node;
}

// Takes the subtree out and settles who owns it: the journal, if there is one, so that the removal
// can be taken back, otherwise Dispose.
void TLinkTree::Detach(TLinkTreeNode *Node)
{
    TLinkTreeNode *parent = Node->FParent;
    std::size_t row = Node->FIndex;
    std::unique_ptr<TLinkTreeNode> owned = TakeOut(Node);
    if (FJournal)
        FJournal->Removed(std::move(owned), parent, row);
    else
        Dispose(std::move(owned));
}

std::unique_ptr<TLinkTreeNode> TLinkTree::TakeOut(TLinkTreeNode *Node)
{
    TLinkTreeNode *parent = Node->FParent;
    std::size_t row = Node->FIndex;
    // The observers hear this while the node is still in place, with its row and parent valid.
    for (auto *observer : FObservers)
        observer->BeforeRemove(Node);
    auto &siblings = SiblingsOf(parent);
    assert(row < siblings.size() && siblings[row].get() == Node);
    std::unique_ptr<TLinkTreeNode> owned = std::move(siblings[row]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(row));
    for (std::size_t i = row; i < siblings.size(); ++i)
        siblings[i]->FIndex = static_cast<std::uint32_t>(i);
    if (parent && siblings.empty())
        parent->FHasChildren = false;
    FOrderValid = false;
    // Forget clears the focus if it lay in the subtree. Comparing afterwards shows whether it did,
    // and the selection notice then waits until the observers have heard of the removal itself.
    TLinkTreeNode *focused = FFocused;
    Forget(Node);
    for (auto *observer : FObservers)
        observer->AfterRemove(parent, row);
    if (focused != FFocused)
        NotifySelection(nullptr);
    return owned;
}

// Takes a detached subtree out of the counts, the selection and the pending cut.
void TLinkTree::Forget(TLinkTreeNode *Node)
{
    // The subtree has left its parent's list already, but its inner links are whole and the walk
    // ends at Node.
    for (TLinkTreeNode *node = Node; node != nullptr; node = NextInPreOrder(node, Node, *this))
    {
        --FCount;
        node->FRemoved = true;
        if (node->FSelPos >= 0)
            ListRemove(FSelection, &TLinkTreeNode::FSelPos, node);
        node->FSelected = false;
        if (node->FPendPos >= 0)
            ListRemove(FPending, &TLinkTreeNode::FPendPos, node);
        if (FPendingNode == node)
            FPendingNode = nullptr;
        if (FFocused == node)
            FFocused = nullptr;
    }
}

void TLinkTree::Dispose(std::unique_ptr<TLinkTreeNode> Node)
{
    // Outside a batch the subtree is freed on return, when the parameter goes.
    if (FBatchDepth > 0)
        FGraveyard.push_back(std::move(Node));
}

// Frees Nodes, which hold Count nodes in all, either one by one or together with their whole pool.
// The tree must be empty by now, since in the second case it loses the pool its nodes lie in.
void TLinkTree::DiscardAll(std::vector<std::unique_ptr<TLinkTreeNode>> Nodes, std::size_t Count)
{
    // Below this a tree frees in less time than handing it over takes.
    constexpr std::size_t LargeTree = 4096;
    assert(FTop.empty() && FGraveyard.empty());
    // Subtrees that were abandoned earlier still occupy the pool, so they must join in before
    // Count can match its live nodes.
    for (auto &node : FAbandoned)
        Nodes.push_back(std::move(node));
    FAbandoned.clear();
    Count += std::exchange(FAbandonedCount, 0);
    // The pool goes only when no node of it lives on elsewhere (a journal may keep removed nodes).
    if (FNodePool->Live() < LargeTree || Count != FNodePool->Live())
        return; // Nodes frees them here
    auto dead = std::make_unique<TDeadNodes>(std::move(Nodes), std::move(FNodePool));
    // The tree stays usable and needs a pool for its next node.
    FNodePool = std::make_unique<TFixedPool>(sizeof(TLinkTreeNode), alignof(TLinkTreeNode));
    DisposeLater(std::move(dead));
}

void TLinkTree::BuryGraveyard()
{
    std::vector<std::unique_ptr<TLinkTreeNode>> graveyard = std::move(FGraveyard);
    FGraveyard.clear();
    // While the tree still has nodes its pool must stay, so the buried ones are simply freed on
    // return, when the local list goes.
    if (!FTop.empty())
        return;
    // FCount no longer includes these nodes, so they are counted afresh for DiscardAll.
    std::size_t count = 0;
    for (const auto &top : graveyard)
    {
        for (TLinkTreeNode *node = top.get(); node != nullptr; node = NextInPreOrder(node, top.get(), *this))
            ++count;
    }
    DiscardAll(std::move(graveyard), count);
}

// Takes back a removed subtree that its keeper gives up. It is not freed at once but waits for
// DiscardAll, where its count lets the whole pool go together.
void TLinkTree::Abandon(std::unique_ptr<TLinkTreeNode> Node)
{
    assert(Node->FTree == this && Node->FRemoved);
    for (TLinkTreeNode *node = Node.get(); node != nullptr; node = NextInPreOrder(node, Node.get(), *this))
        ++FAbandonedCount;
    FAbandoned.push_back(std::move(Node));
}

// Runs only the destructors and returns no room to the pool, which is why it serves TDeadNodes
// alone, whose pool goes as a whole. Like the node's destructor it works from a list instead of
// recursing.
void TLinkTree::TearDown(std::vector<TLinkTreeNode *> &Nodes)
{
    while (!Nodes.empty())
    {
        TLinkTreeNode *node = Nodes.back();
        Nodes.pop_back();
        if (node->FChildren)
        {
            for (auto &child : *node->FChildren)
                Nodes.push_back(child.release());
            // The released entries are null now, and the destructor below would read through them
            // if the list stayed.
            node->FChildren.reset();
        }
        node->~TLinkTreeNode();
    }
}

// Slot names the member that holds the node's position in List, so one routine serves the
// selection and the pending cut. The slot is emptied rather than erased: no other position shifts,
// and a loop running over the list, as in PasteTo, keeps its place.
void TLinkTree::ListRemove(std::vector<TLinkTreeNode *> &List, std::int32_t TLinkTreeNode::*Slot, TLinkTreeNode *Node)
{
    List[static_cast<std::size_t>(Node->*Slot)] = nullptr;
    Node->*Slot = -1;
    if (&List == &FSelection)
        --FSelectionLive;
}

// Takes the subtree out in one piece, without the deletion notice that DeleteNode gives for each
// node. None and nodes already removed are ignored.
void TLinkTree::Remove(TLinkTreeNode *Node)
{
    if (Node == nullptr || Node->FRemoved)
        return;
    Detach(Node);
}

void TLinkTree::RemoveChildren(TLinkTreeNode *Node)
{
    // None does not stand for the top level here, unlike in ChildrenOf.
    if (Node == nullptr)
        return;
    // From the last child back, so that no sibling has to be renumbered.
    while (Node->Count() > 0)
        Remove(Node->Item(Node->Count() - 1));
}

// With a journal this can be taken back, as DropAll hands it the top-level nodes; ClearNodes is
// the way that cannot. Deletion notices are not sent.
void TLinkTree::Clear()
{
    for (auto *observer : FObservers)
        observer->BeforeReset();
    bool hadFocus = FFocused != nullptr;
    DropAll();
    for (auto *observer : FObservers)
        observer->AfterReset();
    if (hadFocus)
        NotifySelection(nullptr);
}

void TLinkTree::DropAll()
{
    std::vector<std::unique_ptr<TLinkTreeNode>> top = std::move(FTop);
    FTop.clear();
    // Only nodes that live on past this call need the mark: in the graveyard, where lists of nodes
    // are still checked against it, or with the journal.
    if (FBatchDepth > 0 || FJournal)
    {
        for (auto &node : top)
        {
            for (TLinkTreeNode *n = node.get(); n != nullptr; n = NextInPreOrder(n, node.get(), *this))
                n->FRemoved = true;
        }
    }
    const std::size_t count = std::exchange(FCount, 0);
    FOrder.clear();
    // An empty list is the right order for an empty tree.
    FOrderValid = true;
    FFocused = nullptr;
    FSelection.clear();
    FSelectionLive = 0;
    FPendingNode = nullptr;
    FPending.clear();
    // Three top-level nodes are told with the rows 2, 1, 0 and so come back at 0, 1, 2, each row
    // being within reach when its turn comes.
    if (FJournal)
    {
        // The last first, so that taking the removals back in reverse puts each at its own row.
        for (std::size_t i = top.size(); i-- > 0;)
            FJournal->Removed(std::move(top[i]), nullptr, i);
        return;
    }
    if (FBatchDepth > 0)
    {
        for (auto &node : top)
            Dispose(std::move(node));
    }
    else
        DiscardAll(std::move(top), count);
}

void TLinkTree::BuildOrder()
{
    FOrder.clear();
    FOrder.reserve(FCount);
    for (TLinkTreeNode *node = Root(); node != nullptr; node = NextInPreOrder(node, nullptr, *this))
    {
        // This number means something only while FOrderValid holds; AbsoluteIndex rebuilds before
        // reading it.
        node->FAbsIndex = static_cast<std::uint32_t>(FOrder.size());
        FOrder.push_back(node);
    }
    FOrderValid = true;
}

// Rows count from 0 over the whole tree in pre-order, collapsed branches included. Past the end
// the result is none.
TLinkTreeNode *TLinkTree::NodeAt(std::size_t AbsoluteIndex)
{
    if (!FOrderValid)
        BuildOrder();
    return AbsoluteIndex < FOrder.size() ? FOrder[AbsoluteIndex] : nullptr;
}

// Node must be in the tree: a rebuild does not reach removed nodes, which keep an old number.
std::size_t TLinkTree::AbsoluteIndex(const TLinkTreeNode *Node)
{
    if (!FOrderValid)
        BuildOrder();
    return Node->FAbsIndex;
}

void TLinkTree::ForEach(const std::function<void(TLinkTreeNode *)> &Visit) const
{
    for (TLinkTreeNode *node = Root(); node != nullptr; node = NextInPreOrder(node, nullptr, *this))
        Visit(node);
}

// --- Selection ---------------------------------------------------------------------------------------------

bool TLinkTree::AskChanging(TLinkTreeNode *Node)
{
    bool allow = true;
    // The first refusal settles it; the observers after it are not asked.
    for (std::size_t i = 0; allow && i < FObservers.size(); ++i)
        FObservers[i]->FocusChanging(Node, allow);
    return allow;
}

bool TLinkTree::SetSelected(TLinkTreeNode *Node)
{
    // Selecting the focused node again asks nobody, but still reduces a multiple selection to that
    // node and sends the selection notice.
    bool moves = Node != FFocused;
    if (moves && !AskChanging(Node))
        return false;
    // Nothing is touched before the observers have agreed, so a refusal leaves selection and focus
    // as they were.
    DropSelection();
    FFocused = Node;
    if (Node)
    {
        Node->FSelected = true;
        Node->FSelPos = 0;
        FSelection.push_back(Node);
        FSelectionLive = 1;
    }
    if (moves)
        NotifyFocus(Node);
    NotifySelection(Node);
    return true;
}

// Moves the focus alone: the selected nodes stay as they are, though a selection notice still goes
// out.
bool TLinkTree::SetFocused(TLinkTreeNode *Node)
{
    if (Node == FFocused)
        return true;
    if (!AskChanging(Node))
        return false;
    FFocused = Node;
    NotifyFocus(Node);
    NotifySelection(Node);
    return true;
}

void TLinkTree::SetNodeSelected(TLinkTreeNode *Node, bool Selected)
{
    if (Node == nullptr || Node->FSelected == Selected)
        return;
    Node->FSelected = Selected;
    if (Selected)
    {
        // Drop the slots of removed and deselected nodes once they are the larger part of the list.
        if (FSelection.size() > 64 && FSelectionLive * 2 < FSelection.size())
        {
            // With 100 slots and 40 of them live, 80 is below 100, so the list shrinks to 40, the
            // positions are rewritten to match, and the new node takes slot 40.
            std::erase(FSelection, nullptr);
            for (std::size_t i = 0; i < FSelection.size(); ++i)
                FSelection[i]->FSelPos = static_cast<std::int32_t>(i);
        }
        Node->FSelPos = static_cast<std::int32_t>(FSelection.size());
        FSelection.push_back(Node);
        ++FSelectionLive;
    }
    else if (Node->FSelPos >= 0)
        ListRemove(FSelection, &TLinkTreeNode::FSelPos, Node);
    NotifySelection(Node);
}

// Sends no notice; that is left to the caller, which may have more to change first.
void TLinkTree::DropSelection()
{
    for (TLinkTreeNode *node : FSelection)
    {
        if (node)
        {
            node->FSelected = false;
            node->FSelPos = -1;
        }
    }
    FSelection.clear();
    FSelectionLive = 0;
}

void TLinkTree::ClearSelection()
{
    DropSelection();
    NotifySelection(FFocused);
}

std::vector<TLinkTreeNode *> TLinkTree::MultiSelection() const
{
    std::vector<TLinkTreeNode *> result;
    result.reserve(FSelectionLive + 1);
    for (TLinkTreeNode *node : FSelection)
    {
        if (node)
            result.push_back(node);
    }
    // A focused node can carry the mark without a slot of its own. The test of its position keeps
    // it from being listed twice.
    if (FFocused && FFocused->FSelected && FFocused->FSelPos < 0)
        result.push_back(FFocused);
    return result;
}

// --- Batches, notifications --------------------------------------------------------------------------------

void TLinkTree::BeginUpdate()
{
    // Pairs may nest; only the outermost BeginUpdate and its EndUpdate reach the observers.
    if (FUpdateCount++ == 0)
    {
        for (auto *observer : FObservers)
            observer->UpdateBegun();
    }
}

void TLinkTree::EndUpdate()
{
    assert(FUpdateCount > 0);
    if (--FUpdateCount == 0)
    {
        for (auto *observer : FObservers)
            observer->UpdateEnded();
    }
}

void TLinkTree::BeginRename(TLinkTreeNode *Node)
{
    if (Node == nullptr)
        return;
    // The tree changes nothing itself; it passes the request on to the observers.
    for (auto *observer : FObservers)
        observer->RenameRequested(Node);
}

void TLinkTree::NotifyChanged(TLinkTreeNode *Node)
{
    // Lets the setters work on a detached node without the observers hearing of a node that has
    // left the tree.
    if (Node->FRemoved)
        return;
    for (auto *observer : FObservers)
        observer->NodeChanged(Node);
}

void TLinkTree::NotifyFocus(TLinkTreeNode *Node)
{
    for (auto *observer : FObservers)
        observer->FocusChanged(Node);
}

void TLinkTree::NotifyDeleting(TLinkTreeNode *Node)
{
    for (auto *observer : FObservers)
        observer->NodeDeleting(Node);
}

void TLinkTree::NotifySelection(TLinkTreeNode *Node)
{
    for (auto *observer : FObservers)
        observer->SelectionChanged(Node);
}

void TLinkTree::AddObserver(ILinkTreeObserver *Observer)
{
    // Only the pointer is kept, so an observer must be removed before it dies. Observers are told
    // in the order in which they were added.
    FObservers.push_back(Observer);
}

void TLinkTree::RemoveObserver(ILinkTreeObserver *Observer)
{
    std::erase(FObservers, Observer);
}

// --- Deletion, cut and paste -------------------------------------------------------------------------------

void TLinkTree::DeleteNode(TLinkTreeNode *Node)
{
    if (Node == nullptr || Node->FRemoved)
        return;
    // A deletion handler may itself remove nodes of this subtree. The batch keeps them alive, so
    // that current and parent can still be read afterwards.
    TBatch batch(*this);
    TLinkTreeNode *current = Node;
    for (;;)
    {
        // Children go from the last to the first, each after its own subtree.
        while (current->Count() > 0)
            current = current->Item(current->Count() - 1);
        // Read before the handler runs. For a folder F holding A and B, with C inside B, the order
        // is C, B, A, F.
        TLinkTreeNode *parent = current->FParent;
        bool last = current == Node;
        NotifyDeleting(current);
        if (!current->FRemoved)
            Detach(current);
        // A removed parent means that a handler took a larger part away, including what was left
        // to do here.
        if (last || parent == nullptr || parent->FRemoved)
            return;
        current = parent;
    }
}

void TLinkTree::DeleteNodes(const std::vector<TLinkTreeNode *> &Nodes)
{
    TBatch batch(*this);
    for (std::size_t i = Nodes.size(); i-- > 0;)
    {
        TLinkTreeNode *node = Nodes[i];
        // The root is spared and asked for anew each turn. A node that went with a listed ancestor
        // is recognised by its mark, which the batch keeps readable.
        if (node == nullptr || node->FRemoved || node == Root())
            continue;
        DeleteNode(node);
    }
}

void TLinkTree::ClearNodes()
{
    // Emptying the document for a new one: nothing before it can be taken back.
    ResetJournal();
    // Set aside so that DropAll frees the nodes instead of handing them to the journal. TRestore
    // puts it back on every way out, an exception from a handler included.
    ILinkTreeJournal *journal = std::exchange(FJournal, nullptr);

    struct TRestore
    {
        TLinkTree &Tree;
        ILinkTreeJournal *Journal;

        ~TRestore()
        {
            Tree.FJournal = Journal;
        }
    } restore{*this, journal};

    bool hadFocus = FFocused != nullptr;
    for (auto *observer : FObservers)
        observer->BeforeReset();
    // The list of all nodes is needed only if some observer wants to hear of each deletion.
    if (std::any_of(FObservers.begin(), FObservers.end(), [](const auto *O) { return O->HearsDeletions(); }))
    {
        if (!FOrderValid)
            BuildOrder();
        // Taken over as a list of its own, since handlers may change the tree while it is gone
        // through; the tree's order then counts as stale.
        std::vector<TLinkTreeNode *> order = std::move(FOrder);
        FOrderValid = false;
        // Each node is told while the tree is still whole, the last in pre-order first; the tree then goes at
        // once. What a deletion handler takes away meanwhile is not told again.
        TBatch batch(*this);
        for (std::size_t i = order.size(); i-- > 0;)
        {
            if (!order[i]->FRemoved)
                NotifyDeleting(order[i]);
        }
    }
    // Whatever a deletion handler added meanwhile goes too.
    DropAll();
    for (auto *observer : FObservers)
        observer->AfterReset();
    if (hadFocus)
        NotifySelection(nullptr);
}

void TLinkTree::CutNode(TLinkTreeNode *Node)
{
    // The old mark goes first, so cutting the same node again leaves it marked. None just cancels
    // the cut. The list kept by CutNodes is separate and untouched.
    if (FPendingNode)
        FPendingNode->SetCutMark(false);
    FPendingNode = Node;
    if (Node)
        Node->SetCutMark(true);
}

void TLinkTree::ClearPendingList()
{
    for (TLinkTreeNode *node : FPending)
    {
        if (node)
        {
            node->FPendPos = -1;
            node->SetCutMark(false);
        }
    }
    FPending.clear();
}

void TLinkTree::CutNodes(const std::vector<TLinkTreeNode *> &Nodes)
{
    ClearPendingList();
    FPending.reserve(Nodes.size());
    for (TLinkTreeNode *node : Nodes)
    {
        // A position already given marks a duplicate without a search: A, B, A yields A at 0 and B
        // at 1.
        if (node == nullptr || node->FRemoved || node->FPendPos >= 0)
            continue;
        node->FPendPos = static_cast<std::int32_t>(FPending.size());
        FPending.push_back(node);
        node->SetCutMark(true);
    }
}

std::vector<TLinkTreeNode *> TLinkTree::PendingList() const
{
    std::vector<TLinkTreeNode *> result;
    for (TLinkTreeNode *node : FPending)
    {
        if (node)
            result.push_back(node);
    }
    return result;
}

// Climbs from Destination and looks for a pending node on the way, which costs its depth however
// many nodes were cut.
bool TLinkTree::PasteIntoOwnSubtree(TLinkTreeNode *Destination) const
{
    for (TLinkTreeNode *node = Destination; node != nullptr; node = node->FParent)
    {
        if (node->FPendPos >= 0)
            return true;
    }
    return false;
}

// Moves by copying and then deleting the originals, so the pasted nodes are new ones. A single cut
// comes before the list. False means that the destination lies inside what was cut, and then
// nothing has changed; with nothing pending the result is true.
bool TLinkTree::PasteTo(TLinkTreeNode *Destination)
{
    TBatch batch(*this);
    // A single cut pasted onto itself skips this branch and stays pending.
    if (FPendingNode && Destination != FPendingNode)
    {
        TLinkTreeNode *node = FPendingNode;
        if (node->Contains(Destination))
            return false;
        node->SetCutMark(false);
        CopySubtree(node, Destination);
        DeleteNode(node);
        FPendingNode = nullptr;
        return true;
    }
    if (FPending.empty())
        return true;
    // Checked for the whole list before the first copy, so a refusal never leaves half of it
    // moved.
    if (PasteIntoOwnSubtree(Destination))
        return false;
    // Entries that an earlier entry took away (its descendants) are null by now and are skipped.
    for (std::size_t i = 0; i < FPending.size(); ++i)
    {
        // Read anew each turn: DeleteNode empties the slots of whatever leaves the tree. If folder
        // F and its child C were cut in that order, C travels inside the copy of F and its own
        // slot is null here.
        TLinkTreeNode *entry = FPending[i];
        if (entry == nullptr)
            continue;
        CopySubtree(entry, Destination);
        DeleteNode(entry);
    }
    ClearPendingList();
    return true;
}

TLinkTreeNode *TLinkTree::CopySubtree(TLinkTreeNode *Node, TLinkTreeNode *Parent)
{
    // Copying a node into its own subtree would keep adding to the source while it is walked. A
    // Parent of none is the top level and passes.
    if (Node == nullptr || Node->Contains(Parent))
        return nullptr;
    auto copyOne = [this](TLinkTreeNode *Source, TLinkTreeNode *Into)
    {
        TLinkTreeNode *copy = AddChild(Into, Source->FCaption, Source->FRecord);
        // Written directly, without the setters, so that one change notice covers both. Expansion,
        // selection and the cut mark are not carried over.
        copy->FImageIndex = Source->FImageIndex;
        copy->FSelectedIndex = Source->FSelectedIndex;
        NotifyChanged(copy);
        return copy;
    };
    TLinkTreeNode *top = copyOne(Node, Parent);

    struct TStep
    {
        TLinkTreeNode *Source;
        TLinkTreeNode *Copy;
        // The row of the Source child to copy next; the entry is done when it equals the child
        // count.
        std::size_t Next;
    };

    std::vector<TStep> stack{{Node, top, 0}};
    while (!stack.empty())
    {
        TStep &step = stack.back();
        if (step.Next == step.Source->Count())
        {
            stack.pop_back();
            continue;
        }
        // Next is advanced before the push below, which may move the stack's storage and leave
        // step dangling.
        TLinkTreeNode *child = step.Source->Item(step.Next++);
        TLinkTreeNode *copy = copyOne(child, step.Copy);
        stack.push_back({child, copy, 0});
    }
    return top;
}

// --- Folder rules ------------------------------------------------------------------------------------------

bool IsFolder(const TLinkTreeNode *Node)
{
    // None stands for the top level and counts as a folder. The image decides, not the children,
    // so an empty folder is still one.
    return Node == nullptr || Node->ImageIndex() == ImgClosedFolder;
}

TLinkTreeNode *FolderOf(TLinkTreeNode *Node)
{
    // The folder that something placed at Node belongs in: the folder itself, or the parent of a
    // link. A top-level link gives none, the top level.
    return IsFolder(Node) ? Node : Node->Parent();
}
