// The item model over the link tree: one begin/end pair of the model for each before/after pair of the tree.
#include "linktree/LinkTreeModel.h"

#include <array>

#include <QPainter>
#include <QPixmap>

namespace
{
#include "linktree/icons/folder_closed.xpm"
#include "linktree/icons/folder_open.xpm"
#include "linktree/icons/link_page.xpm"

// Counts among all the siblings in the tree, so it is a model row only while no filter is in
// force; under a filter the row comes from ShownRow.
int RowOf(const TLinkTreeNode *Node)
{
    return static_cast<int>(Node->Index());
}

// The node's image with a round badge in its lower right corner.
QIcon MarkedImage(int ImageIndex, const QColor &Color)
{
    QPixmap pixmap = LinkTreeImage(ImageIndex).pixmap(16, 16);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Color);
    // The one-unit pen lies half outside the shape: 8.5 to 15.5 becomes 8 to 16, so the white ring
    // just reaches the edge of a 16 by 16 image.
    painter.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    return QIcon(pixmap);
}
} // namespace

QIcon LinkTreeImage(int ImageIndex)
{
    // Built on the first call, because a QPixmap needs the application object, which does not
    // exist yet when namespace-level statics are set up.
    static const std::array<QIcon, 3> Images{
        QIcon(QPixmap(folder_closed_xpm)), QIcon(QPixmap(folder_open_xpm)), QIcon(QPixmap(link_page_xpm))};
    if (ImageIndex < 0 || ImageIndex >= static_cast<int>(Images.size()))
        return QIcon();
    return Images[static_cast<std::size_t>(ImageIndex)];
}

TLinkTreeModel::TLinkTreeModel(TLinkTree &Tree, QObject *Parent)
    : QAbstractItemModel(Parent)
    , FTree(Tree)
{
    FTree.AddObserver(this);
}

TLinkTreeModel::~TLinkTreeModel()
{
    // Reached through a reference, so the tree must outlive the model.
    FTree.RemoveObserver(this);
}

QModelIndex TLinkTreeModel::IndexOf(const TLinkTreeNode *Node) const
{
    // The invalid index is Qt's root, so the parent of a top-level node needs no special case in
    // parent() or the Before... methods.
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
    // The size test comes first, since nodes added after the last ApplyFilter can have an index
    // past the end of the arrays.
    return at < FShownRow.size() && FTree.NodeAt(at) == Node ? FShownRow[at] : -1;
}

// A null Parent means the top level. A null result means that nothing below Parent is shown, which
// rowCount turns into 0.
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
    // The reset encloses both the change of FFilter and the rebuilding of the lists, because
    // index() and rowCount() choose their source by FFilter.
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

// Rebuilds rows and lists from nothing, so it must run between beginResetModel and endResetModel,
// as it does for its callers.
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
        // The climb stops at the first node already shown, whose folders are then shown too. With
        // folder A holding folder B, and B holding links L and M, hit L collects L, B, A, and hit
        // M collects only M. A hit given twice collects nothing the second time.
        for (TLinkTreeNode *node = hit; node != nullptr && FShownRow[FTree.AbsoluteIndex(node)] < 0;
             node = node->Parent())
            path.push_back(node);
        // Outermost first: for L above, A takes row 0 of the top level, B row 0 of list 0 and L
        // row 0 of list 1; M then takes row 1 of list 1.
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
                // Taken only after emplace_back, which may move the lists in memory; a pointer
                // kept from an earlier turn could dangle.
                siblings = &FShownLists[static_cast<std::size_t>(list)];
            }
            FShownRow[FTree.AbsoluteIndex(*it)] = static_cast<int>(siblings->size());
            siblings->push_back(*it);
        }
    }
}

// Which rows a change adds or hides is known only once the filter has been asked again, so no row
// range can be announced beforehand and the whole model is reset.
void TLinkTreeModel::BeginFilteredChange()
{
    if (!FBatching)
        beginResetModel();
}

void TLinkTreeModel::EndFilteredChange()
{
    // Inside a batch the reset is already open, and UpdateEnded asks the filter once for all the
    // changes.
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
    // Checks against rowCount and columnCount, which also keeps the filtered branch below from
    // following a null list: a folder with no shown children has 0 rows and is turned away here.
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
    // By Qt's convention only column 0 has children.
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
        return QString::fromUtf8(node->Caption().data(), static_cast<qsizetype>(node->Caption().size()));
    case Qt::DecorationRole:
        // The lookup goes by the record's address, so nodes that share a record share its badge;
        // with no marks set it is skipped altogether.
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
    // A second mark for the same record replaces the first.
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

bool TLinkTreeModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    TLinkTreeNode *node = NodeOf(Index);
    if (node == nullptr || Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable))
        return false;
    QString text = Value.toString();
    // Only the test is trimmed: blanks around a visible caption are kept.
    if (text.trimmed().isEmpty())
        return false;
    std::string caption = text.toStdString();
    if (OnEdited)
        OnEdited(node, caption);
    // The tree tells its observers, this model among them, which reports the changed row.
    node->SetCaption(caption);
    return true;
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
    // Parent and row are read while the node is still in its place; a third child gives the range
    // 2 to 2.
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
    // The filter's lists still hold nodes of the old tree, so they are rebuilt before the reset
    // ends.
    if (FFilter)
        return EndFilteredChange();
    if (!FBatching)
        endResetModel();
}

void TLinkTreeModel::NodeChanged(TLinkTreeNode *Node)
{
    // The reset that closes the batch makes the views read everything again.
    if (FBatching)
        return;
    // The filter is not asked again here, so a new caption neither hides nor reveals a node.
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
    // Cleared before the reset ends, so that views answering it find Batching() false.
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
    // For the top level the list stays empty, which Qt reads as the whole layout changing.
    if (Parent)
        parents.push_back(IndexOf(Parent));
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, so that persistent indexes made by views in answer to it are
    // included.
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
        // IndexOf reads the new row: a node moved from row 3 to row 0 has its old index, row 3,
        // replaced by one with row 0 and the same node.
        QModelIndex moved = IndexOf(FReorderNodes[i]);
        to.push_back(moved.isValid() ? moved.sibling(moved.row(), FReorderFrom[static_cast<int>(i)].column()) : moved);
    }
    // Pairs the two lists by position, so an invalid entry is kept in its place; this must precede
    // layoutChanged, when views use their persistent indexes again.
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
