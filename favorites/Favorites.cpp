// The Favorites menu: the walk of the favorites folder and the fixed entries, and the menu-bar menu.
#include "favorites/Favorites.h"

#include <filesystem>
#include <utility>
#include <vector>

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QFileIconProvider>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include "common/StringFns.h"
#include "favorites/uFavoritesFolder.h"
#include "platform/uDialogs.h"
#include "platform/uPreviewBrowser.h"

namespace
{

const char *const NoBrowserMessage = "No Webbrowser connected to Favorites-menu";
const char *const BookmarkFilter = "Bookmark files (*.html *.htm *.HTML *.HTM);;All files (*)";

// A file or folder name is shown as it is: "&" is not an access key here.
std::string MenuText(const std::string &Name)
{
    return ReplaceAll(Name, "&", "&&");
}

// The hourglass while the folder is walked, restored on every way out.
class TWaitCursor
{
public:
    TWaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }

    ~TWaitCursor()
    {
        if (qGuiApp)
            QGuiApplication::restoreOverrideCursor();
    }
};

const QIcon &FolderIcon()
{
    static const QIcon Icon = QFileIconProvider().icon(QAbstractFileIconProvider::Folder);
    return Icon;
}

const QIcon &ShortcutIcon()
{
    static const QIcon Icon = QIcon::fromTheme("text-html", QFileIconProvider().icon(QAbstractFileIconProvider::File));
    return Icon;
}

} // namespace

std::string PreviewEngineVersion()
{
    const std::string Version = qWebEngineChromiumVersion();
    return Version.substr(0, Version.find('.'));
}

// --- TAbstractFavorites ------------------------------------------------------------------------------------

TAbstractFavorites::TAbstractFavorites(QObject *Owner)
    : QObject(Owner)
    , BrowserVersion(PreviewEngineVersion())
{
}

TAbstractFavorites::~TAbstractFavorites() = default;

QAction *TAbstractFavorites::CreateSeparator()
{
    return nullptr;
}

void TAbstractFavorites::SetItemImage(QAction *, const QIcon &) {}

void TAbstractFavorites::Append(QAction *Parent, QAction *Item)
{
    InsertItem(Parent, Item, GetItemCount(Parent));
}

void TAbstractFavorites::BuildMenu()
{
    TWaitCursor Wait;
    if (FavoritesFolder.empty())
        FavoritesFolder = DefaultFavoritesFolder();
    FRootItem = CreateRootItem();
    FillRoot();
}

void TAbstractFavorites::FillRoot()
{
    if (Options & AddFavorites)
        Append(FRootItem,
               CreateItem(
                   AddToFavoritesCaption, "", [this](QAction *) { DoAddToFavorites(); }, true));
    if (Options & OrganizeFavorites)
        Append(FRootItem,
               CreateItem(
                   OrganizeFavoritesCaption, "", [this](QAction *) { DoOrganize(); }, true));
    auto AppendSeparator = [this]
    {
        if (QAction *Separator = CreateSeparator())
            Append(FRootItem, Separator);
    };
    if (GetItemCount(FRootItem) > 0)
        AppendSeparator();
    if (BrowserVersionAbove4(BrowserVersion))
    {
        if (Options & ImportFavorites)
            Append(FRootItem,
                   CreateItem(
                       ImportFavoritesCaption, "", [this](QAction *) { DoImport(); }, true));
        if (Options & ExportFavorites)
            Append(FRootItem,
                   CreateItem(
                       ExportFavoritesCaption, "", [this](QAction *) { DoExport(); }, true));
        if (Options & (ImportFavorites | ExportFavorites))
            AppendSeparator();
    }
    FillFolder(FRootItem, FavoritesFolder);
}

void TAbstractFavorites::RefreshMenu()
{
    if (!FRootItem)
        return;
    ClearMenu();
    FillRoot();
}

void TAbstractFavorites::FillFolder(QAction *Item, const std::string &Path)
{
    // Folders nest as deep as the disk does, so the walk keeps its own stack; each item is complete (and
    // its "( Empty )" decided) before the stack moves on, as only its own entries count.
    std::vector<std::pair<QAction *, std::string>> Pending{{Item, WithTrailingSlash(Path)}};
    TVisitedFolders Visited;
    Visited.Enter(Path);
    while (!Pending.empty())
    {
        auto [Folder, Dir] = std::move(Pending.back());
        Pending.pop_back();
        std::vector<std::pair<QAction *, std::string>> Subfolders;
        for (const std::string &Name : ListFavoriteFolders(Dir))
        {
            if (!Visited.Enter(Dir + Name))
                continue; // a link back to a folder already shown
            QAction *Sub = CreateFolderItem(Folder, Dir + Name, MenuText(Name));
            SetItemImage(Sub, FolderIcon());
            Subfolders.emplace_back(Sub, Dir + Name + "/");
        }
        for (const std::string &File : ListFavoriteShortcuts(Dir))
        {
            QAction *Entry = CreateItem(
                MenuText(FavoriteCaption(File)),
                ReadShortcutURL(Dir + File),
                [this](QAction *Sender) { FavoriteClick(Sender); },
                true);
            Append(Folder, Entry);
            SetItemImage(Entry, ShortcutIcon());
        }
        if (GetItemCount(Folder) == 0)
            InsertItem(Folder, CreateItem("( Empty )", "", nullptr, false), 0);
        // Reversed, so that the first subfolder is filled first.
        Pending.insert(
            Pending.end(), std::make_move_iterator(Subfolders.rbegin()), std::make_move_iterator(Subfolders.rend()));
    }
}

void TAbstractFavorites::Guarded(const std::function<void()> &Action)
{
    try
    {
        Action();
    }
    catch (const std::exception &Error)
    {
        if (OnError)
            OnError(Error);
        else if (Dialogs)
            Dialogs->MessageBox("Error", Error.what(), TMessageKind::Error, TMessageButtons::Ok);
    }
}

void TAbstractFavorites::NoBrowser()
{
    if (Dialogs)
        Dialogs->MessageBox("Stravio", NoBrowserMessage, TMessageKind::Information, TMessageButtons::Ok);
}

void TAbstractFavorites::FavoriteClick(QAction *Sender)
{
    const std::string Url = GetItemURL(Sender);
    bool Allow = !Url.empty();
    if (OnNavigate)
        OnNavigate(this, Url, Allow);
    if (!Webbrowser)
        NoBrowser();
    else if (Allow)
        Webbrowser->Navigate(Url);
}

void TAbstractFavorites::DoAddToFavorites()
{
    if (!Webbrowser)
        return NoBrowser();
    const std::string Url = Webbrowser->LocationURL();
    if (Url.empty())
        return;
    const std::string Name = Webbrowser->LocationName();
    std::filesystem::create_directories(FavoritesFolder);
    WriteShortcut(NewShortcutName(FavoritesFolder, Name.empty() ? Url : Name), Url);
    // The menu shows the new favorite at once.
    RefreshMenu();
}

void TAbstractFavorites::DoOrganize()
{
    // The folder is organized in the user's file manager; it may not exist before the first favorite.
    std::filesystem::create_directories(FavoritesFolder);
    ShellOpen(FavoritesFolder);
}

void TAbstractFavorites::DoImport()
{
    const auto File = Dialogs->OpenFileName("Import Favorites", BookmarkFilter, "");
    if (!File)
        return;
    const TImportCounts Counts = ImportBookmarkFile(*File, FavoritesFolder);
    RefreshMenu();
    Dialogs->MessageBox("Import Favorites",
                        "Imported " + std::to_string(Counts.Shortcuts) + " favorites in "
                            + std::to_string(Counts.Folders) + " folders.",
                        TMessageKind::Information,
                        TMessageButtons::Ok);
}

void TAbstractFavorites::DoExport()
{
    const auto File = Dialogs->SaveFileName("Export Favorites", BookmarkFilter, "");
    if (File)
        ExportBookmarkFile(FavoritesFolder, *File);
}

// --- TFavorites --------------------------------------------------------------------------------------------

TFavorites::TFavorites(QObject *Owner)
    : TAbstractFavorites(Owner)
{
}

TFavorites::~TFavorites()
{
    // Not inserted into a menu bar (or the bar is gone): the menu is ours to free.
    if (FRootMenu && !FRootMenu->parent())
        delete FRootMenu;
}

void TFavorites::ClearMenu()
{
    if (!FRootMenu)
        return;
    QList<QAction *> Entries = FRootMenu->actions();
    while (!Entries.isEmpty())
    {
        QAction *Last = Entries.takeLast();
        // Later, not now: the entry whose action refreshes the menu is still running.
        FRootMenu->removeAction(Last);
        if (QMenu *Sub = Last->menu<QMenu *>())
            Sub->deleteLater();
        else if (Last->parent() == FRootMenu)
            Last->deleteLater();
    }
}

QAction *TFavorites::CreateSeparator()
{
    QAction *Separator = new QAction(FRootMenu ? static_cast<QObject *>(FRootMenu) : this);
    Separator->setSeparator(true);
    return Separator;
}

QAction *TFavorites::CreateItem(const std::string &ACaption,
                                const std::string &Hint,
                                std::function<void(QAction *Sender)> OnClick,
                                bool Enabled)
{
    QAction *Item = new QAction(QString::fromStdString(ACaption), FRootMenu ? static_cast<QObject *>(FRootMenu) : this);
    Item->setEnabled(Enabled);
    Item->setData(QString::fromStdString(Hint));
    Item->setToolTip(QString::fromStdString(Hint));
    Item->setStatusTip(QString::fromStdString(Hint));
    if (OnClick)
        connect(Item,
                &QAction::triggered,
                this,
                [this, Item, OnClick = std::move(OnClick)] { Guarded([&] { OnClick(Item); }); });
    return Item;
}

QAction *TFavorites::CreateRootItem()
{
    FRootMenu = new QMenu(QString::fromStdString(Caption), MainMenu);
    return FRootMenu->menuAction();
}

std::string TFavorites::GetItemURL(QAction *Item)
{
    return Item ? Item->data().toString().toStdString() : std::string();
}

QAction *TFavorites::CreateFolderItem(QAction *Parent, const std::string &, const std::string &Name)
{
    QMenu *ParentMenu = Parent->menu<QMenu *>();
    QMenu *Sub = new QMenu(QString::fromStdString(Name), ParentMenu);
    ParentMenu->addMenu(Sub);
    return Sub->menuAction();
}

void TFavorites::InsertItem(QAction *Parent, QAction *Item, int Index)
{
    QMenu *Menu = Parent->menu<QMenu *>();
    const QList<QAction *> Entries = Menu->actions();
    if (Index >= 0 && Index < Entries.size())
        Menu->insertAction(Entries[Index], Item);
    else
        Menu->addAction(Item);
}

int TFavorites::GetItemCount(QAction *Item)
{
    QMenu *Menu = Item ? Item->menu<QMenu *>() : nullptr;
    return Menu ? static_cast<int>(Menu->actions().size()) : 0;
}

void TFavorites::SetItemImage(QAction *Item, const QIcon &Picture)
{
    Item->setIcon(Picture);
}

void TFavorites::BuildMenu()
{
    TAbstractFavorites::BuildMenu();
    if (!MainMenu)
        return;
    if (Menupos > 0)
        --Menupos;
    const QList<QAction *> Menus = MainMenu->actions();
    if (Menus.size() < Menupos)
        Menupos = static_cast<int>(Menus.size());
    if (Menupos < Menus.size())
        MainMenu->insertMenu(Menus[Menupos], FRootMenu);
    else
        MainMenu->addMenu(FRootMenu);
}
