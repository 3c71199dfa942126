// The link tree view: a Qt tree view over a TLinkTree, with the tree's multi-selection, the delayed
// selection event, in-place rename, the ghosted cut mark and dragging a node onto another.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeView>

#include "linktree/uLinkTree.h"

class QMimeData;
class QRubberBand;
class TLinkTreeDelegate;

// The three tree images of the link tree, by image index.
QIcon LinkTreeImage(int ImageIndex);

// Shows a TLinkTree to Qt's views. Every before/after pair of the tree becomes one begin/end pair of the
// model; a batch of the tree (BeginUpdate .. EndUpdate) becomes one reset. Indexes carry the node.
class TLinkTreeModel : public QAbstractItemModel, public ILinkTreeObserver
{
    Q_OBJECT
public:
    explicit TLinkTreeModel(TLinkTree &Tree, QObject *Parent = nullptr);
    ~TLinkTreeModel() override;

    TLinkTree &Tree() const
    {
        return FTree;
    }

    QModelIndex IndexOf(const TLinkTreeNode *Node) const;
    static TLinkTreeNode *NodeOf(const QModelIndex &Index);

    // Between the tree's BeginUpdate and EndUpdate: the model is being reset and must not be asked.
    bool Batching() const
    {
        return FBatching;
    }

    // What a filter shows: the nodes it finds, in tree order. TreeChanged: nodes came or went since it was
    // last asked.
    using TFilter = std::function<std::vector<TLinkTreeNode *>(bool TreeChanged)>;
    // Shows only the nodes that Filter finds and the folders above them, or the whole tree again when Filter
    // is none. While a filter is in force it is asked again after every change of the tree's structure.
    void SetFilter(TFilter Filter);

    bool Filtered() const
    {
        return static_cast<bool>(FFilter);
    }

    QModelIndex index(int Row, int Column, const QModelIndex &Parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &Child) const override;
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;

    // A mark on every node of a record (a link check's verdict): a small badge of Color over the node's image
    // and Tip as its tooltip. Marks follow the record, so they survive moves and never outlive it.
    void SetMark(const TZQURLLinkPtr &Record, const QColor &Color, const QString &Tip);
    void ClearMarks();

signals:
    void NodeStateChanged(TLinkTreeNode *Node);
    void TreeSelectionChanged(TLinkTreeNode *Node);
    void RenameRequestedFor(TLinkTreeNode *Node);
    void MarksChanged();

private:
    void BeforeInsert(TLinkTreeNode *Parent, std::size_t Row) override;
    void AfterInsert(TLinkTreeNode *Node) override;
    void BeforeRemove(TLinkTreeNode *Node) override;
    void AfterRemove(TLinkTreeNode *Parent, std::size_t Row) override;
    void BeforeReset() override;
    void AfterReset() override;
    void NodeChanged(TLinkTreeNode *Node) override;
    void SelectionChanged(TLinkTreeNode *Node) override;
    void UpdateBegun() override;
    void UpdateEnded() override;
    void RenameRequested(TLinkTreeNode *Node) override;
    void BeforeReorder(TLinkTreeNode *Parent) override;
    void AfterReorder(TLinkTreeNode *Parent) override;
    // A structural change is about to happen or has happened while filtered: one reset around it.
    void BeginFilteredChange();
    void EndFilteredChange();
    void ApplyFilter(bool TreeChanged);
    const std::vector<TLinkTreeNode *> *ShownChildren(const TLinkTreeNode *Parent) const;

    TLinkTree &FTree;
    bool FBatching = false;

    struct TMark
    {
        TZQURLLinkPtr Record; // kept, so that its address is never another record's
        QColor Color;
        QString Tip;
    };

    std::unordered_map<const TZQURLLink *, TMark> FMarks;

    TFilter FFilter;
    // While filtered, by the nodes' absolute index: each shown node's row among the shown (-1: not shown) and
    // the list of its shown children (-1: none); the top level's list apart. Flat arrays, because the view asks
    // for rows and children over and over.
    int ShownRow(const TLinkTreeNode *Node) const;
    std::vector<int> FShownRow;
    std::vector<int> FShownList;
    std::vector<std::vector<TLinkTreeNode *>> FShownLists;
    std::vector<TLinkTreeNode *> FShownTop;
    QModelIndexList FReorderFrom; // the persistent indexes while a reorder runs
    std::vector<TLinkTreeNode *> FReorderNodes;
};

// The view follows the tree as one of its observers: the focus moves and deletions reach the view's own events.
class TZQDCTreeView : public QTreeView, private ILinkTreeObserver
{
    Q_OBJECT
public:
    // Where on a row a point lies.
    enum class THitArea
    {
        Nowhere, // below the last row
        Indent,  // the indentation with the expand button
        Icon,    // the node's image
        Caption, // the node's text
        Beside,  // right of the caption
    };

    explicit TZQDCTreeView(TLinkTree &Tree, QWidget *Parent = nullptr);
    ~TZQDCTreeView() override;

    TLinkTree &Tree() const
    {
        return FTree;
    }

    TLinkTreeModel *Model() const
    {
        return FModel;
    }

    QModelIndex IndexOf(const TLinkTreeNode *Node) const
    {
        return FModel->IndexOf(Node);
    }

    // Opens every folder below Top (the whole tree when invalid) down to MaxOpenLevel, with one layout at the
    // end, as the "*" key does. Hides QTreeView::expandAll, which would open them all.
    void ExpandSubtree(const QModelIndex &Top);

    void expandAll()
    {
        ExpandSubtree(QModelIndex());
    }

    // Qt opens every folder above the row it scrolls to; for a node deeper than the view opens, the row
    // shown instead is its ancestor at MaxOpenLevel.
    void scrollTo(const QModelIndex &Index, ScrollHint Hint = EnsureVisible) override;

    // --- Settings --------------------------------------------------------------------------------------

    bool DragDropEnabled = false; // nodes can be dragged from their icon and dropped on other nodes
    bool CustomDragDrop = false;  // a drop goes to OnDragNodeEvent instead of the built-in move
    bool MultiSelect = true;      // Ctrl+click, Shift+click and the rubber band select several nodes
    bool ExpandOnDrag = true;     // a collapsed folder under a drag opens after DragExpandDelay
    int SelectDelay = 100;        // milliseconds from the last selection change to OnSelectionChanged
    int DragExpandDelay = 100;    // milliseconds
    // The pointer must move this far from the press on an icon before a drag starts: the usual 5 pixels
    // of the desktop, plus 2, so that a slightly shaky click on an icon stays a click.
    static constexpr int DragThreshold = 7;
    // The deepest level the view opens a folder at. Qt's view lays its rows out by recursing through the open
    // folders, so a chain nested deeper than this (a generated or hostile file) stays closed below it instead
    // of exhausting the stack; every other operation works on it as on any tree.
    static constexpr int MaxOpenLevel = 4000;

    // --- Events ----------------------------------------------------------------------------------------

    // Before the focused node moves; Node is the one about to be focused, the tree's Selected() is still
    // the one being left.
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Node, bool &AllowChange)> OnChanging;
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Node)> OnChange;
    // SelectDelay after the last change of the focus or the multi-selection, with the node last involved
    // (none when it has gone meanwhile).
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Node)> OnSelectionChanged;
    // An in-place rename was confirmed with S; raised before the caption becomes S.
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Node, std::string &S)> OnEdited;
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Node)> OnDeleteNode;
    std::function<void(TZQDCTreeView *Sender, TLinkTreeNode *Source, TLinkTreeNode *Destination)> OnDragNodeEvent;
    // The owner's own mouse-down, drag-over and drop handling, run beside the view's.
    std::function<void(TZQDCTreeView *Sender, QMouseEvent *Event)> OnMouseDown;
    std::function<void(TZQDCTreeView *Sender, QObject *Source, QPoint Pos, bool &Accept)> OnDragOver;
    std::function<void(TZQDCTreeView *Sender, QObject *Source, QPoint Pos)> OnDragDrop;

    // --- Operations ------------------------------------------------------------------------------------

    void DeleteNode(TLinkTreeNode *Node);
    // DeleteNode of each listed node from the last to the first, skipping the root and nodes already gone;
    // one batch for the view, however many nodes go.
    void DeleteNodes(const std::vector<TLinkTreeNode *> &Nodes);
    void ClearNodes();
    void CutNode(TLinkTreeNode *Node);
    void CutNodes(const std::vector<TLinkTreeNode *> &Nodes);
    bool PasteTo(TLinkTreeNode *Destination);
    // Ends an in-place rename that is open (keeping what was typed) or about to open.
    void EndRename();

    // The node under a point of the viewport, and where on it the point lies.
    THitArea HitTest(QPoint Pos, TLinkTreeNode **Node = nullptr) const;
    QRect IconRect(const QModelIndex &Index) const;
    QRect CaptionRect(const QModelIndex &Index) const;
    // The node under the pointer at the last press of the left button, if it is still in the tree.
    TLinkTreeNode *DragNode() const;
    // What a drag from this view carries: the view itself, whose DragNode() the drop moves.
    QMimeData *CreateDragData();

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

    // Runs the drag of DragNode(); Qt's drag loop blocks until the drop.
    virtual void BeginNodeDrag();

private:
    friend class TLinkTreeDelegate;
    void FocusChanging(TLinkTreeNode *Node, bool &Allow) override;
    void FocusChanged(TLinkTreeNode *Node) override;
    void NodeDeleting(TLinkTreeNode *Node) override;
    void ClickNode(TLinkTreeNode *Node, Qt::KeyboardModifiers Modifiers);
    void SelectRun(TLinkTreeNode *From, TLinkTreeNode *To);
    void SelectBand(const QRect &Band, Qt::KeyboardModifiers Modifiers);
    void CaptionEdited(TLinkTreeNode *Node, const QString &Text);
    void FollowSelection(TLinkTreeNode *Node);
    void FollowNode(TLinkTreeNode *Node);
    void AfterModelReset();
    // Opens the folders that a filter shows, as far as the view can lay them out quickly.
    void ExpandShown();
    void SelectDelayElapsed();
    void ExpandDelayElapsed();
    TZQDCTreeView *DragSource(const QDropEvent *Event) const;
    bool AcceptsDrag(QDropEvent *Event);

    TLinkTree &FTree;
    TLinkTreeModel *FModel;
    TLinkTreeDelegate *FDelegate;
    QTimer FSelectTimer;
    QPersistentModelIndex FSelectIndex; // the node last involved in a selection change
    bool FSelectFocused = false;        // it changed inside a batch: report the focused node then
    QTimer FExpandTimer;
    QPersistentModelIndex FHoverIndex; // the node under a drag
    QPersistentModelIndex FDragIndex;
    QPersistentModelIndex FAnchorIndex; // where a Shift+click run starts
    QPoint FPressPos;
    bool FDragArmed = false;
    // A second click on the focused node's caption renames it, once the time for a double click is over.
    QTimer FRenameTimer;
    QPersistentModelIndex FRenameIndex;
    bool FRenameArmed = false;
    QRubberBand *FBand = nullptr;
    QPoint FBandOrigin;
    bool FBanding = false;
};
