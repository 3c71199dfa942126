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

// Builds a menu of favorites by walking a folder tree of shortcut files, with a few fixed commands
// placed before them. The abstract class decides what goes in and in which order, and calls
// overridden methods to create, insert and count items; TFavorites answers these with QMenu and
// QAction objects. BuildMenu has to come first, because it makes the root item that FillRoot fills
// and RefreshMenu empties and refills. A click reaches its handler through Guarded, and a
// favorite's handler reads the address back from the item itself.
const char *const NoBrowserMessage = "No Webbrowser connected to Favorites-menu";
const char *const BookmarkFilter = "Bookmark files (*.html *.htm *.HTML *.HTM);;All files (*)";

// A file or folder name is shown as it is: "&" is not an access key here.
std::string MenuText(const std::string &Name)
{
    // Qt shows "&&" as one ampersand: "R&D" is passed on as "R&&D" and appears as "R&D", where a
    // single one would underline the D.
    return ReplaceAll(Name, "&", "&&");
}

// The hourglass while the folder is walked, restored on every way out.
class TWaitCursor
{
public:
    TWaitCursor()
    {
        // Qt keeps override cursors on a stack, so each set needs exactly one restore. Without an
        // application object there is no cursor to set.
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
    // Local to the function, so it is made at the first call, when the application exists, and
    // then shared by all folder entries.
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
    const std::string version = qWebEngineChromiumVersion();
    // Keeps the major number only: "122.0.6261.171" gives "122". Without a dot, find returns npos
    // and the whole text stays.
    return version.substr(0, version.find('.'));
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
    // Null stands for a menu without separators; FillRoot tests for it before appending.
    return nullptr;
}

void TAbstractFavorites::SetItemImage(QAction *, const QIcon &) {}

void TAbstractFavorites::Append(QAction *Parent, QAction *Item)
{
    InsertItem(Parent, Item, GetItemCount(Parent));
}

void TAbstractFavorites::BuildMenu()
{
    TWaitCursor wait;
    if (FavoritesFolder.empty())
        FavoritesFolder = DefaultFavoritesFolder();
    // Must be set before FillRoot, which uses it as the parent of everything it appends.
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
    auto appendSeparator = [this]
    {
        if (QAction *separator = CreateSeparator())
            Append(FRootItem, separator);
    };
    // Asks the menu rather than Options, so no separator ends up as the first entry when neither
    // command above was added.
    if (GetItemCount(FRootItem) > 0)
        appendSeparator();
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
            appendSeparator();
    }
    FillFolder(FRootItem, FavoritesFolder);
}

void TAbstractFavorites::RefreshMenu()
{
    if (!FRootItem)
        return;
    // Only the entries go; the root item stays, so the menu keeps its place in the menu bar.
    ClearMenu();
    FillRoot();
}

// Within a folder the subfolders come first, then the shortcuts. With subfolders A and B, and A1
// inside A, the stack gets B then A, so the order of filling is A, A1, B.
void TAbstractFavorites::FillFolder(QAction *Item, const std::string &Path)
{
    // Folders nest as deep as the disk does, so the walk keeps its own stack; each item is complete (and
    // its "( Empty )" decided) before the stack moves on, as only its own entries count.
    std::vector<std::pair<QAction *, std::string>> pending{{Item, WithTrailingSlash(Path)}};
    TVisitedFolders visited;
    // The starting folder is entered too, so that a link further down that leads back to it is
    // skipped.
    visited.Enter(Path);
    while (!pending.empty())
    {
        // Moved out into own variables before pop_back destroys the stack's element.
        auto [Folder, Dir] = std::move(pending.back());
        pending.pop_back();
        std::vector<std::pair<QAction *, std::string>> subfolders;
        for (const std::string &name : ListFavoriteFolders(Dir))
        {
            if (!visited.Enter(Dir + name))
                continue; // a link back to a folder already shown
            // CreateFolderItem puts the new item into its parent itself; items from CreateItem
            // need the Append below.
            QAction *sub = CreateFolderItem(Folder, Dir + name, MenuText(name));
            SetItemImage(sub, FolderIcon());
            subfolders.emplace_back(sub, Dir + name + "/");
        }
        for (const std::string &file : ListFavoriteShortcuts(Dir))
        {
            // The address is read during the walk and kept in the item, so a shortcut edited on
            // disk shows its new address only after RefreshMenu.
            QAction *entry = CreateItem(
                MenuText(FavoriteCaption(file)),
                ReadShortcutURL(Dir + file),
                [this](QAction *Sender) { FavoriteClick(Sender); },
                true);
            Append(Folder, entry);
            SetItemImage(entry, ShortcutIcon());
        }
        // For the root, the fixed commands and separators count as well, so this entry appears
        // there only when none of them were added.
        if (GetItemCount(Folder) == 0)
            InsertItem(Folder, CreateItem("( Empty )", "", nullptr, false), 0);
        // Reversed, so that the first subfolder is filled first.
        pending.insert(
            pending.end(), std::make_move_iterator(subfolders.rbegin()), std::make_move_iterator(subfolders.rend()));
    }
}

// Runs a menu action so that no std::exception escapes into Qt's event handling. OnError takes
// precedence over the message box; with neither set, the error is dropped.
void TAbstractFavorites::Guarded(const std::function<void()> &Action)
{
    try
    {
        Action();
    }
    catch (const std::exception &error)
    {
        if (OnError)
            OnError(error);
        else if (Dialogs)
            Dialogs->MessageBox("Error", error.what(), TMessageKind::Error, TMessageButtons::Ok);
    }
}

void TAbstractFavorites::NoBrowser()
{
    if (Dialogs)
        Dialogs->MessageBox("Stravio", NoBrowserMessage, TMessageKind::Information, TMessageButtons::Ok);
}

void TAbstractFavorites::FavoriteClick(QAction *Sender)
{
    const std::string url = GetItemURL(Sender);
    // An entry without an address starts as not allowed, yet OnNavigate is still called for it,
    // and also when no browser is connected.
    bool allow = !url.empty();
    if (OnNavigate)
        OnNavigate(this, url, allow);
    if (!Webbrowser)
        NoBrowser();
    else if (allow)
        Webbrowser->Navigate(url);
}

void TAbstractFavorites::DoAddToFavorites()
{
    if (!Webbrowser)
        return NoBrowser();
    const std::string url = Webbrowser->LocationURL();
    if (url.empty())
        return;
    const std::string name = Webbrowser->LocationName();
    // Does nothing when the folder exists; a failure throws and is reported by Guarded.
    std::filesystem::create_directories(FavoritesFolder);
    WriteShortcut(NewShortcutName(FavoritesFolder, name.empty() ? url : name), url);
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
    const auto file = Dialogs->OpenFileName("Import Favorites", BookmarkFilter, "");
    if (!file)
        return;
    const TImportCounts counts = ImportBookmarkFile(*file, FavoritesFolder);
    // Refilled before the message, so the menu is already current while the box is open.
    RefreshMenu();
    Dialogs->MessageBox("Import Favorites",
                        "Imported " + std::to_string(counts.Shortcuts) + " favorites in "
                            + std::to_string(counts.Folders) + " folders.",
                        TMessageKind::Information,
                        TMessageButtons::Ok);
}

void TAbstractFavorites::DoExport()
{
    const auto file = Dialogs->SaveFileName("Export Favorites", BookmarkFilter, "");
    if (file)
        ExportBookmarkFile(FavoritesFolder, *file);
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
    // A copy of the list, since removeAction changes the menu's own.
    QList<QAction *> entries = FRootMenu->actions();
    while (!entries.isEmpty())
    {
        QAction *last = entries.takeLast();
        // Later, not now: the entry whose action refreshes the menu is still running.
        FRootMenu->removeAction(last);
        // A submenu owns its menu action, so deleting the submenu covers both.
        if (QMenu *sub = last->menu<QMenu *>())
            sub->deleteLater();
        else if (last->parent() == FRootMenu)
            last->deleteLater();
    }
}

QAction *TFavorites::CreateSeparator()
{
    QAction *separator = new QAction(FRootMenu ? static_cast<QObject *>(FRootMenu) : this);
    separator->setSeparator(true);
    return separator;
}

QAction *TFavorites::CreateItem(const std::string &ACaption,
                                const std::string &Hint,
                                std::function<void(QAction *Sender)> OnClick,
                                bool Enabled)
{
    // The item is in no menu until it is appended, so it gets an owner here. The cast gives both
    // branches one pointer type.
    QAction *item = new QAction(QString::fromStdString(ACaption), FRootMenu ? static_cast<QObject *>(FRootMenu) : this);
    item->setEnabled(Enabled);
    // GetItemURL reads this value back when the entry is clicked; the two tips below only display
    // it.
    item->setData(QString::fromStdString(Hint));
    item->setToolTip(QString::fromStdString(Hint));
    item->setStatusTip(QString::fromStdString(Hint));
    // "( Empty )" passes no handler and stays unconnected. With this as the context object, Qt
    // drops the connection when the favorites object goes.
    if (OnClick)
        connect(item,
                &QAction::triggered,
                this,
                [this, item, OnClick = std::move(OnClick)] { Guarded([&] { OnClick(item); }); });
    return item;
}

QAction *TFavorites::CreateRootItem()
{
    // With a menu bar as parent, the bar owns the menu; without one, the destructor frees it. A
    // menu is represented as an item by its menuAction, from which the other methods get the QMenu
    // back.
    FRootMenu = new QMenu(QString::fromStdString(Caption), MainMenu);
    return FRootMenu->menuAction();
}

std::string TFavorites::GetItemURL(QAction *Item)
{
    return Item ? Item->data().toString().toStdString() : std::string();
}

QAction *TFavorites::CreateFolderItem(QAction *Parent, const std::string &, const std::string &Name)
{
    QMenu *parentMenu = Parent->menu<QMenu *>();
    // The parent given here provides the ownership, as addMenu does not take it.
    QMenu *sub = new QMenu(QString::fromStdString(Name), parentMenu);
    parentMenu->addMenu(sub);
    return sub->menuAction();
}

void TFavorites::InsertItem(QAction *Parent, QAction *Item, int Index)
{
    QMenu *menu = Parent->menu<QMenu *>();
    const QList<QAction *> entries = menu->actions();
    // With three entries, index 1 inserts before the second, while 3 or -1 appends.
    if (Index >= 0 && Index < entries.size())
        menu->insertAction(entries[Index], Item);
    else
        menu->addAction(Item);
}

int TFavorites::GetItemCount(QAction *Item)
{
    QMenu *menu = Item ? Item->menu<QMenu *>() : nullptr;
    return menu ? static_cast<int>(menu->actions().size()) : 0;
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
    // Menupos counts from 1: 3 becomes 2, which inserts before the third menu, and both 0 and 1
    // mean the front.
    if (Menupos > 0)
        --Menupos;
    const QList<QAction *> menus = MainMenu->actions();
    // With two menus, a Menupos of 9 becomes 8 and then 2, which takes the addMenu branch and puts
    // the menu last.
    if (menus.size() < Menupos)
        Menupos = static_cast<int>(menus.size());
    if (Menupos < menus.size())
        MainMenu->insertMenu(menus[Menupos], FRootMenu);
    else
        MainMenu->addMenu(FRootMenu);
}
