// The Find Duplicates window: the links that lead to the same address, in groups, each row selecting its
// link in the tree; "Delete Later Copies" closes it with OK.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>

class QPushButton;
class QTreeWidget;
class TLinkTreeNode;

class TDuplicatesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDuplicatesDialog(QWidget *Parent = nullptr);

    // One group per address, its links in tree order under it, every group open.
    void Fill(const std::vector<std::vector<TLinkTreeNode *>> &Groups);

    // A link's row became the current one.
    std::function<void(TLinkTreeNode *Node)> OnSelect;

    QTreeWidget *List;
    QPushButton *DeleteButton; // "Delete Later Copies": accepts
    QPushButton *CloseButton;
};
