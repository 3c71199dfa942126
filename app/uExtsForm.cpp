// The extension dialog: chooses the file extensions that a directory scan accepts.
#include "app/uExtsForm.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "dirscan/uZQDirScan.h"

// Lets the user edit a list of file extensions and hands it to the bound scanner on OK. The list
// and the edit field mirror each other: selecting an entry copies its text into the field, and
// typing in the field rewrites the selected entry. Execute runs the dialog modally and returns
// FResult, which the OK and Cancel handlers set before they close it. The entries live in the list
// widget itself, so they outlast one showing.
TExtsForm::TExtsForm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("ExtsForm");
    setWindowTitle("Choose Extensions Form");
    resize(439, 269);
    setModal(true);

    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setBold(true);

    AcceptListBox = new QListWidget(this);
    AcceptListBox->setObjectName("AcceptListBox");
    AcceptListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    AcceptListBox->setFont(fixed);
    AcceptListBox->addItems({"HTM", "HTML", "XML", ""});
    AcceptedEdit = new QLineEdit(this);
    AcceptedEdit->setObjectName("AcceptedEdit");
    // Entries come from this field or from the four above, so none is longer than 4 characters and
    // copying one into the field cuts nothing.
    AcceptedEdit->setMaxLength(4);
    AcceptedEdit->setFont(fixed);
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
    QFont larger = Label1->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    Label1->setFont(larger);
    // Enter in the field adds nothing by itself; only the buttons act.
    Button1->setAutoDefault(false);
    DeleteButton->setAutoDefault(false);
    CancelBitBtn->setAutoDefault(false);
    OkBitBtn->setAutoDefault(false);

    auto *layout = new QGridLayout(this);
    layout->addWidget(AcceptListBox, 0, 0, 5, 1);
    layout->addWidget(AcceptedEdit, 0, 1);
    layout->addWidget(Button1, 1, 1);
    layout->addWidget(DeleteButton, 2, 1);
    layout->addWidget(Label1, 0, 2, 3, 1);
    // Row 3 takes the spare height, which keeps the edit buttons together at the top and OK and
    // Cancel at the bottom.
    layout->setRowStretch(3, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn);
    buttons->addWidget(CancelBitBtn);
    layout->addLayout(buttons, 4, 1, 1, 2);

    connect(AcceptListBox, &QListWidget::itemClicked, this, &TExtsForm::AcceptListBoxClick);
    // The click alone would miss moves by keyboard, and the row change alone would miss a click on
    // the entry that is already current.
    connect(AcceptListBox, &QListWidget::currentRowChanged, this, &TExtsForm::AcceptListBoxClick);
    connect(AcceptedEdit, &QLineEdit::textChanged, this, &TExtsForm::AcceptedEditChange);
    connect(Button1, &QPushButton::clicked, this, &TExtsForm::Button1Click);
    connect(DeleteButton, &QPushButton::clicked, this, &TExtsForm::DeleteButtonClick);
    connect(OkBitBtn, &QPushButton::clicked, this, &TExtsForm::OkBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TExtsForm::CancelBitBtnClick);
}

// Esc or the window's close button runs neither button handler; the reset before exec makes the
// answer false then too.
bool TExtsForm::Execute()
{
    FResult = false; // a result belongs to one showing
    exec();
    return FResult;
}

std::vector<std::string> TExtsForm::Entries() const
{
    std::vector<std::string> list;
    for (int row = 0; row < AcceptListBox->count(); ++row)
        list.push_back(AcceptListBox->item(row)->text().toStdString());
    return list;
}

namespace
{

// Qt keeps the current item and the selection apart, so a current item that is not highlighted
// counts as no entry here.
QListWidgetItem *SelectedEntry(const QListWidget *List)
{
    QListWidgetItem *item = List->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

} // namespace

void TExtsForm::AcceptListBoxClick()
{
    if (QListWidgetItem *item = SelectedEntry(AcceptListBox))
        AcceptedEdit->setText(item->text());
}

void TExtsForm::AcceptedEditChange()
{
    if (QListWidgetItem *item = SelectedEntry(AcceptListBox))
        item->setText(AcceptedEdit->text());
}

void TExtsForm::Button1Click()
{
    AcceptListBox->addItem(AcceptedEdit->text());
    // With four entries the new one is row 4; selecting it means that further typing edits it.
    AcceptListBox->setCurrentRow(AcceptListBox->count() - 1, QItemSelectionModel::ClearAndSelect);
}

void TExtsForm::DeleteButtonClick()
{
    QListWidgetItem *item = SelectedEntry(AcceptListBox);
    if (!item)
        return;
    // Deleting an item also takes it out of its QListWidget.
    delete item;
    // Like the list it stands for, the list has no selection after a deletion.
    AcceptListBox->setCurrentItem(nullptr);
    AcceptListBox->clearSelection();
}

void TExtsForm::OkBitBtnClick()
{
    // Without a bound scanner OK still closes the dialog with a true result.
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
