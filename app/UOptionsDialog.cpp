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

QString Q(const std::string &Text)
{
    return QString::fromStdString(Text);
}

std::string S(const QLineEdit *Edit)
{
    return Edit->text().toStdString();
}

} // namespace

TOptionsDlg::TOptionsDlg(TJSController &Settings, IDialogs &Dialogs, QWidget *Parent)
    : QDialog(Parent)
    , FSettings(Settings)
    , FDialogs(Dialogs)
{
    setObjectName("OptionsDlg");
    setWindowTitle("Deployment Options");
    setFixedSize(543, 484);
    setModal(true);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(16, 16, 16, 16);
    Layout->setSpacing(6);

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
    Layout->addSpacing(8);
    Layout->addWidget(NavigateAddingCheckBox);
    Layout->addStretch(1);

    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    Buttons->addWidget(OKBtn);
    Buttons->addWidget(CancelBtn);
    Layout->addLayout(Buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TOptionsDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TOptionsDlg::CancelBtnClick); // Escape rejects too
}

QLineEdit *TOptionsDlg::AddField(const char *Name, const char *Label, QLabel *&StaticText, const char *BarFilter)
{
    auto *Layout = static_cast<QVBoxLayout *>(layout());
    StaticText = new QLabel(Label, this);
    auto *Edit = new QLineEdit(this);
    Edit->setObjectName(Name);
    StaticText->setBuddy(Edit);
    auto *Browse = new QToolButton(this);
    Browse->setObjectName(QString(Name) + "Button");
    Browse->setIcon(style()->standardIcon(BarFilter ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    Browse->setToolTip(BarFilter ? "Choose a file" : "Choose a folder");
    Browse->setFocusPolicy(Qt::TabFocus);
    auto *Row = new QHBoxLayout;
    Row->addWidget(Edit, 1);
    Row->addWidget(Browse);
    Layout->addWidget(StaticText);
    Layout->addLayout(Row);
    const std::string Filter = BarFilter ? QtFileFilter(BarFilter) : std::string();
    connect(Browse,
            &QToolButton::clicked,
            this,
            [this, Edit, Filter, Label]
            {
                const std::optional<std::string> Chosen = Filter.empty()
                                                              ? FDialogs.ExistingDirectory(Label, S(Edit))
                                                              : FDialogs.OpenFileName(Label, Filter, S(Edit));
                if (Chosen)
                    Edit->setText(Q(*Chosen));
            });
    return Edit;
}

bool TOptionsDlg::Execute()
{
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
