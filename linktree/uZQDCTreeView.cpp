// The link tree view over a TLinkTree, with its delegate and the drag of a node.
#include "linktree/uZQDCTreeView.h"

#include <cstdlib>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QStyledItemDelegate>

namespace
{
// The payload of a drag between link tree views: which view the drag came from. It stays inside this
// program, so the view itself can be carried.
class TNodeMimeData : public QMimeData
{
public:
    explicit TNodeMimeData(TZQDCTreeView *Source)
        : FSource(Source)
    {
        setData("application/x-stravio-link-node", QByteArray());
    }

    // Null once the view the drag started in has been destroyed, because QPointer clears itself
    // then; DragSource passes that null on.
    TZQDCTreeView *Source() const
    {
        return FSource;
    }

private:
    QPointer<TZQDCTreeView> FSource;
};
} // namespace

// --- The delegate: selection, images and the cut mark come from the tree --------------------------------

class TLinkTreeDelegate : public QStyledItemDelegate
{
public:
    explicit TLinkTreeDelegate(TZQDCTreeView *View)
        : QStyledItemDelegate(View)
        , FView(View)
    {
    }

    // Opens the protected initStyleOption to IconRect and CaptionRect, so that hit tests measure
    // the very icon and text that are painted.
    void Option(QStyleOptionViewItem *Option, const QModelIndex &Index) const
    {
        initStyleOption(Option, Index);
    }

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
        if (node && node->CutMark())
        {
            // A node waiting to be moved is drawn ghosted.
            Painter->save();
            Painter->setOpacity(0.4);
            // The base paint calls the virtual initStyleOption below, so a ghosted row still gets
            // its selection and icon from the tree. The save and restore around it keep the
            // opacity from leaking into the rows painted next.
            QStyledItemDelegate::paint(Painter, Option, Index);
            Painter->restore();
            return;
        }
        QStyledItemDelegate::paint(Painter, Option, Index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base call comes first because it fills the option from the model; the state and icon
        // set below must overwrite its values, not be overwritten by them.
        QStyledItemDelegate::initStyleOption(Option, Index);
        TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
        if (node == nullptr)
            return;
        // The view keeps no selection of its own: the tree's multi-selection is what is drawn.
        if (node->Selected())
            Option->state |= QStyle::State_Selected;
        else
            Option->state &= ~QStyle::State_Selected;
        // Focus and selection can differ: a Ctrl+click on a selected node focuses it and takes it
        // out of the selection. Such a node is drawn without the highlight but still with its
        // selected image.
        bool focused = node == FView->Tree().Selected();
        Option->icon = LinkTreeImage(node->Selected() || focused ? node->SelectedIndex() : node->ImageIndex());
    }

private:
    TZQDCTreeView *FView;
};

// --- TZQDCTreeView -----------------------------------------------------------------------------------------

TZQDCTreeView::TZQDCTreeView(TLinkTree &Tree, QWidget *Parent)
    : QTreeView(Parent)
    , FTree(Tree)
    , FModel(new TLinkTreeModel(Tree, this))
    , FDelegate(new TLinkTreeDelegate(this))
{
    setModel(FModel);
    setItemDelegate(FDelegate);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    // Qt's own selection stays empty, so there is nothing to keep in step with the tree's. Only
    // Qt's current index is used, which is why it is moved with NoUpdate throughout.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    // Qt starts no drags here; mouseMoveEvent does so itself, and only for a press on an icon.
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setIconSize(QSize(16, 16));
    connect(FModel, &TLinkTreeModel::MarksChanged, viewport(), qOverload<>(&QWidget::update));
    // The editor commits a rename through the model; the owner hears of it as this view's event.
    FModel->OnEdited = [this](TLinkTreeNode *Node, std::string &Caption)
    {
        if (OnEdited)
            OnEdited(this, Node, Caption);
    };

    FTree.AddObserver(this);

    FSelectTimer.setSingleShot(true);
    // A coarse timer may fire up to a twentieth of its interval early; the selection event waits the whole
    // delay after the last change.
    FSelectTimer.setTimerType(Qt::PreciseTimer);
    connect(&FSelectTimer, &QTimer::timeout, this, &TZQDCTreeView::SelectDelayElapsed);
    FRenameTimer.setSingleShot(true);
    connect(&FRenameTimer,
            &QTimer::timeout,
            this,
            [this]
            {
                // The wait lasts a double-click interval, in which the node may have been removed
                // or the focus may have moved on; either one cancels the rename.
                TLinkTreeNode *node = TLinkTreeModel::NodeOf(FRenameIndex);
                if (node != nullptr && node == FTree.Selected())
                    edit(FRenameIndex);
            });
    FExpandTimer.setSingleShot(true);
    connect(&FExpandTimer, &QTimer::timeout, this, &TZQDCTreeView::ExpandDelayElapsed);

    connect(FModel, &TLinkTreeModel::TreeSelectionChanged, this, &TZQDCTreeView::FollowSelection);
    connect(FModel, &TLinkTreeModel::NodeStateChanged, this, &TZQDCTreeView::FollowNode);
    connect(FModel, &TLinkTreeModel::RenameRequestedFor, this, [this](TLinkTreeNode *Node) { edit(IndexOf(Node)); });
    // Connected after setModel, so Qt's own reset handling, which drops its expanded rows and
    // current index, has already run when AfterModelReset puts them back.
    connect(FModel, &QAbstractItemModel::modelReset, this, &TZQDCTreeView::AfterModelReset);
    connect(this,
            &QTreeView::expanded,
            this,
            [this](const QModelIndex &Index)
            {
                TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
                // However it was asked for (a click, a key, a drag, the tree's own state), a folder too deep for
                // the view's layout is closed again before any layout recurses into it.
                if (node && node->Level() >= MaxOpenLevel)
                    return collapse(Index);
                // What a filter opens is not the user's expansion, which comes back when the filter goes.
                if (node && !FModel->Filtered())
                    node->SetExpanded(true);
            });
    connect(this,
            &QTreeView::collapsed,
            this,
            [this](const QModelIndex &Index)
            {
                // The collapse of a folder that is too deep also arrives here, so outside a filter
                // the tree's expanded state is cleared along with the view's.
                if (TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index); node && !FModel->Filtered())
                    node->SetExpanded(false);
            });
}

TZQDCTreeView::~TZQDCTreeView()
{
    // The tree holds plain pointers to its observers and is called here, so the tree must outlive
    // the view.
    FTree.RemoveObserver(this);
}

// Without a handler Allow stays as it came, so this view refuses nothing. When a handler clears
// it, SetSelected or SetFocused returns false, and the click, band and key code below stops or
// steps back on that result.
void TZQDCTreeView::FocusChanging(TLinkTreeNode *Node, bool &Allow)
{
    if (OnChanging)
        OnChanging(this, Node, Allow);
}

void TZQDCTreeView::FocusChanged(TLinkTreeNode *Node)
{
    if (OnChange)
        OnChange(this, Node);
}

void TZQDCTreeView::NodeDeleting(TLinkTreeNode *Node)
{
    if (OnDeleteNode)
        OnDeleteNode(this, Node);
}

// Follows the handler as it is at the time of the call: with none set, this view gives a tree that
// is emptied whole no cause to walk its nodes.
bool TZQDCTreeView::HearsDeletions() const
{
    return static_cast<bool>(OnDeleteNode);
}

// --- Operations ----------------------------------------------------------------------------------------

void TZQDCTreeView::DeleteNode(TLinkTreeNode *Node)
{
    FTree.DeleteNode(Node);
}

void TZQDCTreeView::DeleteNodes(const std::vector<TLinkTreeNode *> &Nodes)
{
    // A list of one is followed by the view as a single removal. From two on, the batch costs one
    // reset, after which AfterModelReset opens the folders again and shows the focus.
    if (Nodes.size() <= 1)
    {
        FTree.DeleteNodes(Nodes);
        return;
    }
    TTreeUpdate batch(FTree);
    FTree.DeleteNodes(Nodes);
}

void TZQDCTreeView::ClearNodes()
{
    FTree.ClearNodes();
}

void TZQDCTreeView::CutNode(TLinkTreeNode *Node)
{
    FTree.CutNode(Node);
}

void TZQDCTreeView::CutNodes(const std::vector<TLinkTreeNode *> &Nodes)
{
    FTree.CutNodes(Nodes);
}

bool TZQDCTreeView::PasteTo(TLinkTreeNode *Destination)
{
    // Only a pending list of two or more is worth a reset; a single pending node, such as the one
    // dropEvent cuts, moves without a batch. In the batched case the result is worked out before
    // the guard ends the batch, and the view is up to date again when the caller gets it.
    if (FTree.PendingNode() == nullptr && FTree.PendingList().size() > 1)
    {
        TTreeUpdate batch(FTree);
        return FTree.PasteTo(Destination);
    }
    return FTree.PasteTo(Destination);
}

// --- Hit tests -----------------------------------------------------------------------------------------

QRect TZQDCTreeView::IconRect(const QModelIndex &Index) const
{
    // The order matters: the view's general settings first, then the row's rectangle, then the
    // delegate's data for this index. The style places the icon from all three. The result is in
    // viewport coordinates, like the mouse positions it is compared with.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(Index);
    FDelegate->Option(&option, Index);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect TZQDCTreeView::CaptionRect(const QModelIndex &Index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(Index);
    FDelegate->Option(&option, Index);
    QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The text rectangle reaches the right edge of the row; only the caption itself counts.
    int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a margin of 3 and a caption 60 pixels wide this gives 66: a text rectangle of 200
    // shrinks to 66, while one of 50 stays at 50 because the row cuts the caption off.
    int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    text.setWidth(std::min(text.width(), width));
    return text;
}

// Node, when given, receives the node of the row even for Indent and Beside, and null only when no
// row lies under Pos. Callers can therefore use it unchecked after Icon or Caption. Beside is what
// the earlier tests leave over, mainly the room to the right of the caption.
TZQDCTreeView::THitArea TZQDCTreeView::HitTest(QPoint Pos, TLinkTreeNode **Node) const
{
    QModelIndex index = indexAt(Pos);
    if (Node)
        *Node = TLinkTreeModel::NodeOf(index);
    if (!index.isValid())
        return THitArea::Nowhere;
    if (IconRect(index).contains(Pos))
        return THitArea::Icon;
    if (CaptionRect(index).contains(Pos))
        return THitArea::Caption;
    if (Pos.x() < IconRect(index).left())
        return THitArea::Indent;
    return THitArea::Beside;
}

TLinkTreeNode *TZQDCTreeView::DragNode() const
{
    return TLinkTreeModel::NodeOf(FDragIndex);
}

// --- Mouse and keyboard --------------------------------------------------------------------------------

void TZQDCTreeView::mousePressEvent(QMouseEvent *Event)
{
    // The handler runs before the hit test, so whatever it changes in the tree is already taken
    // into account below.
    if (OnMouseDown)
        OnMouseDown(this, Event);
    QPoint pos = Event->position().toPoint();
    TLinkTreeNode *node = nullptr;
    THitArea area = HitTest(pos, &node);
    FRenameTimer.stop();
    // Must be worked out before ClickNode moves the focus. Afterwards the node would be the
    // focused one on a first click too, and every plain click on a caption would lead to a rename.
    FRenameArmed = Event->button() == Qt::LeftButton && Event->modifiers() == Qt::NoModifier
                   && area == THitArea::Caption && node == FTree.Selected();
    if (Event->button() == Qt::LeftButton)
    {
        FDragIndex = IndexOf(node);
        FPressPos = pos;
        FDragArmed = node != nullptr && DragDropEnabled && area == THitArea::Icon;
    }
    setFocus(Qt::MouseFocusReason);

    if (area == THitArea::Icon || area == THitArea::Caption)
    {
        // A press of another button on a selected node leaves a multi-selection whole; on an
        // unselected node it selects that node like a left click.
        if (Event->button() == Qt::LeftButton || !node->Selected())
            ClickNode(node, Event->modifiers());
        return;
    }
    QModelIndex index = IndexOf(node);
    QRect row = visualRect(index);
    // The row's rectangle starts after the indentation, and the expand button takes the last step
    // before it. With a left edge of 60 and an indentation of 20, the button covers x from 40 to
    // 59.
    QRect button(row.left() - indentation(), row.top(), indentation(), row.height());
    if (area == THitArea::Indent && button.contains(pos) && FModel->rowCount(index) > 0)
    {
        setExpanded(index, !isExpanded(index));
        return;
    }
    if (Event->button() == Qt::LeftButton)
    {
        // Reached from empty space, from beside a caption and from the indent outside the button.
        // The band is made once, belongs to the viewport and is reused for later drags.
        FBanding = true;
        FBandOrigin = pos;
        if (FBand == nullptr)
            FBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        FBand->setGeometry(QRect(pos, QSize()));
        FBand->show();
    }
}

void TZQDCTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    QPoint pos = Event->position().toPoint();
    if (FBanding)
    {
        // Normalized because a drag up or to the left gives a rectangle of negative size.
        FBand->setGeometry(QRect(FBandOrigin, pos).normalized());
        return;
    }
    QPoint moved = pos - FPressPos;
    // Once the mouse has gone this far the rename is off, even if it comes back to the caption
    // before the release.
    if (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)
        FRenameArmed = false;
    if (FDragArmed && (Event->buttons() & Qt::LeftButton))
    {
        if (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)
        {
            // Disarmed before the drag starts, because the drag runs its own event loop and must
            // not be started a second time from within it.
            FDragArmed = false;
            if (DragNode() != nullptr)
                BeginNodeDrag();
        }
    }
}

void TZQDCTreeView::mouseReleaseEvent(QMouseEvent *Event)
{
    FDragArmed = false;
    if (FRenameArmed && Event->button() == Qt::LeftButton)
    {
        FRenameArmed = false;
        TLinkTreeNode *node = nullptr;
        if (HitTest(Event->position().toPoint(), &node) == THitArea::Caption && node == FTree.Selected())
        {
            FRenameIndex = IndexOf(node);
            // Waiting out the double-click interval gives a second click the chance to stop the
            // timer, so that a double click opens the folder instead of the editor.
            FRenameTimer.start(QApplication::doubleClickInterval());
        }
    }
    if (FBanding && Event->button() == Qt::LeftButton)
    {
        // Cleared before SelectBand, whose changes to the tree can run handlers; by then the band
        // is over.
        FBanding = false;
        QRect band = QRect(FBandOrigin, Event->position().toPoint()).normalized();
        FBand->hide();
        SelectBand(band, Event->modifiers());
    }
}

void TZQDCTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    FRenameTimer.stop();
    // The release that ends the double click would otherwise find the rename still armed and start
    // the timer again.
    FRenameArmed = false;
    TLinkTreeNode *node = nullptr;
    THitArea area = HitTest(Event->position().toPoint(), &node);
    if (area != THitArea::Icon && area != THitArea::Caption)
        return;
    QModelIndex index = IndexOf(node);
    if (FModel->rowCount(index) > 0)
        setExpanded(index, !isExpanded(index));
    // Sent by hand because the base class handler, which would send it, is not called. Listeners
    // hear of it after the folder has been toggled.
    emit doubleClicked(index);
}

void TZQDCTreeView::ExpandSubtree(const QModelIndex &Top)
{
    // Marked first and laid out once at the end, so that the cost does not grow with each folder opened.
    scheduleDelayedItemsLayout();
    // An explicit stack takes the place of recursion, so depth costs no call stack. Children are
    // pushed from last to first, so the first is popped first and folders open in tree order. An
    // invalid Top stands for the whole tree.
    std::vector<TLinkTreeNode *> pending;
    if (TLinkTreeNode *top = TLinkTreeModel::NodeOf(Top))
        pending.push_back(top);
    else
        for (std::size_t i = FTree.TopCount(); i-- > 0;)
            pending.push_back(FTree.Top(i));
    while (!pending.empty())
    {
        TLinkTreeNode *node = pending.back();
        pending.pop_back();
        // A folder at the limit would be closed again by the expanded handler, so it is skipped
        // together with everything below it.
        if (node->Count() == 0 || node->Level() >= MaxOpenLevel)
            continue;
        expand(IndexOf(node));
        for (std::size_t i = node->Count(); i-- > 0;)
            pending.push_back(node->Item(i));
    }
}

void TZQDCTreeView::scrollTo(const QModelIndex &Index, ScrollHint Hint)
{
    const TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
    if (node == nullptr || node->Level() <= MaxOpenLevel)
        return QTreeView::scrollTo(Index, Hint);
    // Qt opens every ancestor of the row it scrolls to, but a folder at MaxOpenLevel does not stay
    // open. The climb ends at the deepest row that can be shown: with a limit of 100, a node at
    // level 103 is replaced by its ancestor at level 100.
    while (node->Level() > MaxOpenLevel)
        node = node->Parent();
    QTreeView::scrollTo(IndexOf(node), Hint);
}

void TZQDCTreeView::keyPressEvent(QKeyEvent *Event)
{
    if (Event->key() == Qt::Key_Asterisk && currentIndex().isValid())
        ExpandSubtree(currentIndex());
    else
        QTreeView::keyPressEvent(Event);
    // The keys move Qt's current index; the tree's focus follows it, unless its handler refuses.
    TLinkTreeNode *node = TLinkTreeModel::NodeOf(currentIndex());
    // On a refusal Qt's current index has already moved, so FollowSelection puts it back on the
    // node that kept the focus.
    if (node != nullptr && node != FTree.Selected() && !FTree.SetSelected(node))
        FollowSelection(FTree.Selected());
}

void TZQDCTreeView::focusInEvent(QFocusEvent *Event)
{
    QTreeView::focusInEvent(Event);
    // Qt puts its current index on the first row when the view gets the focus without one; the tree's
    // focus is what counts.
    if (!FModel->Batching() && TLinkTreeModel::NodeOf(currentIndex()) != FTree.Selected())
        selectionModel()->setCurrentIndex(IndexOf(FTree.Selected()), QItemSelectionModel::NoUpdate);
}

void TZQDCTreeView::ClickNode(TLinkTreeNode *Node, Qt::KeyboardModifiers Modifiers)
{
    if (MultiSelect && (Modifiers & Qt::ControlModifier))
    {
        // The focus is asked for first, so a refusal leaves the selection and the anchor
        // untouched. Ctrl is tested before Shift, so with both held the node is toggled.
        if (!FTree.SetFocused(Node))
            return;
        FTree.SetNodeSelected(Node, !Node->Selected());
        FAnchorIndex = IndexOf(Node);
        return;
    }
    if (MultiSelect && (Modifiers & Qt::ShiftModifier))
    {
        // The anchor must be settled before SetFocused, since its fallback is the node focused
        // until now. A Shift+click does not move the anchor, so a second one selects a new run
        // from the same start.
        TLinkTreeNode *anchor = TLinkTreeModel::NodeOf(FAnchorIndex);
        if (anchor == nullptr)
            anchor = FTree.Selected() ? FTree.Selected() : Node;
        if (!FTree.SetFocused(Node))
            return;
        SelectRun(anchor, Node);
        return;
    }
    if (FTree.SetSelected(Node))
        FAnchorIndex = IndexOf(Node);
}

// Selects the rows shown from From to To, in that order, in place of the selection.
void TZQDCTreeView::SelectRun(TLinkTreeNode *From, TLinkTreeNode *To)
{
    QModelIndex from = IndexOf(From);
    QModelIndex to = IndexOf(To);
    std::vector<TLinkTreeNode *> run;
    // The start has no rectangle when it is not among the laid out rows, for example inside a
    // closed folder; then only To is selected.
    if (visualRect(from).isValid())
    {
        bool down = visualRect(from).top() <= visualRect(to).top();
        // Walks from From towards To, so the tree lists the nodes in that order: from row 5 to row
        // 3 it is 5, 4, 3. The run is complete before the selection is touched.
        for (QModelIndex index = from; index.isValid(); index = down ? indexBelow(index) : indexAbove(index))
        {
            run.push_back(TLinkTreeModel::NodeOf(index));
            if (index == to)
                break;
        }
    }
    else
        run.push_back(To);
    FTree.ClearSelection();
    for (TLinkTreeNode *node : run)
        FTree.SetNodeSelected(node, true);
}

// The rubber band selects every row it touches; with Ctrl they are added to the selection.
void TZQDCTreeView::SelectBand(const QRect &Band, Qt::KeyboardModifiers Modifiers)
{
    std::vector<TLinkTreeNode *> touched;
    // Starts at the topmost visible row and compares heights only. With rows 20 pixels high, a
    // band from 25 to 45 skips the row 0 to 19, takes 20 to 39 and 40 to 59, and stops at the row
    // starting at 60. A click without movement is a band one pixel high.
    for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index))
    {
        QRect row = visualRect(index);
        if (row.top() > Band.bottom())
            break;
        if (row.bottom() >= Band.top())
            touched.push_back(TLinkTreeModel::NodeOf(index));
    }
    if (!MultiSelect && touched.size() > 1)
        touched.resize(1);
    // A refused focus leaves the selection as it was. A band that touches no row asks for no focus
    // and, without Ctrl, just clears the selection.
    if (!touched.empty() && !FTree.SetFocused(touched.front()))
        return;
    if (!(Modifiers & Qt::ControlModifier))
        FTree.ClearSelection();
    for (TLinkTreeNode *node : touched)
        FTree.SetNodeSelected(node, true);
}

void TZQDCTreeView::EndRename()
{
    // Also calls off a rename that is still waiting for its timer, whether or not an editor is
    // open.
    FRenameTimer.stop();
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
    {
        // Committed before closing, since closing the editor does not save its text by itself.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// --- Following the tree --------------------------------------------------------------------------------

void TZQDCTreeView::FollowSelection(TLinkTreeNode *Node)
{
    if (FModel->Batching())
    {
        // Indexes cannot be made while the model is being reset; the reset's end shows the focus.
        FSelectIndex = QPersistentModelIndex();
        // Tells SelectDelayElapsed to ask the tree for its focused node when the timer fires, in
        // place of the index that could not be made.
        FSelectFocused = true;
    }
    else
    {
        FSelectIndex = IndexOf(Node);
        FSelectFocused = false;
        // The current index follows the tree's focus, not Node, which is kept only for the delayed
        // event.
        TLinkTreeNode *focused = FTree.Selected();
        QModelIndex current = IndexOf(focused);
        if (currentIndex() != current)
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        if (current.isValid())
            scrollTo(current);
    }
    viewport()->update();
    // Each change starts the wait anew, so a burst gives one event. With a delay of 200 ms,
    // changes at 0, 100 and 250 ms are reported once, at 450 ms.
    FSelectTimer.start(SelectDelay);
}

void TZQDCTreeView::FollowNode(TLinkTreeNode *Node)
{
    if (FModel->Filtered())
        return; // every shown folder stays open while filtered
    QModelIndex index = IndexOf(Node);
    // The comparison ends the round trip: setExpanded makes the view signal back, which sets the
    // node's state, and by then the two agree.
    if (isExpanded(index) != Node->Expanded())
        setExpanded(index, Node->Expanded());
}

void TZQDCTreeView::AfterModelReset()
{
    if (FModel->Filtered())
    {
        ExpandShown();
        // The filter may hide the focused node; it then has no valid index and there is nothing to
        // scroll to.
        if (TLinkTreeNode *focused = FTree.Selected(); focused && IndexOf(focused).isValid())
        {
            selectionModel()->setCurrentIndex(IndexOf(focused), QItemSelectionModel::NoUpdate);
            scrollTo(IndexOf(focused));
        }
        return;
    }
    // Collected first and opened afterwards, because each expand calls back into SetExpanded and
    // should not do so while the tree is being walked. The scroll comes last, when the rows have
    // their places.
    std::vector<TLinkTreeNode *> open;
    FTree.ForEach(
        [&open](TLinkTreeNode *Node)
        {
            if (Node->Expanded())
                open.push_back(Node);
        });
    for (TLinkTreeNode *node : open)
        expand(IndexOf(node));
    if (TLinkTreeNode *focused = FTree.Selected())
    {
        QModelIndex current = IndexOf(focused);
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        scrollTo(current);
    }
}

void TZQDCTreeView::ExpandShown()
{
    // The shown folders open in tree order until a few screens of rows are shown: laying out every row of a
    // search that finds half the tree would cost far more than the search. A hit further down opens its
    // folders when it is stepped to (scrollTo opens what holds it), and the user can open the rest.
    constexpr int RowBudget = 4000;
    int rows = FModel->rowCount(QModelIndex());
    std::vector<QModelIndex> pending;
    for (int row = FModel->rowCount(QModelIndex()); row-- > 0;)
        pending.push_back(FModel->index(row, 0, QModelIndex()));
    // The budget is checked before a folder opens, so the last one may overshoot it: at 3990 rows,
    // a folder with 50 children still opens and brings the count to 4040.
    while (!pending.empty() && rows < RowBudget)
    {
        QModelIndex index = pending.back();
        pending.pop_back();
        int children = FModel->rowCount(index);
        if (children == 0)
            continue;
        expand(index);
        rows += children;
        for (int row = children; row-- > 0;)
            pending.push_back(FModel->index(row, 0, index));
    }
}

void TZQDCTreeView::SelectDelayElapsed()
{
    // The handler can be given null, for instance when nothing is focused.
    TLinkTreeNode *node = FSelectFocused ? FTree.Selected() : TLinkTreeModel::NodeOf(FSelectIndex);
    if (OnSelectionChanged)
        OnSelectionChanged(this, node);
}

// --- Drag and drop -------------------------------------------------------------------------------------

void TZQDCTreeView::BeginNodeDrag()
{
    // The caller has checked that there is a node to drag. The drag object takes over the payload,
    // and the result of exec is not needed because the receiving view's dropEvent carries out the
    // move.
    TLinkTreeNode *node = DragNode();
    auto *drag = new QDrag(this);
    drag->setMimeData(CreateDragData());
    drag->setPixmap(LinkTreeImage(node->ImageIndex()).pixmap(16, 16));
    drag->exec(Qt::MoveAction);
}

QMimeData *TZQDCTreeView::CreateDragData()
{
    return new TNodeMimeData(this);
}

TZQDCTreeView *TZQDCTreeView::DragSource(const QDropEvent *Event) const
{
    // A drag started by a link tree view names that view as its source; the payload is the second
    // way to find it. Null means that the drag came from elsewhere.
    if (auto *view = qobject_cast<TZQDCTreeView *>(Event->source()))
        return view;
    if (auto *mime = dynamic_cast<const TNodeMimeData *>(Event->mimeData()))
        return mime->Source();
    return nullptr;
}

bool TZQDCTreeView::AcceptsDrag(QDropEvent *Event)
{
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, Event->source(), Event->position().toPoint(), accept);
    // The handler can only widen what is accepted: if it leaves accept false, a drag from a link
    // tree view is still taken while DragDropEnabled is set.
    if (!accept)
        accept = DragDropEnabled && DragSource(Event) != nullptr;
    if (accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
    return accept;
}

void TZQDCTreeView::dragEnterEvent(QDragEnterEvent *Event)
{
    AcceptsDrag(Event);
}

void TZQDCTreeView::dragMoveEvent(QDragMoveEvent *Event)
{
    if (!AcceptsDrag(Event))
        return;
    QModelIndex hover = indexAt(Event->position().toPoint());
    // Move events keep coming while the mouse stays on one row, so the timer is restarted only
    // when the row changes; otherwise the delay might never run out.
    if (hover != FHoverIndex)
    {
        FHoverIndex = hover;
        if (ExpandOnDrag && hover.isValid())
            FExpandTimer.start(DragExpandDelay);
        else
            FExpandTimer.stop();
    }
}

void TZQDCTreeView::dragLeaveEvent(QDragLeaveEvent *)
{
    FExpandTimer.stop();
    FHoverIndex = QPersistentModelIndex();
}

void TZQDCTreeView::ExpandDelayElapsed()
{
    QModelIndex hover = FHoverIndex;
    // Checked again when the timer fires, since the row may have gone or been opened in the
    // meantime.
    if (hover.isValid() && FModel->rowCount(hover) > 0 && !isExpanded(hover))
        expand(hover);
}

void TZQDCTreeView::dropEvent(QDropEvent *Event)
{
    FExpandTimer.stop();
    FHoverIndex = QPersistentModelIndex();
    QPoint pos = Event->position().toPoint();
    if (TZQDCTreeView *source = DragSource(Event))
    {
        TLinkTreeNode *node = nullptr;
        THitArea area = HitTest(pos, &node);
        // The dragged node is recorded in the view where the button was pressed, which need not be
        // this one.
        TLinkTreeNode *dragged = source->DragNode();
        if (node && dragged && (area == THitArea::Icon || area == THitArea::Caption))
        {
            if (CustomDragDrop && OnDragNodeEvent)
                OnDragNodeEvent(this, dragged, node);
            else if (&source->Tree() == &FTree)
            {
                // The move goes through the tree's pending cut, so it replaces a cut that was
                // still waiting. PasteTo refuses a drop into the dragged node's own subtree, which
                // leaves the tree as it was. Nodes of another tree reach only the custom handler.
                CutNode(dragged);
                PasteTo(node);
            }
        }
        Event->acceptProposedAction();
    }
    // Told of every drop, including those from outside, and after a move between nodes has been
    // made, so the handler sees the tree in its new shape.
    if (OnDragDrop)
        OnDragDrop(this, Event->source(), pos);
}
