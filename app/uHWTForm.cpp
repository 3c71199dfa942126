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

// Ties the command table, the main frame and the dialogs together. The constructor builds one
// QAction per command and makes the menus, popup menu and toolbar from these actions; a triggered
// action runs its handler through Run, which shows exceptions as messages. Handlers ask the user
// what is needed, call mainFrame1 and mostly end with UpdateEnabling, which sets the state of the
// actions from one snapshot of facts. Start-up goes from FormCreate, in the constructor, through
// ShowMainWindow to FormShow at the first showing; FormClose stores what the next start reads.
const char *const HtmlFilter = "HTML Files (*.HTML, *.HTM)|*.HTML; *.HTM|All Files (*.*)|*.*";
// What a link file name without an extension gets, as the file dialogs' default extension.
const char *const DefaultExtension = ".htm";
const char *const BookmarkFilter = "Bookmark Files (*.html)|*.html|All Files (*.*)|*.*";

// Only the part after the last slash counts: "/home/a.b/tree" has no extension, "/home/a/tree.htm"
// has one. A name that merely begins with a dot counts as having one.
bool HasExtension(const std::string &FileName)
{
    const std::size_t slash = FileName.rfind('/');
    return FileName.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// The first pane of a splitter gets Size; the last pane takes what is left, the others keep theirs.
void SetFirstPane(QSplitter *Splitter, int Size)
{
    QList<int> sizes = Splitter->sizes();
    if (sizes.size() < 2)
        return;
    // The handles between the panes take room too. With three panes, 800 pixels and handles of 5,
    // room is 790; a first pane of 200 and a middle one of 100 leave 490 for the last.
    const int room = (Splitter->orientation() == Qt::Horizontal ? Splitter->width() : Splitter->height())
                     - Splitter->handleWidth() * (static_cast<int>(sizes.size()) - 1);
    int others = 0;
    for (int i = 1; i + 1 < sizes.size(); ++i)
        others += sizes[i];
    sizes.front() = Size;
    // At least 1, since a splitter that is still small could give a negative rest, and a size of 0
    // would collapse the pane.
    sizes.back() = std::max(1, room - Size - others);
    Splitter->setSizes(sizes);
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
    // Registers the pictures that BuildCommands names under ":/commands/"; resources linked in
    // from a static library are not registered by themselves.
    Q_INIT_RESOURCE(commands);
    setObjectName("HWTForm");
    resize(812, 604);
    HTMLOpenDialog = {"Open", QtFileFilter(HtmlFilter), ""};
    HTMLSaveDialog = {"Save As", QtFileFilter(HtmlFilter), ""};

    // The frame comes before the commands, because BuildCommands adds actions to its tree and sets
    // its history handler. Without a CreateBrowser function it gets no browser.
    mainFrame1 = new TmainFrame(FSettings, FDialogs, FSetup.CreateBrowser ? FSetup.CreateBrowser() : nullptr, this);
    mainFrame1->setObjectName("mainFrame1");
    setCentralWidget(mainFrame1);
    mainFrame1->Document().OnChanged = [this]
    {
        UpdateTitle();
    };
    UpdateTitle();
    // The commands come first: the menus, the popup menu and the toolbar are made from their
    // actions.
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
    // Needs BuildMenus to have run, since that is where MainMenu is set.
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
    TZQDCTreeView *tree = mainFrame1->LinkTreeView;
    tree->DragDropEnabled = true;
    tree->CustomDragDrop = true;
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree,
            &QWidget::customContextMenuRequested,
            this,
            [this, tree](const QPoint &Pos)
            {
                MainPopupMenuPopup();
                MainPopupMenu->popup(tree->viewport()->mapToGlobal(Pos));
            });
    // The tree has a single OnChange, so this handler must pass the change on to the frame itself.
    // Enabling is refreshed after that, also when the frame's part failed, because Run has caught
    // the error by then.
    tree->OnChange = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node)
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
    // Applies the design sizes; FormCreate reads the stored ones over them.
    ApplyPaneSizes();

    FormPlacement1 = std::make_unique<TFormPlacement>("HWT2", "THWTForm", FSetup.PlacementDirs);
    // Runs before the dialogs below exist, so nothing that FormCreate calls, UpdateEnabling
    // included, may use them.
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
    for (const TCommandRow &row : CommandRows())
    {
        auto *command = new QAction(row.Caption, this);
        command->setObjectName(row.Name);
        command->setToolTip(row.Hint);
        command->setStatusTip(row.Hint);
        // A negative picture number means a command without an icon.
        if (row.Picture >= 0)
            command->setIcon(QIcon(QString(":/commands/%1.svg").arg(row.Picture)));
        QList<QKeySequence> keys;
        if (row.Key != QKeyCombination())
            keys.append(QKeySequence(row.Key));
        // The command's own key stays first, which makes it the one that menus display. The
        // platform's bindings follow, without a key that is already there; a command with no
        // standard key adds none.
        for (const QKeySequence &key : QKeySequence::keyBindings(row.Standard))
        {
            if (!keys.contains(key))
                keys.append(key);
        }
        command->setShortcuts(keys);
        connect(command,
                &QAction::triggered,
                this,
                [this, handler = row.Handler]
                {
                    // A command ends a rename first, so that what it does sees the caption typed.
                    mainFrame1->LinkTreeView->EndRename();
                    Run([&] { (this->*handler)(); });
                });
        // Action finds the command again by this index, so each id has a slot of its own.
        FActions[static_cast<std::size_t>(row.Id)] = command;
    }
    // Delete, Cut and Paste act on nodes only while the tree has the focus; elsewhere their keys edit text.
    for (const TCommand command : {TCommand::Delete, TCommand::Cut, TCommand::Paste})
    {
        // With this context a shortcut works only while a widget that holds the action has the
        // focus, which is why the action is also added to the tree.
        Action(command)->setShortcutContext(Qt::WidgetShortcut);
        mainFrame1->LinkTreeView->addAction(Action(command));
    }
    Action(TCommand::Paste)->setEnabled(false);
    // Both spellings of Redo that desktops use.
    Action(TCommand::Redo)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Steps can also arise outside a command, as when typed text becomes one, and Undo and Redo
    // must follow these too.
    mainFrame1->OnHistoryChanged = [this]
    {
        UpdateEnabling();
    };
}

void THWTForm::BuildMenus()
{
    MainMenu = menuBar();
    MainMenu->setObjectName("MainMenu");
    for (const TMenuRow &row : MainMenuRows())
    {
        // A row that runs a command is an entry of the menu bar itself, not a menu. It has its own
        // action because its caption is its own; triggering it triggers the command, and its
        // enabling follows the command's.
        if (row.Runs)
        {
            QAction *command = Action(*row.Runs);
            auto *entry = new QAction(row.Caption, MainMenu);
            entry->setToolTip(command->toolTip());
            connect(entry, &QAction::triggered, command, &QAction::trigger);
            connect(command, &QAction::enabledChanged, entry, &QAction::setEnabled);
            MainMenu->addAction(entry);
            continue;
        }
        QMenu *menu = MainMenu->addMenu(row.Caption);
        menu->setToolTipsVisible(true);
        for (std::size_t group = 0; group < row.Groups.size(); ++group)
        {
            // Separators stand between groups only, so three groups get two.
            if (group > 0)
                menu->addSeparator();
            for (const TCommand command : row.Groups[group])
                menu->addAction(Action(command));
        }
    }
}

void THWTForm::BuildPopupMenu()
{
    MainPopupMenu = new QMenu(this);
    MainPopupMenu->setObjectName("MainPopupMenu");
    MainPopupMenu->setToolTipsVisible(true);
    const auto &groups = PopupGroups();
    for (std::size_t group = 0; group < groups.size(); ++group)
    {
        if (group > 0)
            MainPopupMenu->addSeparator();
        for (const TPopupEntry &row : groups[group])
        {
            QAction *command = Action(row.Command);
            // The entry's enabling comes from the command's row, as the command's own does.
            auto *entry = MainPopupMenu->addAction(command->icon(), row.Caption);
            entry->setToolTip(command->toolTip());
            connect(entry, &QAction::triggered, command, &QAction::trigger);
            // Kept so that UpdateEnabling can set the entry itself; unlike the menu bar's entries
            // it is not connected to the command's enabledChanged.
            FPopupEntries[static_cast<std::size_t>(row.Command)] = entry;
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
    const TCommandGroups &groups = ToolbarGroups();
    for (std::size_t group = 0; group < groups.size(); ++group)
    {
        if (group > 0)
        {
            // An expanding empty widget between two groups pushes them apart; several of them
            // share the free width.
            auto *spacer = new QWidget(TopPanel);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            TopPanel->addWidget(spacer);
        }
        for (const TCommand id : groups[group])
        {
            QAction *command = Action(id);
            // A button with a rule of its own is an action of its own; the others are the command's.
            QAction *button = command;
            // The separate action carries no shortcut, so the keys still belong to the command
            // alone, and triggering the button goes through the command.
            if (CommandRow(id).ButtonEnabled)
            {
                button = new QAction(command->icon(), command->toolTip(), TopPanel);
                connect(button, &QAction::triggered, command, &QAction::trigger);
            }
            TopPanel->addAction(button);
            // Without a rule of its own, this slot holds the command's action itself, so
            // UpdateEnabling sets that action twice, the second time by ButtonEnabled. For such
            // commands the two rules have to agree.
            FToolButtons[static_cast<std::size_t>(id)] = button;
        }
    }
}

QAction *THWTForm::Action(TCommand Command) const
{
    return FActions[static_cast<std::size_t>(Command)];
}

// Null for a command that the popup menu does not offer; callers must test it.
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
    QSplitter *panels = mainFrame1->LinkFrame->PanelSplitter;
    // Three panels have two handles between them. The URL and notes panels get their own heights
    // and the title takes the rest: 300 high with handles of 5 gives 290, and 60 and 100 leave
    // 130. Before any layout there is no room to divide, and the kept title height is used.
    const int room = panels->height() - 2 * panels->handleWidth();
    const int title = room > 0 ? std::max(1, room - FPaneSizes.UrlPanelHeight - FPaneSizes.NotesPanelHeight)
                               : FPaneSizes.TitlePanelHeight;
    panels->setSizes({FPaneSizes.UrlPanelHeight, title, FPaneSizes.NotesPanelHeight});
    SetFirstPane(mainFrame1->DCSplitter, FPaneSizes.LinkFrameHeight);
}

// After the first showing the splitters hold the truth, as the user may have dragged them;
// FPaneSizes still has what was read at the start.
THWTForm::TPaneSizes THWTForm::CurrentPaneSizes() const
{
    // Before the first showing the splitters have not laid anything out yet.
    if (!FShown)
        return FPaneSizes;
    const QList<int> panels = mainFrame1->LinkFrame->PanelSplitter->sizes();
    TPaneSizes sizes;
    // value gives 0 for a pane that is not there instead of reading past the end.
    sizes.LinkTreeViewWidth = mainFrame1->VertSplitter->sizes().value(0);
    sizes.UrlPanelHeight = panels.value(0);
    sizes.TitlePanelHeight = panels.value(1);
    sizes.NotesPanelHeight = panels.value(2);
    sizes.LinkFrameHeight = mainFrame1->DCSplitter->sizes().value(0);
    return sizes;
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
    // A window that was never shown writes back the sizes it read.
    const TPaneSizes sizes = CurrentPaneSizes();
    Store.WriteInteger("Forms", "LinkTreeViewWidth", sizes.LinkTreeViewWidth);
    Store.WriteInteger("Forms", "LinkFrameHeight", sizes.LinkFrameHeight);
    Store.WriteInteger("Forms", "UrlPanelHeight", sizes.UrlPanelHeight);
    Store.WriteInteger("Forms", "TitlePanelHeight", sizes.TitlePanelHeight);
    Store.WriteInteger("Forms", "NotesPanelHeight", sizes.NotesPanelHeight);
}

// --- Start, first showing, closing -------------------------------------------------------------------------

void THWTForm::FormCreate()
{
    // Inside Run, so that a failing store or file ends in a message and the window is still built.
    Run(
        [this]
        {
            FStore.SetActive(true);
            ReadPaneSizes(FStore);
            // Only the absence of the value tells the two defaults apart.
            const bool stored = FStore.ReadBool("", "Favourites", true) == FStore.ReadBool("", "Favourites", false);
            // A missing value made the two reads above differ, true against false, so stored is
            // false; a value that is there gives the same answer twice.
            Favourites = FStore.ReadBool("", "Favourites", true);
            HTMLOpenDialog.FileName = FStore.ReadString("", "Filename", "");
            HTMLSaveDialog.FileName = FStore.ReadString("", "SaveFilename", "");
            FStore.SetActive(false);
            // A failed read does not stop the start; its message waits in the list until the
            // window is visible.
            AddStartWarning(FStore.TakeReadFailure());
            // A missing value shows the menu; a stored one shows it only when false.
            if (!stored || !Favourites)
                BuildFavorites();
            // There is a document from here on, also when no file is named.
            mainFrame1->NewTree();
            if (!FSetup.Arguments.empty())
            {
                // Set before loading, so that FormShow leaves the last document alone even when
                // this file cannot be loaded.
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
    auto &warnings = FSetup.StartWarnings;
    // The same message can be reported by more than one store or read; the user sees it once.
    if (!Text.empty() && std::find(warnings.begin(), warnings.end(), Text) == warnings.end())
        warnings.push_back(std::move(Text));
}

void THWTForm::ShowStartWarnings()
{
    // The list is emptied before the first message opens, since a message box runs the event loop
    // and a second call must find nothing left to show.
    for (const auto &text : std::exchange(FSetup.StartWarnings, {}))
        ShowWarning(FDialogs, text);
}

void THWTForm::FormShow()
{
    // Must happen before the first scan, because the extension dialog hands its entries only to a
    // bound scanner.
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

// False keeps the window open. The order matters: a running scan refuses first, then the user
// decides about the document, and only then is anything stored.
bool THWTForm::FormClose()
{
    // A close request can arrive in the middle of a scan, because the scan lets events through for
    // each directory it finds.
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
    // Separate from the settings above, so that a failure there does not keep the placement from
    // being saved. Either failure is shown and the window still closes.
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
    // Only the first show event gets this far. From here on CurrentPaneSizes asks the splitters
    // instead of the values read at the start.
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
    const bool restored = FormPlacement1->Restore(*this);
    // Must come before the window is shown: showing it runs FormShow, which schedules the warnings
    // only if there are some by then.
    AddStartWarning(FormPlacement1->TakeReadFailure());
    // Restore has already set the maximized state on the window, so a plain show respects it.
    if (restored)
        show();
    else
        showMaximized();
    // Set after showing, so that the window's first creation does not use the flag up; the next
    // change of the window id clears it.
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
    const std::string &file = mainFrame1->Document().FileName();
    // Without a slash rfind gives npos, and npos + 1 is 0, so the whole name is kept;
    // "/home/a/tree.htm" gives "tree.htm".
    return file.empty() ? std::string("Untitled") : file.substr(file.rfind('/') + 1);
}

void THWTForm::UpdateTitle()
{
    const std::string &file = mainFrame1->Document().FileName();
    // Qt replaces "[*]" with its mark for unsaved changes when setWindowModified is true, and with
    // nothing otherwise.
    setWindowTitle(QString::fromStdString("Stravio " + (file.empty() ? std::string() : DocumentName()) + "[*]"));
    setWindowModified(mainFrame1->Document().Modified());
}

// True when the caller may replace or close the document: it had no changes, the user gave them
// up, or they have been saved.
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
    // "tree" becomes "tree.htm", while "tree.html" stays as it is.
    if (!HasExtension(File))
        File += DefaultExtension;
    return File;
}

// --- Errors and enabling -----------------------------------------------------------------------------------

void THWTForm::HandleException(const std::exception &Error)
{
    FDialogs.MessageBox("Stravio", Error.what(), TMessageKind::Error, TMessageButtons::Ok);
}

// Catches std::exception here so that it does not travel into Qt's event loop, which is not made
// for exceptions. Calls can nest, as when ConfirmLeavingDocument saves inside a command: the inner
// call shows the error and returns normally, so the outer code must check for itself whether the
// step worked.
void THWTForm::Run(const std::function<void()> &Command)
{
    try
    {
        // What the user typed into the link editor so far is a step of its own, before the command's.
        mainFrame1->EndFieldStep();
        Command();
        mainFrame1->ResumeFieldStep();
    }
    catch (const std::exception &error)
    {
        HandleException(error);
    }
}

// Gathers the state once, so that one pass of UpdateEnabling judges every command by the same
// facts.
TSelectionFacts THWTForm::SelectionFacts() const
{
    TSelectionFacts facts;
    facts.CanScanSelection = mainFrame1->CanScanSelection();
    facts.IsFolderSelected = mainFrame1->IsFolderSelected();
    facts.IsRootSelected = mainFrame1->IsRootSelected();
    facts.Scanning = FScanning;
    facts.CanUndo = mainFrame1->History().CanUndo();
    facts.CanRedo = mainFrame1->History().CanRedo();
    facts.PasteArmed = FPasteArmed;
    return facts;
}

void THWTForm::UpdateEnabling()
{
    const TSelectionFacts facts = SelectionFacts();
    for (const TCommandRow &row : CommandRows())
    {
        Action(row.Id)->setEnabled(CommandEnabled(row.Id, facts));
        // Comes after the command's own setEnabled on purpose: where the toolbar shares the
        // command's action, this second value is the one that stays.
        for (QAction *button : {PopupEntry(row.Id), ToolButton(row.Id)})
        {
            if (button)
                button->setEnabled(ButtonEnabled(row.Id, facts));
        }
    }
    const TLinkHistory &history = mainFrame1->History();
    QAction *undo = Action(TCommand::Undo);
    QAction *redo = Action(TCommand::Redo);
    // A command that can run names the step it takes back or again.
    undo->setText(QString::fromStdString(CommandEnabled(TCommand::Undo, facts) ? "&Undo " + history.UndoCaption()
                                                                               : std::string("&Undo")));
    redo->setText(QString::fromStdString(CommandEnabled(TCommand::Redo, facts) ? "&Redo " + history.RedoCaption()
                                                                               : std::string("&Redo")));
    // The tooltip follows the changed text, without the "&" that marks the menu's access key.
    undo->setToolTip(undo->text().remove('&'));
    redo->setToolTip(redo->text().remove('&'));
    // Nothing else may change the tree while a scan fills it either.
    if (Favorites1->RootItem())
        Favorites1->RootItem()->setEnabled(!facts.Scanning);
    mainFrame1->setEnabled(!facts.Scanning);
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
    // Asked before the file dialog, so that a user who keeps the document is not asked for a file
    // in vain.
    if (!ConfirmLeavingDocument())
        return;
    const auto file = FDialogs.OpenFileName(HTMLOpenDialog.Title, HTMLOpenDialog.Filter, HTMLOpenDialog.FileName);
    if (!file)
        return;
    HTMLOpenDialog.FileName = *file; // the dialog keeps the name it was closed with
    mainFrame1->LoadTree(*file, nullptr);
    // Reached only when loading worked; after a failure Save As still offers the earlier name.
    HTMLSaveDialog.FileName = *file;
    UpdateEnabling();
}

std::string ReadOnlyQuestion(const std::string &FileName)
{
    return FileName + " is read-only.\nDo you want to save it under another name?";
}

void THWTForm::ActionSaveDefExecute()
{
    // A new document has no file yet: Save asks for one.
    const std::string file = mainFrame1->Document().FileName();
    if (file.empty())
        return ActionSaveExecute();
    if (IsReadOnlyFile(file))
    {
        if (AskConfirmation(FDialogs, ReadOnlyQuestion(file)))
            ActionSaveExecute();
        // Declining, or cancelling the name, leaves the document modified, which
        // ConfirmLeavingDocument takes as a reason to stay.
        return;
    }
    mainFrame1->SaveTree(file, nullptr);
}

void THWTForm::ActionSaveExecute()
{
    const auto chosen = FDialogs.SaveFileName(HTMLSaveDialog.Title, HTMLSaveDialog.Filter, HTMLSaveDialog.FileName);
    if (!chosen)
        return;
    const std::string file = WithDefaultExtension(*chosen);
    mainFrame1->SaveTree(file, nullptr);
    // Both dialogs take the new name only after the write succeeded, since a failing SaveTree
    // throws past these lines.
    HTMLOpenDialog.FileName = file;
    HTMLSaveDialog.FileName = file;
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
    // Reached only when the cut did not throw; UpdateEnabling passes the flag on to the enabling
    // rules.
    FPasteArmed = true;
    UpdateEnabling();
}

void THWTForm::ActionPasteExecute()
{
    // A paste that reports false leaves Paste armed, so that the user can try another folder.
    if (mainFrame1->PasteIntoSelection())
        FPasteArmed = false;
    UpdateEnabling();
}

void THWTForm::ActionRenameExecute()
{
    TLinkTree &tree = mainFrame1->Tree();
    if (TLinkTreeNode *node = tree.Selected())
        tree.BeginRename(node);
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
    // If publishing throws, the preview is skipped and Run shows the error.
    Publish();
    mainFrame1->PreviewSite();
}

void THWTForm::ActionChangeExecute()
{
    // SetDeployDir keeps the directory it replaces as OldDeployDir, so both ends of the move are
    // known here. Nothing is rebased when the dialog is cancelled.
    if (OptionsDlg->Execute())
        mainFrame1->RebaseLocalLinks(WithTrailingSlash(FSettings.DeployDir()), FSettings.OldDeployDir);
}

void THWTForm::ActionScanExecute()
{
    const auto dir = FDialogs.ExistingDirectory("Scan Directory", "");
    if (!dir)
        return;
    const bool accepted = ExtsForm->Execute();
    // Lets the closed dialog vanish from the screen before the scan occupies the program.
    QApplication::processEvents();
    if (!accepted)
        return;

    // The progress window repaints while the scan runs, so nothing may change the tree meanwhile.
    struct TScanGuard
    {
        THWTForm &Form;

        explicit TScanGuard(THWTForm &F)
            : Form(F)
        {
            // The flag is set first, because UpdateEnabling reads it through SelectionFacts to
            // lock the frame and the favourites menu.
            Form.FScanning = true;
            Form.UpdateEnabling();
        }

        ~TScanGuard()
        {
            // Runs also when the scan throws, so the window is usable again by the time Run shows
            // the error.
            Form.FScanning = false;
            Form.ScanningForm->close();
            Form.UpdateEnabling();
        }
    } guard(*this);

    ScanningForm->show();
    mainFrame1->ScanDirectory(*dir);
}

void THWTForm::mainFrame1ZQDirScanDreamTreeView1DirFound(const std::string &DirName)
{
    ScanningForm->ShowDir(DirName);
    // The scan runs in the same thread as the windows, so they repaint only here. User events get
    // in as well, which is why FScanning has to lock the tree.
    QApplication::processEvents();
}

void THWTForm::ActionReadFromFileExecute()
{
    const auto file = FDialogs.OpenFileName(HTMLOpenDialog.Title, HTMLOpenDialog.Filter, HTMLOpenDialog.FileName);
    if (!file)
        return;
    HTMLOpenDialog.FileName = *file;
    // The save dialog keeps its name, unlike after Open, because the file read into a node does
    // not become the document.
    mainFrame1->ReadFileIntoNode(*file);
    UpdateEnabling();
}

void THWTForm::ActionSaveNodeExecute()
{
    const auto chosen = FDialogs.SaveFileName(HTMLSaveDialog.Title, HTMLSaveDialog.Filter, HTMLSaveDialog.FileName);
    if (!chosen)
        return;
    // Part of the tree goes to its own file: the document's file, which Save writes, stays.
    mainFrame1->SaveNodeToFile(WithDefaultExtension(*chosen));
}

void THWTForm::ExportBookmarks(const TLinkTreeNode *Node)
{
    const auto file = FDialogs.SaveFileName("Export as Browser Bookmarks", QtFileFilter(BookmarkFilter), "");
    if (!file)
        return;
    TBookmarkExportOptions options;
    options.DeployDir = WithTrailingSlash(FSettings.DeployDir());
    // Seconds since the start of 1970, one value for the whole export.
    options.AddDate = static_cast<std::int64_t>(std::time(nullptr));
    ExportBookmarksFile(mainFrame1->Tree(), Node, options, *file);
}

void THWTForm::ActionExportBookmarksExecute()
{
    // Null stands for the whole tree rather than one folder.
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
    const std::vector<TBrowserProfile> profiles = FindBrowserProfiles(FSetup.ProfilePlaces);
    if (profiles.empty())
        return ShowWarning(FDialogs, "No browser profile found");
    std::vector<std::string> labels;
    for (const TBrowserProfile &profile : profiles)
        labels.push_back(profile.Label());
    const auto chosen = FDialogs.ChooseItem("Import from Browser", "Profile:", labels);
    if (!chosen)
        return;
    // The chosen index counts the labels, which were built in the order of profiles, so it fits
    // both lists.
    ImportBrowserProfile(profiles[*chosen], mainFrame1->Tree(), mainFrame1->Tree().Selected());
    UpdateEnabling();
}

void THWTForm::ActionCheckLinksExecute()
{
    TLinkTree &tree = mainFrame1->Tree();
    std::vector<TLinkTreeNode *> roots = tree.MultiSelection();
    // Several selected nodes take precedence; the single selected one is used only when there are
    // none.
    if (roots.empty() && tree.Selected())
        roots.push_back(tree.Selected());
    std::vector<TCheckTarget> targets = CollectCheckTargets(tree, roots, WithTrailingSlash(FSettings.DeployDir()));
    // Marks of an earlier check go before the new one starts, so that old and new results do not
    // mix.
    mainFrame1->LinkTreeView->Model()->ClearMarks();
    LinkCheck()->Start(std::move(targets));
}

TLinkCheckWindow *THWTForm::LinkCheck()
{
    // Created at the first check and then reused; the callbacks are therefore set only once.
    if (LinkCheckWindow)
        return LinkCheckWindow;
    LinkCheckWindow = new TLinkCheckWindow(this);
    LinkCheckWindow->OnChecked = [this](const TZQURLLinkPtr &Record, TLinkState State, const std::string &Tip)
    {
        // Results are tied to the link's record instead of its tree node, so they need no node
        // pointer that an edit during the check could make stale.
        mainFrame1->LinkTreeView->Model()->SetMark(Record, LinkStateColor(State), QString::fromStdString(Tip));
    };
    LinkCheckWindow->OnSelectRecord = [this](const TZQURLLinkPtr &Record)
    {
        // The node is looked up at the moment of selection; if the record is no longer in the
        // tree, nothing is selected.
        if (TLinkTreeNode *node = FindNodeOfRecord(mainFrame1->Tree(), Record.get()))
            mainFrame1->Tree().SetSelected(node);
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
    // With the old text selected, typing replaces it.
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
    // The groups hold plain node pointers. They stay usable in the dialog because it is modal, so
    // the user cannot edit the tree behind it.
    const auto groups = mainFrame1->FindDuplicateLinks();
    if (groups.empty())
    {
        FDialogs.MessageBox("Find Duplicates",
                            "No two links lead to the same address.",
                            TMessageKind::Information,
                            TMessageButtons::Ok);
        return;
    }
    TDuplicatesDialog dialog(this);
    dialog.Fill(groups);
    dialog.OnSelect = [this](TLinkTreeNode *Node)
    {
        mainFrame1->Tree().SetSelected(Node);
    };
    // Deleting waits until exec has returned, so no row can still select a node that is gone.
    if (dialog.exec() == QDialog::Accepted)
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
    // Showing a box that is already open changes nothing, so it is also raised above the other
    // windows.
    AboutBox->raise();
}

void THWTForm::Favorites1Navigate(const std::string &Url, bool &)
{
    // The flag that could refuse the navigation is left as it came; a failure in TakeURL is shown
    // by Run.
    Run([&] { mainFrame1->TakeURL(Url); });
}
