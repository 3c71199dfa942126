// The options dialog: edits the deployment settings.
#include "app/UOptionsDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/uDialogFilters.h"
#include "app/uHWTController.h"
#include "platform/uDialogs.h"

namespace
{

// Qt reads the bytes as UTF-8, and S() writes UTF-8 back, so a setting that nobody edits passes
// through the dialog unchanged.
QString Q(const std::string &Text)
{
    return QString::fromStdString(Text);
}

std::string S(const QLineEdit *Edit)
{
    return Edit->text().toStdString();
}

} // namespace

// Builds the widgets only; the fields stay blank until FormShow() fills them. Settings and Dialogs
// are kept as references, so both must outlive the dialog. The widgets have the dialog as parent,
// and Qt deletes them with it.
TOptionsDlg::TOptionsDlg(TJSController &Settings, IDialogs &Dialogs, QWidget *Parent)
    : QDialog(Parent)
    , FSettings(Settings)
    , FDialogs(Dialogs)
{
    setObjectName("OptionsDlg");
    setWindowTitle("Deployment Options");
    setFixedSize(543, 484);
    setModal(true);
    // The layout has to be installed before the first AddField() call, because AddField() fetches
    // it back through layout() and appends to it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(6);

    // The order of the AddField() calls is the order from top to bottom, and also the Tab order,
    // which Qt takes from the order of creation. The null filter makes this the one field that
    // browses for a folder.
    DirectoryEdit = AddField("DirectoryEdit", "Deployment Directory", DirectoryStaticText, nullptr);
    MainHtmlEdit = AddField("MainHtmlEdit",
                            "Name of Main Html File",
                            MainHtmlStaticText,
                            "HTML files (*.htm)|*.htm|HTML files  (*.html)| *.html");
    JSEdit = AddField("JSEdit", "Javascript file", JavascriptStaticText, "JAVASCRIPT files (*.js)|*.js");
    LeftFrameEdit = AddField("LeftFrameEdit",
                             "Left Frame File Name",
                             LeftFrameFileName,
                             "HTML files (*.html)|*.html|HTML files (*.htm)|*.htm");
    RightFrameEdit = AddField("RightFrameEdit",
                              "File in Right Frame at Start",
                              RightFrameStaticText,
                              "HTML files (*.html)|*.html|HTML files (*.htm)|*.htm");
    NavigateAddingCheckBox = new QCheckBox("Navigate while adding nodes", this);
    NavigateAddingCheckBox->setObjectName("NavigateAddingCheckBox");
    layout->addSpacing(8);
    layout->addWidget(NavigateAddingCheckBox);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // Enter in a text field presses the default button, so it saves and closes just like a click
    // on OK.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TOptionsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOptionsDlg::CancelBtnClick); // Escape rejects too
}

// Appends a label and, below it, a row of edit and browse button. StaticText is a reference to the
// caller's label member and is set here, while the edit is returned. A null BarFilter means a
// folder field. Label also serves as the title of the browse dialog.
QLineEdit *TOptionsDlg::AddField(const char *Name, const char *Label, QLabel *&StaticText, const char *BarFilter)
{
    // The cast is unchecked and relies on the constructor having installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    StaticText = new QLabel(Label, this);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(Name);
    StaticText->setBuddy(edit);
    auto *browse = new QToolButton(this);
    browse->setObjectName(QString(Name) + "Button");
    browse->setIcon(style()->standardIcon(BarFilter ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    browse->setToolTip(BarFilter ? "Choose a file" : "Choose a folder");
    // The button can be reached with Tab, but a mouse click does not take the focus away from the
    // field.
    browse->setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browse);
    column->addWidget(StaticText);
    column->addLayout(row);
    // An empty filter is the lambda's sign for a folder. The lambda keeps its own copy of the
    // filter, but of Label only the pointer, so Label must live as long as the dialog; the string
    // literals passed by the constructor do.
    const std::string filter = BarFilter ? QtFileFilter(BarFilter) : std::string();
    connect(browse,
            &QToolButton::clicked,
            this,
            [this, edit, filter, Label]
            {
                const std::optional<std::string> chosen = filter.empty()
                                                              ? FDialogs.ExistingDirectory(Label, S(edit))
                                                              : FDialogs.OpenFileName(Label, filter, S(edit));
                // Without a choice the field keeps its text. A choice changes only the edit; the
                // settings wait for OK.
                if (chosen)
                    edit->setText(Q(*chosen));
            });
    return edit;
}

bool TOptionsDlg::Execute()
{
    // Refilling before each run drops whatever an earlier, cancelled run left in the fields.
    FormShow();
    return exec() == QDialog::Accepted;
}

void TOptionsDlg::FormShow()
{
    DirectoryEdit->setText(Q(FSettings.DeployDir()));
    MainHtmlEdit->setText(Q(FSettings.MainHtml));
    JSEdit->setText(Q(FSettings.JSFile));
    LeftFrameEdit->setText(Q(FSettings.LFFileName));
    RightFrameEdit->setText(Q(FSettings.HomeFileName));
    NavigateAddingCheckBox->setChecked(FSettings.NavigateWhileAdding);
    DirectoryEdit->setFocus();
}

// The only place that writes to the settings. Texts are passed on as typed, with no check here,
// and accept() comes last so that Execute() returns true only after every field has been handed
// over.
void TOptionsDlg::OKBtnClick()
{
    FSettings.SetDeployDir(S(DirectoryEdit));
    FSettings.MainHtml = S(MainHtmlEdit);
    FSettings.JSFile = S(JSEdit);
    FSettings.LFFileName = S(LeftFrameEdit);
    FSettings.HomeFileName = S(RightFrameEdit);
    FSettings.NavigateWhileAdding = NavigateAddingCheckBox->isChecked();
    accept();
}

void TOptionsDlg::CancelBtnClick()
{
    reject();
}
