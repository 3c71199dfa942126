// The Favorites menu: a top-level menu that mirrors the user's favorites folder, with entries to add the
// page shown in the preview browser and to organize, import and export the favorites.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include <QObject>
#include <QPointer>

class IDialogs;
class IPreviewBrowser;
class QAction;
class QIcon;
class QMenu;
class QMenuBar;

enum TFavOptions : unsigned
{
    AddFavorites = 1,
    OrganizeFavorites = 2,
    ImportFavorites = 4,
    ExportFavorites = 8,
};

using TOptions = unsigned; // a set of TFavOptions

class TAbstractFavorites;
using TFavoritesNavigateEvent = std::function<void(TAbstractFavorites *Sender, const std::string &Url, bool &Allow)>;

// The logic of the menu. It reaches the menu only through the item operations below; an item is the
// QAction that stands for a menu entry or a submenu.
class TAbstractFavorites : public QObject
{
    Q_OBJECT
public:
    explicit TAbstractFavorites(QObject *Owner = nullptr);
    ~TAbstractFavorites() override;

    std::string AddToFavoritesCaption = "&Add to Favorites ...";
    std::string OrganizeFavoritesCaption = "&Organize Favorites ...";
    std::string ImportFavoritesCaption = "&Import Favorites ...";
    std::string ExportFavoritesCaption = "&Export Favorites ...";
    TOptions Options = 0;
    IPreviewBrowser *Webbrowser = nullptr;
    TFavoritesNavigateEvent OnNavigate;

    // Where questions and messages go; required before the menu is used.
    IDialogs *Dialogs = nullptr;
    // The folder that the menu mirrors; DefaultFavoritesFolder() unless set before BuildMenu.
    std::string FavoritesFolder;
    // The preview engine's version text; the Import and Export entries need a version above 4.
    std::string BrowserVersion;
    // A failure inside a menu entry's action: the application's top-level handler. Without one, the
    // message is shown as an error box.
    std::function<void(const std::exception &Error)> OnError;

    virtual void ClearMenu() = 0;
    virtual QAction *CreateSeparator();
    virtual QAction *CreateItem(const std::string &ACaption,
                                const std::string &Hint,
                                std::function<void(QAction *Sender)> OnClick,
                                bool Enabled) = 0;
    virtual QAction *CreateRootItem() = 0;
    virtual std::string GetItemURL(QAction *Item) = 0;
    virtual QAction *CreateFolderItem(QAction *Parent, const std::string &Path, const std::string &Name) = 0;
    virtual void InsertItem(QAction *Parent, QAction *Item, int Index) = 0;
    virtual int GetItemCount(QAction *Item) = 0;
    // Fills Item from the folder Path: subfolders as submenus (to any depth), then the shortcuts, each group
    // in case-insensitive order; an item left without entries gets a disabled "( Empty )".
    virtual void FillFolder(QAction *Item, const std::string &Path);
    virtual void SetItemImage(QAction *Item, const QIcon &Picture);
    virtual void BuildMenu();
    // Builds the menu's entries again from the folder (after a favorite was added or imported).
    void RefreshMenu();

    QAction *RootItem() const
    {
        return FRootItem;
    }

    // What the fixed entries and the favorite entries run; public so that their handlers are one call.
    void FavoriteClick(QAction *Sender);
    void DoAddToFavorites();
    void DoOrganize();
    void DoImport();
    void DoExport();

protected:
    void Append(QAction *Parent, QAction *Item);
    // Runs an entry's action; a failure goes to OnError instead of escaping into the event loop.
    void Guarded(const std::function<void()> &Action);

private:
    void NoBrowser();
    // The fixed entries, then the folder's favorites.
    void FillRoot();
    QAction *FRootItem = nullptr;
};

// The menu on a window's main menu bar.
class TFavorites : public TAbstractFavorites
{
    Q_OBJECT
public:
    explicit TFavorites(QObject *Owner = nullptr);
    ~TFavorites() override;

    std::string Caption = "Favorites";
    QMenuBar *MainMenu = nullptr;
    int Menupos = 1; // 1-based position among the top-level menus

    void ClearMenu() override;
    QAction *CreateSeparator() override;
    QAction *CreateItem(const std::string &ACaption,
                        const std::string &Hint,
                        std::function<void(QAction *Sender)> OnClick,
                        bool Enabled) override;
    QAction *CreateRootItem() override;
    std::string GetItemURL(QAction *Item) override;
    QAction *CreateFolderItem(QAction *Parent, const std::string &Path, const std::string &Name) override;
    void InsertItem(QAction *Parent, QAction *Item, int Index) override;
    int GetItemCount(QAction *Item) override;
    void SetItemImage(QAction *Item, const QIcon &Picture) override;
    void BuildMenu() override;

private:
    QPointer<QMenu> FRootMenu;
};

// The preview engine's major version as text, for BrowserVersion.
std::string PreviewEngineVersion();
