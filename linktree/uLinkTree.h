// The link tree: the document the user edits, as folders and links with shared link records, its
// structural operations, the selection, and the pending cut and paste.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/FixedPool.h"
#include "linktree/uZqUrlLink.h"

class TLinkTree;

// The three tree images: a closed folder, an open folder, a page with a globe.
enum TLinkImage : int
{
    ImgClosedFolder = 0,
    ImgOpenFolder = 1,
    ImgLink = 2,
};

class TLinkTreeNode
{
public:
    ~TLinkTreeNode();
    TLinkTreeNode(const TLinkTreeNode &) = delete;
    TLinkTreeNode &operator=(const TLinkTreeNode &) = delete;

    // Nodes live in their tree's pool: destroying one gives its room back there.
    static void operator delete(TLinkTreeNode *Node, std::destroying_delete_t);

    const TCompactString &Caption() const
    {
        return FCaption;
    }

    void SetCaption(std::string_view Caption);

    // Setting the record leaves the caption alone, and the reverse.
    const TZQURLLinkPtr &Record() const
    {
        return FRecord;
    }

    void SetRecord(TZQURLLinkPtr Record);

    int ImageIndex() const
    {
        return FImageIndex;
    }

    void SetImageIndex(int Index);

    int SelectedIndex() const
    {
        return FSelectedIndex;
    }

    void SetSelectedIndex(int Index);

    // Folder images when Folder, link images otherwise.
    void SetImages(bool Folder);

    bool HasChildren() const
    {
        return FHasChildren;
    }

    void SetHasChildren(bool HasChildren);

    bool Expanded() const
    {
        return FExpanded;
    }

    void SetExpanded(bool Expanded);

    bool CutMark() const
    {
        return FCut;
    }

    void SetCutMark(bool Cut);

    bool Selected() const
    {
        return FSelected;
    }

    TLinkTreeNode *Parent() const
    {
        return FParent;
    }

    std::size_t Count() const
    {
        return FChildren ? FChildren->size() : 0;
    }

    TLinkTreeNode *Item(std::size_t Position) const
    {
        return (*FChildren)[Position].get();
    }

    // Position among its siblings (top-level nodes count as siblings too).
    std::size_t Index() const
    {
        return FIndex;
    }

    // 0 for a top-level node.
    int Level() const
    {
        return FLevel;
    }

    // Whether Node is this node or lies in its subtree.
    bool Contains(const TLinkTreeNode *Node) const;

    TLinkTree &Tree() const
    {
        return *FTree;
    }

private:
    friend class TLinkTree;
    TLinkTreeNode(TLinkTree &Tree, TLinkTreeNode *Parent, TCompactString Caption, TZQURLLinkPtr Record) noexcept;

    using TNodeList = std::vector<std::unique_ptr<TLinkTreeNode>>;

    // 32-bit positions and small image numbers keep a node compact: large link files hold millions of them,
    // most of them links, which have no list of children at all.
    TLinkTree *FTree;
    TLinkTreeNode *FParent;
    std::unique_ptr<TNodeList> FChildren; // none until the node first has a child
    TCompactString FCaption;
    TZQURLLinkPtr FRecord;
    std::uint32_t FIndex = 0;
    std::uint32_t FAbsIndex = 0; // valid while the tree's pre-order cache is
    std::int32_t FSelPos = -1;   // slot in the selection list, -1 when not listed
    std::int32_t FPendPos = -1;  // slot in the pending cut list, -1 when not listed
    std::int32_t FLevel = 0;
    std::int16_t FImageIndex = ImgClosedFolder;
    std::int16_t FSelectedIndex = ImgClosedFolder;
    bool FHasChildren = false;
    bool FExpanded = false;
    bool FCut = false;
    bool FSelected = false;
    bool FRemoved = false; // taken out of the tree, kept alive until the running operation ends
    bool FFresh = false;   // added since the journal's step began: its own later changes need no record
};

// What an observer learns of the tree: every structural change as a before/after pair, every change of a
// node's shown state, the moves of the focus and each node that is about to be deleted. The tree keeps a list of
// observers and tells each of them in the order they were added; an observer overrides what it follows.
class ILinkTreeObserver
{
public:
    virtual ~ILinkTreeObserver() = default;

    // A node is about to become child Row of Parent (none: top level).
    virtual void BeforeInsert(TLinkTreeNode * /*Parent*/, std::size_t /*Row*/) {}

    virtual void AfterInsert(TLinkTreeNode * /*Node*/) {}

    // Node, still in place, is about to be removed with its subtree.
    virtual void BeforeRemove(TLinkTreeNode * /*Node*/) {}

    virtual void AfterRemove(TLinkTreeNode * /*Parent*/, std::size_t /*Row*/) {}

    // Every node is about to go, or has gone.
    virtual void BeforeReset() {}

    virtual void AfterReset() {}

    // Caption, record, images, marks or expanded state of Node changed.
    virtual void NodeChanged(TLinkTreeNode * /*Node*/) {}

    // The focused node or the multi-selection changed.
    virtual void SelectionChanged(TLinkTreeNode * /*Node*/) {}

    virtual void UpdateBegun() {}

    virtual void UpdateEnded() {}

    virtual void RenameRequested(TLinkTreeNode *) {}

    // The children of Parent (none: the top level) are about to change order, or have changed it.
    virtual void BeforeReorder(TLinkTreeNode *) {}

    virtual void AfterReorder(TLinkTreeNode *) {}

    // The caption, record, images or has-children mark of Node is about to change (not its expanded state,
    // selection or cut mark).
    virtual void ContentChanging(TLinkTreeNode *) {}

    // The focus is about to move to Node; the tree's Selected() is still the node being left. Clearing Allow
    // refuses the move, and the observers after this one are not asked.
    virtual void FocusChanging(TLinkTreeNode * /*Node*/, bool & /*Allow*/) {}

    // The focus has moved to Node (before the SelectionChanged of the same move).
    virtual void FocusChanged(TLinkTreeNode * /*Node*/) {}

    // DeleteNode, DeleteNodes or ClearNodes is about to take Node away; Node is still in place.
    virtual void NodeDeleting(TLinkTreeNode * /*Node*/) {}

    // Whether this observer has a use for NodeDeleting: a tree emptied whole walks its nodes to tell each
    // deletion only when one of its observers has.
    virtual bool HearsDeletions() const
    {
        return true;
    }
};

// What can be changed about a node and taken back.
enum class TNodeField
{
    Caption,
    Record,
    Images,
    HasChildren,
};

// Told of every change to the tree's content just before (or, for an insertion, just after) it is made, so
// that the change can be taken back. Changes to nodes added since the journal's step began are not told:
// taking back the addition takes them along.
class ILinkTreeJournal
{
public:
    virtual ~ILinkTreeJournal() = default;
    // Node has become child Node->Index() of its parent; ParentMark is the parent's has-children mark before.
    virtual void Inserted(TLinkTreeNode *Node, bool ParentMark) = 0;
    // Node, with its subtree, has left child Row of Parent; the journal keeps it from now on.
    virtual void Removed(std::unique_ptr<TLinkTreeNode> Node, TLinkTreeNode *Parent, std::size_t Row) = 0;
    // Field of Node is about to change.
    virtual void Changing(TLinkTreeNode *Node, TNodeField Field) = 0;
    // The children of Parent are about to change order.
    virtual void Reordering(TLinkTreeNode *Parent) = 0;
    // Every node is about to go without a way back (the tree is renewed or destroyed).
    virtual void Reset() = 0;
};

class TLinkTree
{
public:
    TLinkTree();
    ~TLinkTree();
    TLinkTree(const TLinkTree &) = delete;
    TLinkTree &operator=(const TLinkTree &) = delete;

    // --- Structure ---------------------------------------------------------------------------------------

    // Appends a node as the last child of Parent, or as the last top-level node when Parent is none. The new
    // node counts as a folder until its images are set, is collapsed, unmarked and not selected.
    TLinkTreeNode *AddChild(TLinkTreeNode *Parent, TCompactString Caption, TZQURLLinkPtr Record = nullptr);

    TLinkTreeNode *AddChild(TLinkTreeNode *Parent, std::string_view Caption, TZQURLLinkPtr Record = nullptr)
    {
        return AddChild(Parent, TCompactString(Caption), std::move(Record));
    }

    // Removes the node with its subtree, without deletion events. Records are not destroyed.
    void Remove(TLinkTreeNode *Node);
    void RemoveChildren(TLinkTreeNode *Node);
    // Removes every node; the selection and the pending cut become empty.
    void Clear();

    std::size_t TopCount() const
    {
        return FTop.size();
    }

    TLinkTreeNode *Top(std::size_t Position) const
    {
        return FTop[Position].get();
    }

    // The node at absolute index 0, or none in an empty tree.
    TLinkTreeNode *Root() const
    {
        return FTop.empty() ? nullptr : FTop.front().get();
    }

    // Pre-order enumeration of the whole tree.
    std::size_t Count() const
    {
        return FCount;
    }

    TLinkTreeNode *NodeAt(std::size_t AbsoluteIndex);
    std::size_t AbsoluteIndex(const TLinkTreeNode *Node);

    // The children of Parent (none: the top-level nodes), in order.
    std::vector<TLinkTreeNode *> ChildrenOf(const TLinkTreeNode *Parent) const;
    // Gives the children of Parent (none: the top level) the order of Order, which lists each of them once.
    void Reorder(TLinkTreeNode *Parent, const std::vector<TLinkTreeNode *> &Order);

    // --- Taking changes back -----------------------------------------------------------------------------

    // The journal that learns of every change, or none. It must outlive its time here or be set to none.
    void SetJournal(ILinkTreeJournal *Journal)
    {
        FJournal = Journal;
    }

    ILinkTreeJournal *Journal() const
    {
        return FJournal;
    }

    // The journal's step has ended: nodes added during it are recorded like any other from now on.
    void SealFreshNodes();
    // Takes Node and its subtree out of the tree and hands it over, without deletion events and without
    // telling the journal.
    std::unique_ptr<TLinkTreeNode> Extract(TLinkTreeNode *Node);
    // Puts a subtree that Extract or the journal took back as child Row of Parent (none: the top level),
    // unselected and unmarked, without telling the journal.
    TLinkTreeNode *Reinsert(TLinkTreeNode *Parent, std::size_t Row, std::unique_ptr<TLinkTreeNode> Node);
    // Takes back a subtree that Extract or the journal handed over and that its holder gives up for good. It
    // is freed with the tree's own nodes when the tree is next emptied whole or destroyed, so that a large
    // history goes with the tree's pool instead of node by node.
    void Abandon(std::unique_ptr<TLinkTreeNode> Node);

    // Visits every node in pre-order without recursion.
    void ForEach(const std::function<void(TLinkTreeNode *)> &Visit) const;

    // --- Selection ---------------------------------------------------------------------------------------

    TLinkTreeNode *Selected() const
    {
        return FFocused;
    }

    // As a plain click: asks the observers' FocusChanging, then makes Node the focused and only selected node and
    // tells their FocusChanged. Returns false when the change was refused.
    bool SetSelected(TLinkTreeNode *Node);
    // Moves the focus alone (as the keyboard and Ctrl+click do), with FocusChanging and FocusChanged.
    bool SetFocused(TLinkTreeNode *Node);
    // Adds a node to the multi-selection or takes it out.
    void SetNodeSelected(TLinkTreeNode *Node, bool Selected);
    void ClearSelection();
    // The selected nodes in the order in which they were selected, then the focused node when it is selected
    // and not already listed.
    std::vector<TLinkTreeNode *> MultiSelection() const;

    // --- Batches and editing -----------------------------------------------------------------------------

    void BeginUpdate();
    void EndUpdate();

    bool Updating() const
    {
        return FUpdateCount > 0;
    }

    // Asks the view to start the in-place rename of Node.
    void BeginRename(TLinkTreeNode *Node);

    // --- Deletion, cut and paste -------------------------------------------------------------------------

    // Removes Node and its subtree, telling NodeDeleting of every node just before it goes: post-order,
    // children from the last to the first.
    void DeleteNode(TLinkTreeNode *Node);
    // DeleteNode of each listed node, from the last to the first, skipping the root and nodes that an
    // earlier deletion took away.
    void DeleteNodes(const std::vector<TLinkTreeNode *> &Nodes);
    // Removes every node, telling NodeDeleting once for each in reverse pre-order.
    void ClearNodes();
    // Makes Node the pending node of a single move, in place of the previous one.
    void CutNode(TLinkTreeNode *Node);
    // Makes a copy of the list the pending list, in place of the previous one.
    void CutNodes(const std::vector<TLinkTreeNode *> &Nodes);
    // Carries out the pending move into Destination (none: the top level). A move into the moved node's
    // own subtree is refused and changes nothing; returns false then.
    bool PasteTo(TLinkTreeNode *Destination);
    // Copies Node's subtree as the last child of Parent; the copies share the records of the originals.
    TLinkTreeNode *CopySubtree(TLinkTreeNode *Node, TLinkTreeNode *Parent);

    TLinkTreeNode *PendingNode() const
    {
        return FPendingNode;
    }

    std::vector<TLinkTreeNode *> PendingList() const;

    // --- Observers ---------------------------------------------------------------------------------------

    // Observer is told of every change from now on, after those added before it. It must be removed before it
    // goes, and no observer is added or removed while the tree is telling them of a change.
    void AddObserver(ILinkTreeObserver *Observer);
    void RemoveObserver(ILinkTreeObserver *Observer);

private:
    friend class TLinkTreeNode;
    class TBatch;
    class TDeadNodes;

    // The list that holds the children of Parent (none: the top level), made for a node that has none yet.
    std::vector<std::unique_ptr<TLinkTreeNode>> &SiblingsOf(TLinkTreeNode *Parent);
    void Detach(TLinkTreeNode *Node);
    void Forget(TLinkTreeNode *Node);
    void Dispose(std::unique_ptr<TLinkTreeNode> Node);
    // Frees nodes that no longer belong to the tree, once the tree holds none at all: a large set goes with
    // the node pool to the helper thread, which frees the pool by blocks, and the tree takes a fresh pool.
    // Count is how many nodes the subtrees of Nodes hold; the abandoned subtrees go along.
    void DiscardAll(std::vector<std::unique_ptr<TLinkTreeNode>> Nodes, std::size_t Count);
    void BuryGraveyard();
    // Frees what each node holds of its own, leaving the nodes' room to their pool.
    static void TearDown(std::vector<TLinkTreeNode *> &Nodes);
    // Empties the tree, the selection and the pending cut without telling anyone.
    void DropAll();
    void BuildOrder();
    void NotifyChanged(TLinkTreeNode *Node);
    // Tells the journal, if any, that Field of Node is about to change.
    void Journal(TLinkTreeNode *Node, TNodeField Field);
    void ResetJournal();
    std::unique_ptr<TLinkTreeNode> TakeOut(TLinkTreeNode *Node);
    void NotifySelection(TLinkTreeNode *Node);
    void NotifyFocus(TLinkTreeNode *Node);
    // Before each node that a deletion takes away, while it is still in place.
    void NotifyDeleting(TLinkTreeNode *Node);
    bool AskChanging(TLinkTreeNode *Node);
    // Empties the multi-selection without telling anyone.
    void DropSelection();
    void ListRemove(std::vector<TLinkTreeNode *> &List, std::int32_t TLinkTreeNode::*Slot, TLinkTreeNode *Node);
    void ClearPendingList();
    bool PasteIntoOwnSubtree(TLinkTreeNode *Destination) const;

    // Before every member that holds nodes, so that it outlives them all.
    std::unique_ptr<TFixedPool> FNodePool;
    std::vector<std::unique_ptr<TLinkTreeNode>> FTop;
    std::size_t FCount = 0;
    std::vector<TLinkTreeNode *> FOrder; // pre-order cache
    bool FOrderValid = true;

    TLinkTreeNode *FFocused = nullptr;
    std::vector<TLinkTreeNode *> FSelection; // removed entries become null until compacted
    std::size_t FSelectionLive = 0;

    TLinkTreeNode *FPendingNode = nullptr;
    std::vector<TLinkTreeNode *> FPending;

    int FUpdateCount = 0;
    int FBatchDepth = 0;
    std::vector<std::unique_ptr<TLinkTreeNode>> FGraveyard;
    std::vector<std::unique_ptr<TLinkTreeNode>> FAbandoned; // given up by their holders, with their node count
    std::size_t FAbandonedCount = 0;
    std::vector<ILinkTreeObserver *> FObservers;
    ILinkTreeJournal *FJournal = nullptr;
    std::vector<TLinkTreeNode *> FFreshRoots; // the nodes marked fresh whose parent was not
};

// Many nodes change at once: one batch of the tree (BeginUpdate .. EndUpdate) for the guard's lifetime, so that
// a view is reset once at the end instead of following each change, even when a change throws.
class TTreeUpdate
{
public:
    explicit TTreeUpdate(TLinkTree &Tree)
        : FTree(Tree)
    {
        FTree.BeginUpdate();
    }

    ~TTreeUpdate()
    {
        FTree.EndUpdate();
    }

    TTreeUpdate(const TTreeUpdate &) = delete;
    TTreeUpdate &operator=(const TTreeUpdate &) = delete;

private:
    TLinkTree &FTree;
};

// A node a reader has just put into a tree, and whether it was read as a folder, which an empty one is too.
struct TPutNode
{
    TLinkTreeNode *Node;
    bool Folder;
};

// A node is a folder when its image index is 0; no node at all counts as a folder too.
bool IsFolder(const TLinkTreeNode *Node);
// The node itself when it is a folder, otherwise its parent (none for a top-level link).
TLinkTreeNode *FolderOf(TLinkTreeNode *Node);
