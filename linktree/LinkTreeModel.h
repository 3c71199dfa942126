// The item model that shows a TLinkTree to Qt's views, and the tree's images.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <QString>

#include "linktree/uLinkTree.h"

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
    // A rename: the edit role's text becomes the node's caption, after OnEdited. A caption of nothing but white
    // space is refused (the node could not be seen or found again), and false returned.
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;

    // A rename confirmed with Caption, which the handler may change; raised before the caption is set.
    std::function<void(TLinkTreeNode *Node, std::string &Caption)> OnEdited;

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

    bool HearsDeletions() const override
    {
        return false;
    }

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
