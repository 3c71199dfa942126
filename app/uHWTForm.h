// The editor's main window: the working area, the actions, menus and toolbar of the command table, the file
// and folder dialogs, the Favorites menu, and the start-up, first-show and closing steps.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

#include "app/uCommandTable.h"
#include "bookmarks/uBrowserProfiles.h"
#include "platform/uRegistry.h"

class IDialogs;
class IPreviewBrowser;
class QMenu;
class QMenuBar;
class QToolBar;
class TExtsForm;
class TFavorites;
class TFormPlacement;
class THWTAboutBox;
class TJSController;
class TLinkCheckWindow;
class TLinkTreeNode;
class TmainFrame;
class TOptionsDlg;
class TScanningForm;
class TXWReg;

// What the main window is given by the program start (and by tests).
struct THWTFormSetup
{
    TJSController *Settings = nullptr; // the deployment settings
    TXWReg *WindowStore = nullptr;     // the window settings store
    IDialogs *Dialogs = nullptr;       // every message box and file dialog
    // The preview browser; none: the frame makes the real one.
    std::function<std::unique_ptr<IPreviewBrowser>()> CreateBrowser;
    TRegistryDirs PlacementDirs = TRegistryDirs::FromEnvironment(); // the user's store for the placement
    std::string ProgramDir;                                         // ends in "/": hwtimages and hwt.html
    std::vector<std::string> Arguments;                             // the command line after the program name
    std::string FavoritesFolder;                                    // empty: the user's own
    std::vector<std::string> StartWarnings; // shown once the window is up (stores damaged or busy at start)
    // Where the browsers' profiles are.
    TProfilePlaces ProfilePlaces = TProfilePlaces::FromEnvironment();
};

// A file dialog's lasting state: the name it was last closed with, which it offers the next time.
struct TFileDialog
{
    std::string Title;
    std::string Filter; // in Qt's form
    std::string FileName;
};

// What Save asks before it offers Save As for a file it may not replace.
std::string ReadOnlyQuestion(const std::string &FileName);

class THWTForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit THWTForm(THWTFormSetup Setup, QWidget *Parent = nullptr);
    ~THWTForm() override;

    // --- Parts ---------------------------------------------------------------------------------------------

    TmainFrame *mainFrame1;
    QToolBar *TopPanel;
    QMenuBar *MainMenu;
    QMenu *MainPopupMenu;
    TFileDialog HTMLOpenDialog;
    TFileDialog HTMLSaveDialog;
    TFavorites *Favorites1;
    std::unique_ptr<TFormPlacement> FormPlacement1;
    TOptionsDlg *OptionsDlg = nullptr;
    TExtsForm *ExtsForm = nullptr;
    TScanningForm *ScanningForm = nullptr;
    THWTAboutBox *AboutBox = nullptr;
    TLinkCheckWindow *LinkCheckWindow = nullptr; // made at the first link check
    bool Favourites = true;                      // the stored "Favourites" value

    QAction *Action(TCommand Command) const;
    // The popup entry and the toolbar button that stand for a command; none when it has none.
    QAction *PopupEntry(TCommand Command) const;
    QAction *ToolButton(TCommand Command) const;

    // --- Commands ------------------------------------------------------------------------------------------

    void ActionNewExecute();
    void ActionOpenExecute();
    void ActionSaveDefExecute();
    void ActionSaveExecute();
    void ActionExitExecute();
    void ActionNewLinkExecute();
    void ActionNewFolderExecute();
    void ActionDeleteExecute();
    void ActionCutExecute();
    void ActionPasteExecute();
    void ActionRenameExecute();
    void ActionPublishExecute();
    void ActionPreviewExecute();
    void ActionChangeExecute();
    void ActionScanExecute();
    void ActionReadFromFileExecute();
    void ActionSaveNodeExecute();
    void ActionExportBookmarksExecute();
    void ActionExportNodeBookmarksExecute();
    void ActionImportBrowserExecute();
    void ActionCheckLinksExecute();
    void ActionUndoExecute();
    void ActionRedoExecute();
    void ActionFindExecute();
    void ActionSortFolderExecute();
    void ActionSortFolderDeepExecute();
    void ActionFindDuplicatesExecute();
    void ActionHelpExecute();
    void ActionAboutExecute();

    // --- Handlers ------------------------------------------------------------------------------------------

    void FormCreate();
    void FormShow();
    // False when the window must stay open (a scan is filling the tree).
    bool FormClose();
    void mainFrame1LinkTreeViewChange(TLinkTreeNode *Node);
    void MainPopupMenuPopup();
    void mainFrame1ZQDirScanDreamTreeView1DirFound(const std::string &DirName);
    void Favorites1Navigate(const std::string &Url, bool &Allow);

    // Shows the window where the user left it (maximized at the first start); the first showing runs FormShow.
    void ShowMainWindow();
    // What the enabling rules look at now.
    TSelectionFacts SelectionFacts() const;
    // Runs the enabling rules of the command table on the current selection.
    void UpdateEnabling();
    // The application's one top-level handler: the message in an error box; the editor goes on.
    void HandleException(const std::exception &Error);
    // Runs a command; a failure goes to HandleException.
    void Run(const std::function<void()> &Command);

    bool Scanning() const
    {
        return FScanning;
    }

protected:
    void showEvent(QShowEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void BuildCommands();
    void BuildMenus();
    void BuildPopupMenu();
    void BuildToolbar();

    // The sizes of the panes that the store keeps; a first start shows the design sizes.
    struct TPaneSizes
    {
        int LinkTreeViewWidth = 200;
        int UrlPanelHeight = 60;
        int TitlePanelHeight = 27;
        int NotesPanelHeight = 33;
        int LinkFrameHeight = 138;
    };

    void ApplyPaneSizes();
    TPaneSizes CurrentPaneSizes() const;
    void ReadPaneSizes(TXWReg &Store);
    void WritePaneSizes(TXWReg &Store);
    void BuildFavorites();
    void Publish();
    // "Stravio " and the document's file name, with the modified mark.
    void UpdateTitle();
    // The file's name, or "Untitled" for a new document.
    std::string DocumentName() const;
    // Asks "Save changes to ...?" when the document is modified; false when the user cancels or the save
    // did not happen.
    bool ConfirmLeavingDocument();
    static std::string WithDefaultExtension(std::string File);
    // Asks for the bookmark file and exports Node's subtree (the whole tree when none) into it.
    void ExportBookmarks(const TLinkTreeNode *Node);
    // The link check's window, made when first needed.
    TLinkCheckWindow *LinkCheck();

    THWTFormSetup FSetup;
    TJSController &FSettings;
    TXWReg &FStore;
    IDialogs &FDialogs;
    using TCommandActions = std::array<QAction *, CommandCount>; // by command, null where there is none
    TCommandActions FActions{};
    TCommandActions FPopupEntries{};
    TCommandActions FToolButtons{};
    TPaneSizes FPaneSizes;
    bool FPasteArmed = false;
    bool FScanning = false;
    bool FShown = false;
    // Set while a window shown maximized has not yet had its window system window made anew.
    bool FMaximizeWhenRemade = false;
    bool FCommandLineFile = false;
    void AddStartWarning(std::string Text);
    void ShowStartWarnings();
};
