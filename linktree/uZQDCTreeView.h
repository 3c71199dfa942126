// The link tree view: a Qt tree view over a TLinkTree, with the tree's multi-selection, the delayed
// selection event, in-place rename, the ghosted cut mark and dragging a node onto another.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QPersistentModelIndex>
#include <QPoint>
#include <QTimer>
#include <QTreeView>

#include "linktree/LinkTreeModel.h"
#include "linktree/uLinkTree.h"

class QMimeData;
class QRubberBand;
class TLinkTreeDelegate;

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
    bool HearsDeletions() const override;
    void ClickNode(TLinkTreeNode *Node, Qt::KeyboardModifiers Modifiers);
    void SelectRun(TLinkTreeNode *From, TLinkTreeNode *To);
    void SelectBand(const QRect &Band, Qt::KeyboardModifiers Modifiers);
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
