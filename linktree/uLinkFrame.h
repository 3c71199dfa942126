// The link editor: the address, title and notes of one link record, how it opens, and where the address
// can come from (the preview browser or a local file).
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "linktree/uZqUrlLink.h"

class IDialogs;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QToolButton;

class TLinkFrame : public QWidget
{
    Q_OBJECT
public:
    // DeployDir gives the deployment directory that local files are made relative to; Dialogs answers the
    // file dialog.
    TLinkFrame(IDialogs &Dialogs, std::function<std::string()> DeployDir, QWidget *Parent = nullptr);
    ~TLinkFrame() override;

    // The current record: the fields show it, and edits go into it. None until the first ShowLink or
    // NewLinkFromEditor.
    TZQURLLinkPtr Link;

    // A field change was stored into the current record.
    std::function<void(TLinkFrame *Sender, const TZQURLLinkPtr &Link)> OnLinkChanged;
    // The user finished entering an address: the URL field lost the focus, or Enter was pressed in it (the
    // text before the key).
    std::function<void(TLinkFrame *Sender, const std::string &URL)> OnURLEntered;

    void ShowLink(const TZQURLLinkPtr &Record);
    void ClearLink();
    TZQURLLinkPtr NewLinkFromEditor();
    void SetLocalFile(const std::string &FileName);
    void SetURL(const std::string &Address);
    void SetTitleFromBrowser(const std::string &PageName);
    void CheckLocalLink();

    // The text of a field as the record holds it: lines joined by CR LF.
    static std::string FieldText(const QPlainTextEdit *Field);
    // Shows Text (any line ends) in a field; its change handler runs only when the text really changes.
    static void SetFieldText(QPlainTextEdit *Field, std::string_view Text);

    // The controls, for the owner and for tests.
    QWidget *UrlPanel;
    QLabel *URLLabel;
    QToolButton *WebBtn;
    QToolButton *OpenBtn;
    QCheckBox *NewWindowCheckBox;
    QSplitter *URLSplitter;
    QPlainTextEdit *URLMemo;
    QSplitter *PanelSplitter; // holds the three panels; its handles are the URL/title and notes/title splitters
    QWidget *TitlePanel;
    QLabel *TitleLabel;
    QSplitter *TitleSplitter;
    QPlainTextEdit *TitleMemo;
    QWidget *NotesPanel;
    QLabel *Notes;
    QSplitter *MemoSplitter;
    QPlainTextEdit *NotesMemo;

    // The handlers of the controls; the main frame calls the same ones.
    void URLMemoChange();
    void TitleMemoChange();
    void NotesMemoChange();
    void URLMemoExit();
    void URLMemoKeyPress();
    void NewWindowCheckBoxClick();
    void OpenBtnClick();
    void FrameResize();

protected:
    void resizeEvent(QResizeEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    IDialogs &FDialogs;
    std::function<std::string()> FDeployDir;
};
