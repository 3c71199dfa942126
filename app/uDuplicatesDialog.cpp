// The Find Duplicates window.
#include "app/uDuplicatesDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "linktree/uLinkTree.h"

namespace
{
// The captions of the folders above Node, from the top.
QString FolderPath(const TLinkTreeNode *Node)
{
    QStringList folders;
    // Walks up to the topmost node, which is included, and prepends each caption: a link in "News"
    // below "Root" gives "Root / News".
    for (const TLinkTreeNode *parent = Node->Parent(); parent != nullptr; parent = parent->Parent())
        folders.prepend(QString::fromStdString(parent->Caption().str()));
    return folders.join(" / ");
}
} // namespace

TDuplicatesDialog::TDuplicatesDialog(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("DuplicatesDialog");
    setWindowTitle("Find Duplicates");
    resize(640, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Links that lead to the same address. Choose one to see it in the tree.", this));
    List = new QTreeWidget(this);
    List->setColumnCount(2);
    List->setHeaderLabels({"Link", "Folder"});
    List->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(List, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    DeleteButton = new QPushButton("&Delete Later Copies", this);
    DeleteButton->setToolTip("Delete every link of a group but the first");
    CloseButton = new QPushButton("Close", this);
    buttons->addWidget(DeleteButton);
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);
    // The button deletes nothing itself. It closes the dialog as accepted, and acting on that
    // result is left to whoever opened it.
    connect(DeleteButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(List,
            &QTreeWidget::currentItemChanged,
            this,
            [this](QTreeWidgetItem *Item)
            {
                // Headings carry no node, so their data reads as a null pointer and OnSelect is
                // not called; the same holds when there is no current row, as after clearing the
                // list. OnSelect may also be left unset.
                auto *node = Item ? static_cast<TLinkTreeNode *>(Item->data(0, Qt::UserRole).value<void *>()) : nullptr;
                if (node && OnSelect)
                    OnSelect(node);
            });
}

// Replaces the whole list with one heading per group and its links below. Each group must hold at
// least one node, since the heading takes its address from the first. The nodes are not owned, so
// they must exist as long as their rows can be chosen.
void TDuplicatesDialog::Fill(const std::vector<std::vector<TLinkTreeNode *>> &Groups)
{
    List->clear();
    for (const auto &group : Groups)
    {
        auto *head = new QTreeWidgetItem(List);
        // A node may have no record; the heading then shows an empty address.
        const TZQURLLinkPtr &record = group.front()->Record();
        head->setText(
            0, QString("%1 (%2 links)").arg(QString::fromStdString(record ? record->URL.str() : "")).arg(group.size()));
        // Enabled but not selectable: a heading can be folded, yet only the link rows can be
        // selected.
        head->setFlags(Qt::ItemIsEnabled);
        for (TLinkTreeNode *node : group)
        {
            auto *row = new QTreeWidgetItem(head);
            row->setText(0, QString::fromStdString(node->Caption().str()));
            row->setText(1, FolderPath(node));
            row->setToolTip(0, QString::fromStdString(node->Record() ? node->Record()->URL.str() : ""));
            // The pointer travels as void* and is cast back to the same type in the handler set up
            // by the constructor; the two casts must stay in step.
            row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(node)));
        }
        head->setExpanded(true);
    }
}
