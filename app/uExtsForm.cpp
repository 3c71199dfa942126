// The extension dialog: chooses the file extensions that a directory scan accepts.
#include "app/uExtsForm.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dirscan/uZQDirScan.h"

TExtsForm::TExtsForm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("ExtsForm");
    setWindowTitle("Choose Extensions Form");
    resize(439, 269);
    setModal(true);

    QFont Fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Fixed.setBold(true);

    AcceptListBox = new QListWidget(this);
    AcceptListBox->setObjectName("AcceptListBox");
    AcceptListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    AcceptListBox->setFont(Fixed);
    AcceptListBox->addItems({"HTM", "HTML", "XML", ""});
    AcceptedEdit = new QLineEdit(this);
    AcceptedEdit->setObjectName("AcceptedEdit");
    AcceptedEdit->setMaxLength(4);
    AcceptedEdit->setFont(Fixed);
    Button1 = new QPushButton("Add", this);
    Button1->setObjectName("Button1");
    DeleteButton = new QPushButton("Delete", this);
    DeleteButton->setObjectName("DeleteButton");
    OkBitBtn = new QPushButton("OK", this);
    OkBitBtn->setObjectName("OkBitBtn");
    CancelBitBtn = new QPushButton("Cancel", this);
    CancelBitBtn->setObjectName("CancelBitBtn");
    Label1 = new QLabel("Select extensions \nwhich must be \nin the directory tree", this);
    Label1->setObjectName("Label1");
    QFont Larger = Label1->font();
    Larger.setPointSizeF(Larger.pointSizeF() * 1.4);
    Label1->setFont(Larger);
    // Enter in the field adds nothing by itself; only the buttons act.
    Button1->setAutoDefault(false);
    DeleteButton->setAutoDefault(false);
    CancelBitBtn->setAutoDefault(false);
    OkBitBtn->setAutoDefault(false);

    auto *Layout = new QGridLayout(this);
    Layout->addWidget(AcceptListBox, 0, 0, 5, 1);
    Layout->addWidget(AcceptedEdit, 0, 1);
    Layout->addWidget(Button1, 1, 1);
    Layout->addWidget(DeleteButton, 2, 1);
    Layout->addWidget(Label1, 0, 2, 3, 1);
    Layout->setRowStretch(3, 1);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(OkBitBtn);
    Buttons->addWidget(CancelBitBtn);
    Layout->addLayout(Buttons, 4, 1, 1, 2);

    connect(AcceptListBox, &QListWidget::itemClicked, this, &TExtsForm::AcceptListBoxClick);
    connect(AcceptListBox, &QListWidget::currentRowChanged, this, &TExtsForm::AcceptListBoxClick);
    connect(AcceptedEdit, &QLineEdit::textChanged, this, &TExtsForm::AcceptedEditChange);
    connect(Button1, &QPushButton::clicked, this, &TExtsForm::Button1Click);
    connect(DeleteButton, &QPushButton::clicked, this, &TExtsForm::DeleteButtonClick);
    connect(OkBitBtn, &QPushButton::clicked, this, &TExtsForm::OkBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TExtsForm::CancelBitBtnClick);
}

bool TExtsForm::Execute()
{
    FResult = false; // a result belongs to one showing
    exec();
    return FResult;
}

std::vector<std::string> TExtsForm::Entries() const
{
    std::vector<std::string> List;
    for (int Row = 0; Row < AcceptListBox->count(); ++Row)
        List.push_back(AcceptListBox->item(Row)->text().toStdString());
    return List;
}

namespace
{

QListWidgetItem *SelectedEntry(const QListWidget *List)
{
    QListWidgetItem *Item = List->currentItem();
    return Item && Item->isSelected() ? Item : nullptr;
}

} // namespace

void TExtsForm::AcceptListBoxClick()
{
    if (QListWidgetItem *Item = SelectedEntry(AcceptListBox))
        AcceptedEdit->setText(Item->text());
}

void TExtsForm::AcceptedEditChange()
{
    if (QListWidgetItem *Item = SelectedEntry(AcceptListBox))
        Item->setText(AcceptedEdit->text());
}

void TExtsForm::Button1Click()
{
    AcceptListBox->addItem(AcceptedEdit->text());
    AcceptListBox->setCurrentRow(AcceptListBox->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void TExtsForm::DeleteButtonClick()
{
    QListWidgetItem *Item = SelectedEntry(AcceptListBox);
    if (!Item)
        return;
    delete Item;
    // Like the list it stands for, the list has no selection after a deletion.
    AcceptListBox->setCurrentItem(nullptr);
    AcceptListBox->clearSelection();
}

void TExtsForm::OkBitBtnClick()
{
    if (FScanner)
        FScanner->SetAcceptedFiles(Entries());
    FResult = true;
    accept();
}

void TExtsForm::CancelBitBtnClick()
{
    FResult = false;
    reject();
}
