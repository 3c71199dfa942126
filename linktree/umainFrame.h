// The main frame: the link tree, the link editor and the preview browser side by side, kept in step, and
// the operations behind most of the main window's commands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "dirscan/uZQDirScanDreamTreeView.h"
#include "document/uJSDeployer.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uDocumentState.h"
#include "linktree/uLinkTree.h"
#include "linktree/uZqUrlLink.h"

class IDialogs;
class IPreviewBrowser;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class TJSController;
class TLinkFinder;
class TLinkFrame;
class TLinkHistory;
class TZQDCTreeView;

class TmainFrame : public QWidget
{
    Q_OBJECT
public:
    // Settings are the deployment settings; Dialogs answers the warnings. Without a browser of its own the
    // frame makes the real one.
    TmainFrame(TJSController &Settings,
               IDialogs &Dialogs,
               std::unique_ptr<IPreviewBrowser> Browser = nullptr,
               QWidget *Parent = nullptr);
    ~TmainFrame() override;

    TLinkTree &Tree()
    {
        return *FTree;
    }

    // The document's file and modified mark.
    TDocumentState &Document()
    {
        return *FDocument;
    }

    // Every change to the tree and its records since the document was made or opened.
    TLinkHistory &History()
    {
        return *FHistory;
    }

    // Whether the tree differs from what was last saved or opened.
    bool IsModified() const;
    // After every step recorded, taken back or made again, and after a save, New or Open.
    std::function<void()> OnHistoryChanged;

    // --- Operations for the main window's commands ---------------------------------------------------------

    // New, Open (Node none) and Save, Save As (Node none) make the document new, or the file; Read from file
    // and Save to file (a Node) leave the document's file alone.
    void NewTree();
    void LoadTree(const std::string &FileName, TLinkTreeNode *Node);
    void SaveTree(const std::string &FileName, TLinkTreeNode *Node);
    TLinkTreeNode *AddLink();
    TLinkTreeNode *AddFolder(const std::string &Caption);
    void CutSelection();
    // False when nothing was pasted; a move into the moved node's own subtree is refused with a warning.
    bool PasteIntoSelection();
    void DeleteSelection();
    void ReadFileIntoNode(const std::string &FileName);
    void SaveNodeToFile(const std::string &FileName);
    void ScanDirectory(const std::string &Directory);
    // NewBase: the deployment directory now in force, ending in "/"; OldDir: the one before.
    void RebaseLocalLinks(const std::string &NewBase, const std::string &OldDir);
    void RefreshEditor();
    void PublishSite(const std::string &ImagesDir, const std::string &DeployDir, const std::string &HomeFileName);
    void PreviewSite();
    void TakeURL(const std::string &Address);
    void ConnectLinkFrame();
    bool IsRootSelected();
    bool CanScanSelection();
    bool IsFolderSelected();

    // --- Undo, sort, duplicates, find ---------------------------------------------------------------------

    void Undo();
    void Redo();
    // The edit of the link editor's field that has the focus, if any, becomes a step of its own; commands
    // run between EndFieldStep and ResumeFieldStep.
    void EndFieldStep();
    void ResumeFieldStep();
    // Sorts the selected folder (the folder of the selected link; the top level without a selection).
    void SortSelection(bool Subfolders);
    std::vector<std::vector<TLinkTreeNode *>> FindDuplicateLinks() const;
    // Deletes all but the first link of every address found more than once; returns how many went.
    std::size_t DeleteLaterCopies();
    // Shows only the nodes whose caption, address or notes hold every word of Text, with their folders; the
    // whole tree again for an empty text.
    void FindTextChanged(const std::string &Text);
    // Selects the next (or previous) hit after the selected node, round the end.
    void FindNext(bool Forward);
    // Empties the find field, which shows the whole tree again as the user left it.
    void ClearFind();

    TZQURLLinkPtr FCurrentLink;

    const THtmlContainerFromDCTreeView &Writer() const
    {
        return FWriter;
    }

    // --- Handlers ------------------------------------------------------------------------------------------

    void LinkTreeViewChanging(TZQDCTreeView *Sender, TLinkTreeNode *Node, bool &AllowChange);
    void LinkTreeViewChange(TZQDCTreeView *Sender, TLinkTreeNode *Node);
    void LinkTreeViewSelectionChanged(TZQDCTreeView *Sender, TLinkTreeNode *Node);
    void LinkTreeViewEdited(TZQDCTreeView *Sender, TLinkTreeNode *Node, std::string &S);
    void LinkTreeViewDragNodeEvent(TZQDCTreeView *Sender, TLinkTreeNode *Source, TLinkTreeNode *Destination);
    void WebBrowserBeforeNavigate2(const std::string &Address);
    void WebBrowserNavigateComplete2();
    void BackSpeedButtonClick();
    void ForwardSpeedButtonClick();
    void Edit1KeyPress();
    void LinkFrameWebBtnClick();
    void LinkChanged(TLinkFrame *Sender, const TZQURLLinkPtr &Link);
    void URLEntered(TLinkFrame *Sender, const std::string &URL);
    void PreviewLink(const TZQURLLinkPtr &Record);
    void SelectLink(const TZQURLLinkPtr &Record);
    TZQURLLinkPtr CreateLinkFromEditor();

    // --- Controls and components ---------------------------------------------------------------------------

    QSplitter *VertSplitter;
    QSplitter *DCSplitter;
    std::unique_ptr<IPreviewBrowser> WebBrowser;
    TZQDCTreeView *LinkTreeView;
    QWidget *LeftPanel;
    TLinkFrame *LinkFrame;
    TJSDeployer JSDeployer;
    TZQDirScanDreamTreeView ZQDirScanDreamTreeView1;
    QWidget *WebPanel;
    QWidget *TopPanel;
    QLineEdit *Edit1;
    QWidget *TreePanel; // the find field above the tree view
    QLineEdit *FindEdit;
    QToolButton *BackSpeedButton;
    QToolButton *ForwardSpeedButton;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void CreateControls();
    void BeginFieldStep(QPlainTextEdit *Field);
    // Runs Edit, which changes the link editor's record in place, as the one step Caption.
    void EditLink(const char *Caption, const std::function<void()> &Edit);
    void AfterHistoryMove();
    void StartHistory();
    void BindEvents();
    void AttachNavigateComplete();
    // Moves the pending cut into Destination (none: the top level) and selects what moved; a move into the
    // moved node's own subtree is refused with a warning and changes nothing.
    bool MovePendingInto(TLinkTreeNode *Destination);
    // Where the preview goes for a record: web and absolute addresses as they are, local ones in the
    // deployment directory.
    std::string PreviewAddress(const TZQURLLink &Record) const;

    TJSController &FSettings;
    IDialogs &FDialogs;
    std::unique_ptr<TLinkTree> FTree;
    std::unique_ptr<TDocumentState> FDocument;
    // The record whose preview is loading and may take the page's title (it has none of its own yet).
    TZQURLLinkPtr FTitleTarget;
    std::unique_ptr<TLinkHistory> FHistory; // after the tree, so that it goes first
    std::unique_ptr<TLinkFinder> FFinder;
    std::vector<TLinkTreeNode *> FFindHits;
    // The field being edited, its record and what the record held when the field got the focus.
    QPlainTextEdit *FEditedField = nullptr;
    TZQURLLinkPtr FEditedRecord;
    std::unique_ptr<TZQURLLink> FEditedBefore;
    THtmlContainerFromDCTreeView FWriter;
    std::vector<std::string> FDeployErrors; // the copy failures of the running Publish
};
