// The editor's main window: the actions, menus and toolbar built from the command table, the start-up,
// first-show and closing steps, and the command flows that ask the user before calling the main frame.
#include "app/uHWTForm.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/UOptionsDialog.h"
#include "app/XWReg.h"
#include "app/uDialogFilters.h"
#include "app/uDuplicatesDialog.h"
#include "app/uExtsForm.h"
#include "app/uFormPlacement.h"
#include "app/uHWTAbout.h"
#include "app/uHWTController.h"
#include "app/uScanningUnit.h"
#include "bookmarks/uBookmarkExport.h"
#include "bookmarks/uBrowserProfiles.h"
#include "bookmarks/uLinkCheckWindow.h"
#include "common/FileIO.h"
#include "common/StringFns.h"
#include "favorites/Favorites.h"
#include "linktree/uLinkFrame.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uZQDCTreeView.h"
#include "linktree/umainFrame.h"
#include "platform/uDialogs.h"
#include "platform/uPreviewBrowser.h"

namespace
{

const char *const HtmlFilter = "HTML Files (*.HTML, *.HTM)|*.HTML; *.HTM|All Files (*.*)|*.*";
// What a link file name without an extension gets, as the file dialogs' default extension.
const char *const DefaultExtension = ".htm";
const char *const BookmarkFilter = "Bookmark Files (*.html)|*.html|All Files (*.*)|*.*";

bool HasExtension(const std::string &FileName)
{
    const std::size_t Slash = FileName.rfind('/');
    return FileName.find('.', Slash == std::string::npos ? 0 : Slash + 1) != std::string::npos;
}

// The first pane of a splitter gets Size; the last pane takes what is left, the others keep theirs.
void SetFirstPane(QSplitter *Splitter, int Size)
{
    QList<int> Sizes = Splitter->sizes();
    if (Sizes.size() < 2)
        return;
    const int Room = (Splitter->orientation() == Qt::Horizontal ? Splitter->width() : Splitter->height())
                     - Splitter->handleWidth() * (static_cast<int>(Sizes.size()) - 1);
    int Others = 0;
    for (int I = 1; I + 1 < Sizes.size(); ++I)
        Others += Sizes[I];
    Sizes.front() = Size;
    Sizes.back() = std::max(1, Room - Size - Others);
    Splitter->setSizes(Sizes);
}

} // namespace

// --- Construction ------------------------------------------------------------------------------------------

THWTForm::THWTForm(THWTFormSetup Setup, QWidget *Parent)
    : QMainWindow(Parent)
    , FSetup(std::move(Setup))
    , FSettings(*FSetup.Settings)
    , FStore(*FSetup.WindowStore)
    , FDialogs(*FSetup.Dialogs)
{
    Q_INIT_RESOURCE(commands);
    setObjectName("HWTForm");
    resize(812, 604);
    HTMLOpenDialog = {"Open", QtFileFilter(HtmlFilter), ""};
    HTMLSaveDialog = {"Save As", QtFileFilter(HtmlFilter), ""};

    mainFrame1 = new TmainFrame(FSettings, FDialogs, FSetup.CreateBrowser ? FSetup.CreateBrowser() : nullptr, this);
    mainFrame1->setObjectName("mainFrame1");
    setCentralWidget(mainFrame1);
    mainFrame1->Document().OnChanged = [this]
    {
        UpdateTitle();
    };
    UpdateTitle();
    BuildCommands();
    BuildMenus();
    BuildPopupMenu();
    BuildToolbar();

    Favorites1 = new TFavorites(this);
    Favorites1->AddToFavoritesCaption = "&Add to Favorites ...";
    Favorites1->OrganizeFavoritesCaption = "&Organize Favorites ...";
    Favorites1->ImportFavoritesCaption = "&Import Favorites ...";
    Favorites1->ExportFavoritesCaption = "&Export Favorites ...";
    Favorites1->Options = AddFavorites | OrganizeFavorites | ImportFavorites | ExportFavorites;
    Favorites1->Caption = "Favorites";
    Favorites1->MainMenu = MainMenu;
    Favorites1->Menupos = 2;
    Favorites1->Webbrowser = mainFrame1->WebBrowser.get();
    Favorites1->Dialogs = &FDialogs;
    Favorites1->FavoritesFolder = FSetup.FavoritesFolder;
    Favorites1->OnNavigate = [this](TAbstractFavorites *, const std::string &Url, bool &Allow)
    {
        Favorites1Navigate(Url, Allow);
    };
    Favorites1->OnError = [this](const std::exception &Error)
    {
        HandleException(Error);
    };

    // What the main window sets on its working area, beyond the frame's own defaults.
    TZQDCTreeView *Tree = mainFrame1->LinkTreeView;
    Tree->DragDropEnabled = true;
    Tree->CustomDragDrop = true;
    Tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Tree,
            &QWidget::customContextMenuRequested,
            this,
            [this, Tree](const QPoint &Pos)
            {
                MainPopupMenuPopup();
                MainPopupMenu->popup(Tree->viewport()->mapToGlobal(Pos));
            });
    Tree->OnChange = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node)
    {
        Run([&] { mainFrame1->LinkTreeViewChange(Sender, Node); });
        mainFrame1LinkTreeViewChange(Node);
    };
    mainFrame1->LinkFrame->OpenBtn->setToolTip("From File System");
    mainFrame1->LinkFrame->WebBtn->setToolTip("From Browser");
    mainFrame1->ZQDirScanDreamTreeView1.OnDirFound = [this](TZQDirScan *, const std::string &DirName, bool &)
    {
        mainFrame1ZQDirScanDreamTreeView1DirFound(DirName);
    };
    ApplyPaneSizes();

    FormPlacement1 = std::make_unique<TFormPlacement>("HWT2", "THWTForm", FSetup.PlacementDirs);
    FormCreate();

    // The other windows, created after the main window and hidden until used.
    OptionsDlg = new TOptionsDlg(FSettings, FDialogs, this);
    ExtsForm = new TExtsForm(this);
    ScanningForm = new TScanningForm(this);
    AboutBox = new THWTAboutBox(this);
}

THWTForm::~THWTForm() = default;

void THWTForm::BuildCommands()
{
    for (const TCommandRow &Row : CommandRows())
    {
        auto *Command = new QAction(Row.Caption, this);
        Command->setObjectName(Row.Name);
        Command->setToolTip(Row.Hint);
        Command->setStatusTip(Row.Hint);
        if (Row.Picture >= 0)
            Command->setIcon(QIcon(QString(":/commands/%1.svg").arg(Row.Picture)));
        QList<QKeySequence> Keys;
        if (Row.Key != QKeyCombination())
            Keys.append(QKeySequence(Row.Key));
        for (const QKeySequence &Key : QKeySequence::keyBindings(Row.Standard))
        {
            if (!Keys.contains(Key))
                Keys.append(Key);
        }
        Command->setShortcuts(Keys);
        connect(Command,
                &QAction::triggered,
                this,
                [this, Handler = Row.Handler]
                {
                    // A command ends a rename first, so that what it does sees the caption typed.
                    mainFrame1->LinkTreeView->EndRename();
                    Run([&] { (this->*Handler)(); });
                });
        FActions[static_cast<std::size_t>(Row.Id)] = Command;
    }
    // Delete, Cut and Paste act on nodes only while the tree has the focus; elsewhere their keys edit text.
    for (const TCommand Command : {TCommand::Delete, TCommand::Cut, TCommand::Paste})
    {
        Action(Command)->setShortcutContext(Qt::WidgetShortcut);
        mainFrame1->LinkTreeView->addAction(Action(Command));
    }
    Action(TCommand::Paste)->setEnabled(false);
    // Both spellings of Redo that desktops use.
    Action(TCommand::Redo)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mainFrame1->OnHistoryChanged = [this]
    {
        UpdateEnabling();
    };
}

void THWTForm::BuildMenus()
{
    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    for (const TMenuRow &Row : MainMenuRows())
    {
        if (Row.Runs)
        {
            QAction *Command = Action(*Row.Runs);
            auto *Entry = new QAction(Row.Caption, MainMenu);
            Entry->setToolTip(Command->toolTip());
            connect(Entry, &QAction::triggered, Command, &QAction::trigger);
            connect(Command, &QAction::enabledChanged, Entry, &QAction::setEnabled);
            MainMenu->addAction(Entry);
            continue;
        }
        QMenu *Menu = MainMenu->addMenu(Row.Caption);
        Menu->setToolTipsVisible(true);
        for (std::size_t Group = 0; Group < Row.Groups.size(); ++Group)
        {
            if (Group > 0)
                Menu->addSeparator();
            for (const TCommand Command : Row.Groups[Group])
                Menu->addAction(Action(Command));
        }
    }
}

void THWTForm::BuildPopupMenu()
{
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName("MainPopupMenu");
    MainPopupMenu->setToolTipsVisible(true);
    const auto &Groups = PopupGroups();
    for (std::size_t Group = 0; Group < Groups.size(); ++Group)
    {
        if (Group > 0)
            MainPopupMenu->addSeparator();
        for (const TPopupEntry &Row : Groups[Group])
        {
            QAction *Command = Action(Row.Command);
            // The entry's enabling comes from the command's row, as the command's own does.
            auto *Entry = MainPopupMenu->addAction(Command->icon(), Row.Caption);
            Entry->setToolTip(Command->toolTip());
            connect(Entry, &QAction::triggered, Command, &QAction::trigger);
            FPopupEntries[static_cast<std::size_t>(Row.Command)] = Entry;
        }
    }
}

void THWTForm::BuildToolbar()
{
    TopPanel = addToolBar("Toolbar");
    TopPanel->setObjectName("TopPanel");
    TopPanel->setMovable(false);
    TopPanel->setFixedHeight(41);
    TopPanel->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const TCommandGroups &Groups = ToolbarGroups();
    for (std::size_t Group = 0; Group < Groups.size(); ++Group)
    {
        if (Group > 0)
        {
            auto *Spacer = new QWidget(TopPanel);
            Spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            TopPanel->addWidget(Spacer);
        }
        for (const TCommand Id : Groups[Group])
        {
            QAction *Command = Action(Id);
            // A button with a rule of its own is an action of its own; the others are the command's.
            QAction *Button = Command;
            if (CommandRow(Id).ButtonEnabled)
            {
                Button = new QAction(Command->icon(), Command->toolTip(), TopPanel);
                connect(Button, &QAction::triggered, Command, &QAction::trigger);
            }
            TopPanel->addAction(Button);
            FToolButtons[static_cast<std::size_t>(Id)] = Button;
        }
    }
}

QAction *THWTForm::Action(TCommand Command) const
{
    return FActions[static_cast<std::size_t>(Command)];
}

QAction *THWTForm::PopupEntry(TCommand Command) const
{
    return FPopupEntries[static_cast<std::size_t>(Command)];
}

QAction *THWTForm::ToolButton(TCommand Command) const
{
    return FToolButtons[static_cast<std::size_t>(Command)];
}

// --- Pane sizes --------------------------------------------------------------------------------------------

void THWTForm::ApplyPaneSizes()
{
    SetFirstPane(mainFrame1->VertSplitter, FPaneSizes.LinkTreeViewWidth);
    QSplitter *Panels = mainFrame1->LinkFrame->PanelSplitter;
    const int Room = Panels->height() - 2 * Panels->handleWidth();
    const int Title = Room > 0 ? std::max(1, Room - FPaneSizes.UrlPanelHeight - FPaneSizes.NotesPanelHeight)
                               : FPaneSizes.TitlePanelHeight;
    Panels->setSizes({FPaneSizes.UrlPanelHeight, Title, FPaneSizes.NotesPanelHeight});
    SetFirstPane(mainFrame1->DCSplitter, FPaneSizes.LinkFrameHeight);
}

THWTForm::TPaneSizes THWTForm::CurrentPaneSizes() const
{
    // Before the first showing the splitters have not laid anything out yet.
    if (!FShown)
        return FPaneSizes;
    const QList<int> Panels = mainFrame1->LinkFrame->PanelSplitter->sizes();
    TPaneSizes Sizes;
    Sizes.LinkTreeViewWidth = mainFrame1->VertSplitter->sizes().value(0);
    Sizes.UrlPanelHeight = Panels.value(0);
    Sizes.TitlePanelHeight = Panels.value(1);
    Sizes.NotesPanelHeight = Panels.value(2);
    Sizes.LinkFrameHeight = mainFrame1->DCSplitter->sizes().value(0);
    return Sizes;
}

void THWTForm::ReadPaneSizes(TXWReg &Store)
{
    // Each value is applied as soon as it is read, over the design size.
    FPaneSizes.LinkTreeViewWidth = Store.ReadInteger("Forms", "LinkTreeViewWidth", FPaneSizes.LinkTreeViewWidth);
    ApplyPaneSizes();
    FPaneSizes.UrlPanelHeight = Store.ReadInteger("Forms", "UrlPanelHeight", FPaneSizes.UrlPanelHeight);
    ApplyPaneSizes();
    FPaneSizes.TitlePanelHeight = Store.ReadInteger("Forms", "TitlePanelHeight", FPaneSizes.TitlePanelHeight);
    ApplyPaneSizes();
    FPaneSizes.NotesPanelHeight = Store.ReadInteger("Forms", "NotesPanelHeight", FPaneSizes.NotesPanelHeight);
    ApplyPaneSizes();
    FPaneSizes.LinkFrameHeight = Store.ReadInteger("Forms", "LinkFrameHeight", FPaneSizes.LinkFrameHeight);
    ApplyPaneSizes();
}

void THWTForm::WritePaneSizes(TXWReg &Store)
{
    const TPaneSizes Sizes = CurrentPaneSizes();
    Store.WriteInteger("Forms", "LinkTreeViewWidth", Sizes.LinkTreeViewWidth);
    Store.WriteInteger("Forms", "LinkFrameHeight", Sizes.LinkFrameHeight);
    Store.WriteInteger("Forms", "UrlPanelHeight", Sizes.UrlPanelHeight);
    Store.WriteInteger("Forms", "TitlePanelHeight", Sizes.TitlePanelHeight);
    Store.WriteInteger("Forms", "NotesPanelHeight", Sizes.NotesPanelHeight);
}

// --- Start, first showing, closing -------------------------------------------------------------------------

void THWTForm::FormCreate()
{
    Run(
        [this]
        {
            FStore.SetActive(true);
            ReadPaneSizes(FStore);
            // Only the absence of the value tells the two defaults apart.
            const bool Stored = FStore.ReadBool("", "Favourites", true) == FStore.ReadBool("", "Favourites", false);
            Favourites = FStore.ReadBool("", "Favourites", true);
            HTMLOpenDialog.FileName = FStore.ReadString("", "Filename", "");
            HTMLSaveDialog.FileName = FStore.ReadString("", "SaveFilename", "");
            FStore.SetActive(false);
            AddStartWarning(FStore.TakeReadFailure());
            // A missing value shows the menu; a stored one shows it only when false.
            if (!Stored || !Favourites)
                BuildFavorites();
            mainFrame1->NewTree();
            if (!FSetup.Arguments.empty())
            {
                FCommandLineFile = true;
                mainFrame1->LoadTree(FSetup.Arguments.front(), nullptr);
            }
        });
    UpdateEnabling();
}

void THWTForm::BuildFavorites()
{
    Favorites1->BuildMenu();
}

void THWTForm::AddStartWarning(std::string Text)
{
    auto &Warnings = FSetup.StartWarnings;
    if (!Text.empty() && std::find(Warnings.begin(), Warnings.end(), Text) == Warnings.end())
        Warnings.push_back(std::move(Text));
}

void THWTForm::ShowStartWarnings()
{
    for (const auto &Text : std::exchange(FSetup.StartWarnings, {}))
        ShowWarning(FDialogs, Text);
}

void THWTForm::FormShow()
{
    ExtsForm->Bind(&mainFrame1->ZQDirScanDreamTreeView1);
    UpdateTitle();
    // After the window has appeared, so that the user sees what the message is about.
    if (!FSetup.StartWarnings.empty())
        QTimer::singleShot(0, this, &THWTForm::ShowStartWarnings);
    // A file named on the command line is the one the user asked to see.
    if (!HTMLOpenDialog.FileName.empty() && !FCommandLineFile)
        Run([this] { mainFrame1->LoadTree(HTMLOpenDialog.FileName, nullptr); });
    UpdateEnabling();
}

bool THWTForm::FormClose()
{
    if (FScanning)
    {
        ShowWarning(FDialogs, "A directory is being scanned into the tree; close the window when the scan has ended");
        return false;
    }
    if (!ConfirmLeavingDocument())
        return false;
    Run(
        [this]
        {
            FStore.SetActive(true);
            WritePaneSizes(FStore);
            // The document is what the next start reopens, never a file that was only read or saved part of.
            FStore.WriteString("", "Filename", mainFrame1->Document().FileName());
            FStore.WriteString("", "SaveFilename", HTMLSaveDialog.FileName);
            FStore.SetActive(false);
        });
    Run([this] { FormPlacement1->Save(*this); });
    return true;
}

void THWTForm::showEvent(QShowEvent *Event)
{
    QMainWindow::showEvent(Event);
    if (FShown)
        return;
    // The splitters lay their panes out only once the window system has placed the window, so the sizes
    // read at creation are applied again then; later resizes go to the browser's side.
    ApplyPaneSizes();
    QTimer::singleShot(0, this, &THWTForm::ApplyPaneSizes);
    FShown = true;
    FormShow();
}

void THWTForm::closeEvent(QCloseEvent *Event)
{
    if (FormClose())
        Event->accept();
    else
        Event->ignore();
}

void THWTForm::ShowMainWindow()
{
    // A first start shows the window maximized; later ones as the user left it.
    const bool Restored = FormPlacement1->Restore(*this);
    AddStartWarning(FormPlacement1->TakeReadFailure());
    if (Restored)
        show();
    else
        showMaximized();
    FMaximizeWhenRemade = windowState().testFlag(Qt::WindowMaximized);
}

bool THWTForm::event(QEvent *Event)
{
    // The preview browser makes the window system's window anew when it first draws, and the new window
    // forgets that the first start asked for it maximized.
    if (Event->type() == QEvent::WinIdChange && std::exchange(FMaximizeWhenRemade, false))
        QTimer::singleShot(0,
                           this,
                           [this]
                           {
                               // A window closed meanwhile stays closed.
                               if (isVisible())
                                   showMaximized();
                           });
    return QMainWindow::event(Event);
}

// --- The document ------------------------------------------------------------------------------------------

std::string THWTForm::DocumentName() const
{
    const std::string &File = mainFrame1->Document().FileName();
    return File.empty() ? std::string("Untitled") : File.substr(File.rfind('/') + 1);
}

void THWTForm::UpdateTitle()
{
    const std::string &File = mainFrame1->Document().FileName();
    setWindowTitle(QString::fromStdString("Stravio " + (File.empty() ? std::string() : DocumentName()) + "[*]"));
    setWindowModified(mainFrame1->Document().Modified());
}

bool THWTForm::ConfirmLeavingDocument()
{
    if (!mainFrame1->Document().Modified())
        return true;
    switch (FDialogs.AskSave("Stravio", "Save changes to " + DocumentName() + "?"))
    {
    case TSaveChoice::Discard:
        return true;
    case TSaveChoice::Cancel:
        return false;
    case TSaveChoice::Save:
        break;
    }
    // Leaving goes on only when the save was made: a cancelled name or a failed write keeps the document.
    Run([this] { ActionSaveDefExecute(); });
    return !mainFrame1->Document().Modified();
}

std::string THWTForm::WithDefaultExtension(std::string File)
{
    if (!HasExtension(File))
        File += DefaultExtension;
    return File;
}

// --- Errors and enabling -----------------------------------------------------------------------------------

void THWTForm::HandleException(const std::exception &Error)
{
    FDialogs.MessageBox("Stravio", Error.what(), TMessageKind::Error, TMessageButtons::Ok);
}

void THWTForm::Run(const std::function<void()> &Command)
{
    try
    {
        // What the user typed into the link editor so far is a step of its own, before the command's.
        mainFrame1->EndFieldStep();
        Command();
        mainFrame1->ResumeFieldStep();
    }
    catch (const std::exception &Error)
    {
        HandleException(Error);
    }
}

TSelectionFacts THWTForm::SelectionFacts() const
{
    TSelectionFacts Facts;
    Facts.CanScanSelection = mainFrame1->CanScanSelection();
    Facts.IsFolderSelected = mainFrame1->IsFolderSelected();
    Facts.IsRootSelected = mainFrame1->IsRootSelected();
    Facts.Scanning = FScanning;
    Facts.CanUndo = mainFrame1->History().CanUndo();
    Facts.CanRedo = mainFrame1->History().CanRedo();
    Facts.PasteArmed = FPasteArmed;
    return Facts;
}

void THWTForm::UpdateEnabling()
{
    const TSelectionFacts Facts = SelectionFacts();
    for (const TCommandRow &Row : CommandRows())
    {
        Action(Row.Id)->setEnabled(CommandEnabled(Row.Id, Facts));
        for (QAction *Button : {PopupEntry(Row.Id), ToolButton(Row.Id)})
        {
            if (Button)
                Button->setEnabled(ButtonEnabled(Row.Id, Facts));
        }
    }
    const TLinkHistory &History = mainFrame1->History();
    QAction *Undo = Action(TCommand::Undo);
    QAction *Redo = Action(TCommand::Redo);
    // A command that can run names the step it takes back or again.
    Undo->setText(QString::fromStdString(CommandEnabled(TCommand::Undo, Facts) ? "&Undo " + History.UndoCaption()
                                                                               : std::string("&Undo")));
    Redo->setText(QString::fromStdString(CommandEnabled(TCommand::Redo, Facts) ? "&Redo " + History.RedoCaption()
                                                                               : std::string("&Redo")));
    Undo->setToolTip(Undo->text().remove('&'));
    Redo->setToolTip(Redo->text().remove('&'));
    // Nothing else may change the tree while a scan fills it either.
    if (Favorites1->RootItem())
        Favorites1->RootItem()->setEnabled(!Facts.Scanning);
    mainFrame1->setEnabled(!Facts.Scanning);
}

void THWTForm::mainFrame1LinkTreeViewChange(TLinkTreeNode *)
{
    UpdateEnabling();
}

void THWTForm::MainPopupMenuPopup()
{
    UpdateEnabling();
}

// --- Commands ----------------------------------------------------------------------------------------------

void THWTForm::ActionNewExecute()
{
    if (!ConfirmLeavingDocument())
        return;
    mainFrame1->NewTree();
    UpdateEnabling();
}

void THWTForm::ActionOpenExecute()
{
    if (!ConfirmLeavingDocument())
        return;
    const auto File = FDialogs.OpenFileName(HTMLOpenDialog.Title, HTMLOpenDialog.Filter, HTMLOpenDialog.FileName);
    if (!File)
        return;
    HTMLOpenDialog.FileName = *File; // the dialog keeps the name it was closed with
    mainFrame1->LoadTree(*File, nullptr);
    HTMLSaveDialog.FileName = *File;
    UpdateEnabling();
}

std::string ReadOnlyQuestion(const std::string &FileName)
{
    return FileName + " is read-only.\nDo you want to save it under another name?";
}

void THWTForm::ActionSaveDefExecute()
{
    // A new document has no file yet: Save asks for one.
    const std::string File = mainFrame1->Document().FileName();
    if (File.empty())
        return ActionSaveExecute();
    if (IsReadOnlyFile(File))
    {
        if (AskConfirmation(FDialogs, ReadOnlyQuestion(File)))
            ActionSaveExecute();
        return;
    }
    mainFrame1->SaveTree(File, nullptr);
}

void THWTForm::ActionSaveExecute()
{
    const auto Chosen = FDialogs.SaveFileName(HTMLSaveDialog.Title, HTMLSaveDialog.Filter, HTMLSaveDialog.FileName);
    if (!Chosen)
        return;
    const std::string File = WithDefaultExtension(*Chosen);
    mainFrame1->SaveTree(File, nullptr);
    HTMLOpenDialog.FileName = File;
    HTMLSaveDialog.FileName = File;
}

void THWTForm::ActionExitExecute()
{
    // A modified document asks its own question when the window closes.
    if (mainFrame1->Document().Modified() || AskConfirmation(FDialogs, "Are you sure you want to leave?"))
        close();
}

void THWTForm::ActionNewLinkExecute()
{
    mainFrame1->AddLink();
    UpdateEnabling();
}

void THWTForm::ActionNewFolderExecute()
{
    mainFrame1->AddFolder("New Folder");
    UpdateEnabling();
}

void THWTForm::ActionDeleteExecute()
{
    mainFrame1->DeleteSelection();
    UpdateEnabling();
}

void THWTForm::ActionCutExecute()
{
    mainFrame1->CutSelection();
    FPasteArmed = true;
    UpdateEnabling();
}

void THWTForm::ActionPasteExecute()
{
    if (mainFrame1->PasteIntoSelection())
        FPasteArmed = false;
    UpdateEnabling();
}

void THWTForm::ActionRenameExecute()
{
    TLinkTree &Tree = mainFrame1->Tree();
    if (TLinkTreeNode *Node = Tree.Selected())
        Tree.BeginRename(Node);
}

void THWTForm::Publish()
{
    mainFrame1->PublishSite(FSetup.ProgramDir + "hwtimages", FSettings.DeployDir(), FSettings.HomeFileName);
}

void THWTForm::ActionPublishExecute()
{
    Publish();
}

void THWTForm::ActionPreviewExecute()
{
    Publish();
    mainFrame1->PreviewSite();
}

void THWTForm::ActionChangeExecute()
{
    if (OptionsDlg->Execute())
        mainFrame1->RebaseLocalLinks(WithTrailingSlash(FSettings.DeployDir()), FSettings.OldDeployDir);
}

void THWTForm::ActionScanExecute()
{
    const auto Dir = FDialogs.ExistingDirectory("Scan Directory", "");
    if (!Dir)
        return;
    const bool Accepted = ExtsForm->Execute();
    QApplication::processEvents();
    if (!Accepted)
        return;

    // The progress window repaints while the scan runs, so nothing may change the tree meanwhile.
    struct TScanGuard
    {
        THWTForm &Form;

        explicit TScanGuard(THWTForm &F)
            : Form(F)
        {
            Form.FScanning = true;
            Form.UpdateEnabling();
        }

        ~TScanGuard()
        {
            Form.FScanning = false;
            Form.ScanningForm->close();
            Form.UpdateEnabling();
        }
    } Guard(*this);

    ScanningForm->show();
    mainFrame1->ScanDirectory(*Dir);
}

void THWTForm::mainFrame1ZQDirScanDreamTreeView1DirFound(const std::string &DirName)
{
    ScanningForm->ShowDir(DirName);
    QApplication::processEvents();
}

void THWTForm::ActionReadFromFileExecute()
{
    const auto File = FDialogs.OpenFileName(HTMLOpenDialog.Title, HTMLOpenDialog.Filter, HTMLOpenDialog.FileName);
    if (!File)
        return;
    HTMLOpenDialog.FileName = *File;
    mainFrame1->ReadFileIntoNode(*File);
    UpdateEnabling();
}

void THWTForm::ActionSaveNodeExecute()
{
    const auto Chosen = FDialogs.SaveFileName(HTMLSaveDialog.Title, HTMLSaveDialog.Filter, HTMLSaveDialog.FileName);
    if (!Chosen)
        return;
    // Part of the tree goes to its own file: the document's file, which Save writes, stays.
    mainFrame1->SaveNodeToFile(WithDefaultExtension(*Chosen));
}

void THWTForm::ExportBookmarks(const TLinkTreeNode *Node)
{
    const auto File = FDialogs.SaveFileName("Export as Browser Bookmarks", QtFileFilter(BookmarkFilter), "");
    if (!File)
        return;
    TBookmarkExportOptions Options;
    Options.DeployDir = WithTrailingSlash(FSettings.DeployDir());
    Options.AddDate = static_cast<std::int64_t>(std::time(nullptr));
    ExportBookmarksFile(mainFrame1->Tree(), Node, Options, *File);
}

void THWTForm::ActionExportBookmarksExecute()
{
    ExportBookmarks(nullptr);
}

void THWTForm::ActionExportNodeBookmarksExecute()
{
    if (mainFrame1->IsFolderSelected())
        ExportBookmarks(mainFrame1->Tree().Selected());
}

void THWTForm::ActionImportBrowserExecute()
{
    if (!mainFrame1->IsFolderSelected())
        return;
    const std::vector<TBrowserProfile> Profiles = FindBrowserProfiles(FSetup.ProfilePlaces);
    if (Profiles.empty())
        return ShowWarning(FDialogs, "No browser profile found");
    std::vector<std::string> Labels;
    for (const TBrowserProfile &Profile : Profiles)
        Labels.push_back(Profile.Label());
    const auto Chosen = FDialogs.ChooseItem("Import from Browser", "Profile:", Labels);
    if (!Chosen)
        return;
    ImportBrowserProfile(Profiles[*Chosen], mainFrame1->Tree(), mainFrame1->Tree().Selected());
    UpdateEnabling();
}

void THWTForm::ActionCheckLinksExecute()
{
    TLinkTree &Tree = mainFrame1->Tree();
    std::vector<TLinkTreeNode *> Roots = Tree.MultiSelection();
    if (Roots.empty() && Tree.Selected())
        Roots.push_back(Tree.Selected());
    std::vector<TCheckTarget> Targets = CollectCheckTargets(Tree, Roots, WithTrailingSlash(FSettings.DeployDir()));
    mainFrame1->LinkTreeView->Model()->ClearMarks();
    LinkCheck()->Start(std::move(Targets));
}

TLinkCheckWindow *THWTForm::LinkCheck()
{
    if (LinkCheckWindow)
        return LinkCheckWindow;
    LinkCheckWindow = new TLinkCheckWindow(this);
    LinkCheckWindow->OnChecked = [this](const TZQURLLinkPtr &Record, TLinkState State, const std::string &Tip)
    {
        mainFrame1->LinkTreeView->Model()->SetMark(Record, LinkStateColor(State), QString::fromStdString(Tip));
    };
    LinkCheckWindow->OnSelectRecord = [this](const TZQURLLinkPtr &Record)
    {
        if (TLinkTreeNode *Node = FindNodeOfRecord(mainFrame1->Tree(), Record.get()))
            mainFrame1->Tree().SetSelected(Node);
    };
    return LinkCheckWindow;
}

void THWTForm::ActionUndoExecute()
{
    mainFrame1->Undo();
    UpdateEnabling();
}

void THWTForm::ActionRedoExecute()
{
    mainFrame1->Redo();
    UpdateEnabling();
}

void THWTForm::ActionFindExecute()
{
    mainFrame1->FindEdit->setFocus(Qt::ShortcutFocusReason);
    mainFrame1->FindEdit->selectAll();
}

void THWTForm::ActionSortFolderExecute()
{
    mainFrame1->SortSelection(false);
}

void THWTForm::ActionSortFolderDeepExecute()
{
    mainFrame1->SortSelection(true);
}

void THWTForm::ActionFindDuplicatesExecute()
{
    const auto Groups = mainFrame1->FindDuplicateLinks();
    if (Groups.empty())
    {
        FDialogs.MessageBox("Find Duplicates",
                            "No two links lead to the same address.",
                            TMessageKind::Information,
                            TMessageButtons::Ok);
        return;
    }
    TDuplicatesDialog Dialog(this);
    Dialog.Fill(Groups);
    Dialog.OnSelect = [this](TLinkTreeNode *Node)
    {
        mainFrame1->Tree().SetSelected(Node);
    };
    if (Dialog.exec() == QDialog::Accepted)
        mainFrame1->DeleteLaterCopies();
    UpdateEnabling();
}

void THWTForm::ActionHelpExecute()
{
    ShellOpen(FSetup.ProgramDir + "hwt.html");
}

void THWTForm::ActionAboutExecute()
{
    AboutBox->show();
    AboutBox->raise();
}

void THWTForm::Favorites1Navigate(const std::string &Url, bool &)
{
    Run([&] { mainFrame1->TakeURL(Url); });
}
