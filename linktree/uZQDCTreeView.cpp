// The link tree view and the model adapter that shows a TLinkTree to it.
#include "linktree/uZQDCTreeView.h"

#include <array>
#include <cstdlib>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRubberBand>
#include <QStyledItemDelegate>

namespace
{
#include "linktree/icons/folder_closed.xpm"
#include "linktree/icons/folder_open.xpm"
#include "linktree/icons/link_page.xpm"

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

    TZQDCTreeView *Source() const
    {
        return FSource;
    }

private:
    QPointer<TZQDCTreeView> FSource;
};

int RowOf(const TLinkTreeNode *Node)
{
    return static_cast<int>(Node->Index());
}
} // namespace

QIcon LinkTreeImage(int ImageIndex)
{
    static const std::array<QIcon, 3> images{
        QIcon(QPixmap(folder_closed_xpm)), QIcon(QPixmap(folder_open_xpm)), QIcon(QPixmap(link_page_xpm))};
    if (ImageIndex < 0 || ImageIndex >= static_cast<int>(images.size()))
        return QIcon();
    return images[static_cast<std::size_t>(ImageIndex)];
}

namespace
{
// The node's image with a round badge in its lower right corner.
QIcon MarkedImage(int ImageIndex, const QColor &Color)
{
    QPixmap pixmap = LinkTreeImage(ImageIndex).pixmap(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Color);
    painter.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    return QIcon(pixmap);
}
} // namespace

// --- TLinkTreeModel ----------------------------------------------------------------------------------------

TLinkTreeModel::TLinkTreeModel(TLinkTree &Tree, QObject *Parent)
    : QAbstractItemModel(Parent)
    , FTree(Tree)
{
    FTree.AddObserver(this);
}

TLinkTreeModel::~TLinkTreeModel()
{
    FTree.RemoveObserver(this);
}

QModelIndex TLinkTreeModel::IndexOf(const TLinkTreeNode *Node) const
{
    if (Node == nullptr)
        return QModelIndex();
    if (FFilter)
    {
        int row = ShownRow(Node);
        return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TLinkTreeNode *>(Node));
    }
    return createIndex(RowOf(Node), 0, const_cast<TLinkTreeNode *>(Node));
}

int TLinkTreeModel::ShownRow(const TLinkTreeNode *Node) const
{
    // A node that left the tree may still be asked for: its old index then names another node or none.
    std::size_t at = FTree.AbsoluteIndex(Node);
    return at < FShownRow.size() && FTree.NodeAt(at) == Node ? FShownRow[at] : -1;
}

const std::vector<TLinkTreeNode *> *TLinkTreeModel::ShownChildren(const TLinkTreeNode *Parent) const
{
    if (Parent == nullptr)
        return &FShownTop;
    std::size_t at = FTree.AbsoluteIndex(Parent);
    if (at >= FShownList.size() || FShownList[at] < 0)
        return nullptr;
    return &FShownLists[static_cast<std::size_t>(FShownList[at])];
}

void TLinkTreeModel::SetFilter(TFilter Filter)
{
    beginResetModel();
    FFilter = std::move(Filter);
    if (FFilter)
        ApplyFilter(false);
    else
    {
        FShownRow = {};
        FShownList = {};
        FShownLists = {};
        FShownTop = {};
    }
    endResetModel();
}

void TLinkTreeModel::ApplyFilter(bool TreeChanged)
{
    std::vector<TLinkTreeNode *> hits = FFilter(TreeChanged);
    FTree.NodeAt(0); // the absolute indexes are current from here on
    FShownRow.assign(FTree.Count(), -1);
    FShownList.assign(FTree.Count(), -1);
    FShownLists.clear();
    FShownTop.clear();
    // Hits come in tree order and a folder comes before what it holds, so each node that becomes shown
    // (a hit, or a folder above one) is appended to its parent's list in the order of the tree.
    std::vector<TLinkTreeNode *> path;
    for (TLinkTreeNode *hit : hits)
    {
        path.clear();
        for (TLinkTreeNode *node = hit; node != nullptr && FShownRow[FTree.AbsoluteIndex(node)] < 0;
             node = node->Parent())
            path.push_back(node);
        for (auto it = path.rbegin(); it != path.rend(); ++it)
        {
            TLinkTreeNode *parent = (*it)->Parent();
            std::vector<TLinkTreeNode *> *siblings = &FShownTop;
            if (parent)
            {
                int &list = FShownList[FTree.AbsoluteIndex(parent)];
                if (list < 0)
                {
                    list = static_cast<int>(FShownLists.size());
                    FShownLists.emplace_back();
                }
                siblings = &FShownLists[static_cast<std::size_t>(list)];
            }
            FShownRow[FTree.AbsoluteIndex(*it)] = static_cast<int>(siblings->size());
            siblings->push_back(*it);
        }
    }
}

void TLinkTreeModel::BeginFilteredChange()
{
    if (!FBatching)
        beginResetModel();
}

void TLinkTreeModel::EndFilteredChange()
{
    if (FBatching)
        return;
    ApplyFilter(true);
    endResetModel();
}

TLinkTreeNode *TLinkTreeModel::NodeOf(const QModelIndex &Index)
{
    return Index.isValid() ? static_cast<TLinkTreeNode *>(Index.internalPointer()) : nullptr;
}

QModelIndex TLinkTreeModel::index(int Row, int Column, const QModelIndex &Parent) const
{
    if (!hasIndex(Row, Column, Parent))
        return QModelIndex();
    auto row = static_cast<std::size_t>(Row);
    TLinkTreeNode *parent = NodeOf(Parent);
    if (FFilter)
        return createIndex(Row, Column, (*ShownChildren(parent))[row]);
    return createIndex(Row, Column, parent ? parent->Item(row) : FTree.Top(row));
}

QModelIndex TLinkTreeModel::parent(const QModelIndex &Child) const
{
    TLinkTreeNode *node = NodeOf(Child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TLinkTreeModel::rowCount(const QModelIndex &Parent) const
{
    if (Parent.column() > 0)
        return 0;
    TLinkTreeNode *parent = NodeOf(Parent);
    if (FFilter)
    {
        const std::vector<TLinkTreeNode *> *shown = ShownChildren(parent);
        return shown ? static_cast<int>(shown->size()) : 0;
    }
    return static_cast<int>(parent ? parent->Count() : FTree.TopCount());
}

int TLinkTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TLinkTreeModel::data(const QModelIndex &Index, int Role) const
{
    TLinkTreeNode *node = NodeOf(Index);
    if (node == nullptr)
        return QVariant();
    switch (Role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(node->Caption());
    case Qt::DecorationRole:
        if (!FMarks.empty() && node->Record())
            if (auto mark = FMarks.find(node->Record().get()); mark != FMarks.end())
                return MarkedImage(node->ImageIndex(), mark->second.Color);
        return LinkTreeImage(node->ImageIndex());
    case Qt::ToolTipRole:
        if (!FMarks.empty() && node->Record())
            if (auto mark = FMarks.find(node->Record().get()); mark != FMarks.end())
                return mark->second.Tip;
        return QVariant();
    default:
        return QVariant();
    }
}

void TLinkTreeModel::SetMark(const TZQURLLinkPtr &Record, const QColor &Color, const QString &Tip)
{
    if (!Record)
        return;
    FMarks[Record.get()] = {Record, Color, Tip};
    // The record's nodes are not known without a walk: the view asks again for what it shows.
    emit MarksChanged();
}

void TLinkTreeModel::ClearMarks()
{
    FMarks.clear();
    emit MarksChanged();
}

Qt::ItemFlags TLinkTreeModel::flags(const QModelIndex &Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void TLinkTreeModel::BeforeInsert(TLinkTreeNode *Parent, std::size_t Row)
{
    if (FFilter)
        return BeginFilteredChange();
    if (!FBatching)
        beginInsertRows(IndexOf(Parent), static_cast<int>(Row), static_cast<int>(Row));
}

void TLinkTreeModel::AfterInsert(TLinkTreeNode *)
{
    if (FFilter)
        return EndFilteredChange();
    if (!FBatching)
        endInsertRows();
}

void TLinkTreeModel::BeforeRemove(TLinkTreeNode *Node)
{
    if (FFilter)
        return BeginFilteredChange();
    if (!FBatching)
        beginRemoveRows(IndexOf(Node->Parent()), RowOf(Node), RowOf(Node));
}

void TLinkTreeModel::AfterRemove(TLinkTreeNode *, std::size_t)
{
    if (FFilter)
        return EndFilteredChange();
    if (!FBatching)
        endRemoveRows();
}

void TLinkTreeModel::BeforeReset()
{
    FMarks.clear(); // every node goes: the marks were about a tree that is no more
    if (!FBatching)
        beginResetModel();
}

void TLinkTreeModel::AfterReset()
{
    if (FFilter)
        return EndFilteredChange();
    if (!FBatching)
        endResetModel();
}

void TLinkTreeModel::NodeChanged(TLinkTreeNode *Node)
{
    if (FBatching)
        return;
    QModelIndex index = IndexOf(Node);
    if (!index.isValid())
        return; // filtered out
    emit dataChanged(index, index);
    emit NodeStateChanged(Node);
}

void TLinkTreeModel::SelectionChanged(TLinkTreeNode *Node)
{
    emit TreeSelectionChanged(Node);
}

void TLinkTreeModel::UpdateBegun()
{
    beginResetModel();
    FBatching = true;
}

void TLinkTreeModel::UpdateEnded()
{
    FBatching = false;
    if (FFilter)
        ApplyFilter(true);
    endResetModel();
}

void TLinkTreeModel::BeforeReorder(TLinkTreeNode *Parent)
{
    if (FFilter)
        return BeginFilteredChange();
    if (FBatching)
        return;
    QList<QPersistentModelIndex> parents;
    if (Parent)
        parents.push_back(IndexOf(Parent));
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    FReorderFrom = persistentIndexList();
    FReorderNodes.clear();
    for (const QModelIndex &index : FReorderFrom)
        FReorderNodes.push_back(NodeOf(index));
}

void TLinkTreeModel::AfterReorder(TLinkTreeNode *Parent)
{
    if (FFilter)
        return EndFilteredChange();
    if (FBatching)
        return;
    // The nodes stay where they are in the tree; only their rows change.
    QModelIndexList to;
    to.reserve(FReorderFrom.size());
    for (std::size_t i = 0; i < FReorderNodes.size(); ++i)
    {
        QModelIndex moved = IndexOf(FReorderNodes[i]);
        to.push_back(moved.isValid() ? moved.sibling(moved.row(), FReorderFrom[static_cast<int>(i)].column()) : moved);
    }
    changePersistentIndexList(FReorderFrom, to);
    FReorderFrom.clear();
    FReorderNodes.clear();
    QList<QPersistentModelIndex> parents;
    if (Parent)
        parents.push_back(IndexOf(Parent));
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
}

void TLinkTreeModel::RenameRequested(TLinkTreeNode *Node)
{
    emit RenameRequestedFor(Node);
}

// --- The delegate: selection, images and the cut mark come from the tree --------------------------------

class TLinkTreeDelegate : public QStyledItemDelegate
{
public:
    explicit TLinkTreeDelegate(TZQDCTreeView *View)
        : QStyledItemDelegate(View)
        , FView(View)
    {
    }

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
            QStyledItemDelegate::paint(Painter, Option, Index);
            Painter->restore();
            return;
        }
        QStyledItemDelegate::paint(Painter, Option, Index);
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *, const QModelIndex &Index) const override
    {
        auto *edit = qobject_cast<QLineEdit *>(Editor);
        TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
        if (edit && node)
            FView->CaptionEdited(node, edit->text());
    }

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        QStyledItemDelegate::initStyleOption(Option, Index);
        TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index);
        if (node == nullptr)
            return;
        // The view keeps no selection of its own: the tree's multi-selection is what is drawn.
        if (node->Selected())
            Option->state |= QStyle::State_Selected;
        else
            Option->state &= ~QStyle::State_Selected;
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
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setIconSize(QSize(16, 16));
    connect(FModel, &TLinkTreeModel::MarksChanged, viewport(), qOverload<>(&QWidget::update));

    FTree.AddObserver(this);

    FSelectTimer.setSingleShot(true);
    connect(&FSelectTimer, &QTimer::timeout, this, &TZQDCTreeView::SelectDelayElapsed);
    FRenameTimer.setSingleShot(true);
    connect(&FRenameTimer,
            &QTimer::timeout,
            this,
            [this]
            {
                TLinkTreeNode *node = TLinkTreeModel::NodeOf(FRenameIndex);
                if (node != nullptr && node == FTree.Selected())
                    edit(FRenameIndex);
            });
    FExpandTimer.setSingleShot(true);
    connect(&FExpandTimer, &QTimer::timeout, this, &TZQDCTreeView::ExpandDelayElapsed);

    connect(FModel, &TLinkTreeModel::TreeSelectionChanged, this, &TZQDCTreeView::FollowSelection);
    connect(FModel, &TLinkTreeModel::NodeStateChanged, this, &TZQDCTreeView::FollowNode);
    connect(FModel, &TLinkTreeModel::RenameRequestedFor, this, [this](TLinkTreeNode *Node) { edit(IndexOf(Node)); });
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
                if (TLinkTreeNode *node = TLinkTreeModel::NodeOf(Index); node && !FModel->Filtered())
                    node->SetExpanded(false);
            });
}

TZQDCTreeView::~TZQDCTreeView()
{
    FTree.RemoveObserver(this);
}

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

// --- Operations ----------------------------------------------------------------------------------------

void TZQDCTreeView::DeleteNode(TLinkTreeNode *Node)
{
    FTree.DeleteNode(Node);
}

void TZQDCTreeView::DeleteNodes(const std::vector<TLinkTreeNode *> &Nodes)
{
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
    int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    text.setWidth(std::min(text.width(), width));
    return text;
}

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
    if (OnMouseDown)
        OnMouseDown(this, Event);
    QPoint pos = Event->position().toPoint();
    TLinkTreeNode *node = nullptr;
    THitArea area = HitTest(pos, &node);
    FRenameTimer.stop();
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
        if (Event->button() == Qt::LeftButton || !node->Selected())
            ClickNode(node, Event->modifiers());
        return;
    }
    QModelIndex index = IndexOf(node);
    QRect row = visualRect(index);
    QRect button(row.left() - indentation(), row.top(), indentation(), row.height());
    if (area == THitArea::Indent && button.contains(pos) && FModel->rowCount(index) > 0)
    {
        setExpanded(index, !isExpanded(index));
        return;
    }
    if (Event->button() == Qt::LeftButton)
    {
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
        FBand->setGeometry(QRect(FBandOrigin, pos).normalized());
        return;
    }
    QPoint moved = pos - FPressPos;
    if (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)
        FRenameArmed = false;
    if (FDragArmed && (Event->buttons() & Qt::LeftButton))
    {
        if (std::abs(moved.x()) >= DragThreshold || std::abs(moved.y()) >= DragThreshold)
        {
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
            FRenameTimer.start(QApplication::doubleClickInterval());
        }
    }
    if (FBanding && Event->button() == Qt::LeftButton)
    {
        FBanding = false;
        QRect band = QRect(FBandOrigin, Event->position().toPoint()).normalized();
        FBand->hide();
        SelectBand(band, Event->modifiers());
    }
}

void TZQDCTreeView::mouseDoubleClickEvent(QMouseEvent *Event)
{
    FRenameTimer.stop();
    FRenameArmed = false;
    TLinkTreeNode *node = nullptr;
    THitArea area = HitTest(Event->position().toPoint(), &node);
    if (area != THitArea::Icon && area != THitArea::Caption)
        return;
    QModelIndex index = IndexOf(node);
    if (FModel->rowCount(index) > 0)
        setExpanded(index, !isExpanded(index));
    emit doubleClicked(index);
}

void TZQDCTreeView::ExpandSubtree(const QModelIndex &Top)
{
    // Marked first and laid out once at the end, so that the cost does not grow with each folder opened.
    scheduleDelayedItemsLayout();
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
        if (!FTree.SetFocused(Node))
            return;
        FTree.SetNodeSelected(Node, !Node->Selected());
        FAnchorIndex = IndexOf(Node);
        return;
    }
    if (MultiSelect && (Modifiers & Qt::ShiftModifier))
    {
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
    if (visualRect(from).isValid())
    {
        bool down = visualRect(from).top() <= visualRect(to).top();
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
    if (!touched.empty() && !FTree.SetFocused(touched.front()))
        return;
    if (!(Modifiers & Qt::ControlModifier))
        FTree.ClearSelection();
    for (TLinkTreeNode *node : touched)
        FTree.SetNodeSelected(node, true);
}

void TZQDCTreeView::EndRename()
{
    FRenameTimer.stop();
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
    {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TZQDCTreeView::CaptionEdited(TLinkTreeNode *Node, const QString &Text)
{
    // A node without a caption could not be seen or found again: the rename is refused.
    if (Text.trimmed().isEmpty())
        return;
    std::string caption = Text.toStdString();
    if (OnEdited)
        OnEdited(this, Node, caption);
    Node->SetCaption(caption);
}

// --- Following the tree --------------------------------------------------------------------------------

void TZQDCTreeView::FollowSelection(TLinkTreeNode *Node)
{
    if (FModel->Batching())
    {
        // Indexes cannot be made while the model is being reset; the reset's end shows the focus.
        FSelectIndex = QPersistentModelIndex();
        FSelectFocused = true;
    }
    else
    {
        FSelectIndex = IndexOf(Node);
        FSelectFocused = false;
        TLinkTreeNode *focused = FTree.Selected();
        QModelIndex current = IndexOf(focused);
        if (currentIndex() != current)
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
        if (current.isValid())
            scrollTo(current);
    }
    viewport()->update();
    FSelectTimer.start(SelectDelay);
}

void TZQDCTreeView::FollowNode(TLinkTreeNode *Node)
{
    if (FModel->Filtered())
        return; // every shown folder stays open while filtered
    QModelIndex index = IndexOf(Node);
    if (isExpanded(index) != Node->Expanded())
        setExpanded(index, Node->Expanded());
}

void TZQDCTreeView::AfterModelReset()
{
    if (FModel->Filtered())
    {
        ExpandShown();
        if (TLinkTreeNode *focused = FTree.Selected(); focused && IndexOf(focused).isValid())
        {
            selectionModel()->setCurrentIndex(IndexOf(focused), QItemSelectionModel::NoUpdate);
            scrollTo(IndexOf(focused));
        }
        return;
    }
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
    TLinkTreeNode *node = FSelectFocused ? FTree.Selected() : TLinkTreeModel::NodeOf(FSelectIndex);
    if (OnSelectionChanged)
        OnSelectionChanged(this, node);
}

// --- Drag and drop -------------------------------------------------------------------------------------

void TZQDCTreeView::BeginNodeDrag()
{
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
    if (auto *view = qobject_cast<TZQDCTreeView *>(Event->source()))
        return view;
    if (auto *data = dynamic_cast<const TNodeMimeData *>(Event->mimeData()))
        return data->Source();
    return nullptr;
}

bool TZQDCTreeView::AcceptsDrag(QDropEvent *Event)
{
    bool accept = false;
    if (OnDragOver)
        OnDragOver(this, Event->source(), Event->position().toPoint(), accept);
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
        TLinkTreeNode *dragged = source->DragNode();
        if (node && dragged && (area == THitArea::Icon || area == THitArea::Caption))
        {
            if (CustomDragDrop && OnDragNodeEvent)
                OnDragNodeEvent(this, dragged, node);
            else if (&source->Tree() == &FTree)
            {
                CutNode(dragged);
                PasteTo(node);
            }
        }
        Event->acceptProposedAction();
    }
    if (OnDragDrop)
        OnDragDrop(this, Event->source(), pos);
}
