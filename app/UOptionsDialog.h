// The options dialog: edits the deployment settings.
#pragma once

#include <QDialog>

class IDialogs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TJSController;

class TOptionsDlg : public QDialog
{
    Q_OBJECT
public:
    TOptionsDlg(TJSController &Settings, IDialogs &Dialogs, QWidget *Parent = nullptr);

    // Shows the dialog modally with the current settings; true when it was closed with OK, which has then
    // written every field back.
    bool Execute();

    QLineEdit *DirectoryEdit;
    QLineEdit *MainHtmlEdit;
    QLineEdit *JSEdit;
    QLineEdit *LeftFrameEdit;
    QLineEdit *RightFrameEdit;
    QCheckBox *NavigateAddingCheckBox;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QLabel *DirectoryStaticText;
    QLabel *MainHtmlStaticText;
    QLabel *JavascriptStaticText;
    QLabel *LeftFrameFileName;
    QLabel *RightFrameStaticText;
    // Each field's browse button is named after the field with "Button" appended.

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();

private:
    QLineEdit *AddField(const char *Name, const char *Label, QLabel *&StaticText, const char *BarFilter);

    TJSController &FSettings;
    IDialogs &FDialogs;
};
