// Keeps a window's position, size and maximized state per user.
#include "app/uFormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/XWReg.h"

namespace
{

// Keeps one window's placement in a store under the current user's root. Restore and Save share
// that store, and TBatch switches it on just for the length of each call. A width and height above
// 0 are the sign that a placement was kept.
std::unique_ptr<TXWReg> UserStore(const TRegistryDirs &Dirs)
{
    auto store = std::make_unique<TXWReg>("Stravio", Dirs);
    store->SetGroup("Software");
    store->SetCompany("Quenby");
    store->SetRootKey(TRootKey::HKeyCurrentUser);
    return store;
}

} // namespace

// FStore is built from FDirs, not from the moved-from parameter, so FDirs must stay declared
// before FStore.
TFormPlacement::TFormPlacement(std::string Program, std::string WindowClass, TRegistryDirs Dirs)
    : FProgram(std::move(Program))
    , FWindowClass(std::move(WindowClass))
    , FDirs(std::move(Dirs))
    , FStore(UserStore(FDirs))
{
}

// Defined here because deleting FStore needs the complete TXWReg, which the header only declares.
TFormPlacement::~TFormPlacement() = default;

std::string TFormPlacement::TakeReadFailure()
{
    return FStore->TakeReadFailure();
}

namespace
{

// Switches a store on for one batch and off again on every way out.
struct TBatch
{
    explicit TBatch(TXWReg &AStore)
        : Store(AStore)
    {
        Store.SetActive(true);
    }

    ~TBatch()
    {
        Store.SetActive(false);
    }

    TXWReg &Store;
};

} // namespace

bool TFormPlacement::Restore(QWidget &Window)
{
    auto &store = FStore;
    const TBatch batch(*store);
    const std::string section = this->Section();
    const int width = store->ReadInteger(section, "Width", 0);
    const int height = store->ReadInteger(section, "Height", 0);
    // A missing size reads as 0 and ends here, before the window is touched.
    if (width <= 0 || height <= 0)
        return false;
    QRect rect(
        store->ReadInteger(section, "Left", Window.x()), store->ReadInteger(section, "Top", Window.y()), width, height);
    // A screen that has gone since (a second monitor) must not leave the window out of reach.
    const QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Only a window wholly outside is moved, and it keeps its size: 800 wide at x 2000 goes to the
    // left edge of a single 1920 wide screen.
    if (screen && !screen->availableGeometry().intersects(rect))
        rect.moveTopLeft(screen->availableGeometry().topLeft());
    // The normal geometry goes in before the maximized state, so that leaving that state later
    // returns to it.
    Window.setGeometry(rect);
    if (store->ReadBool(section, "Maximized", false))
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
    else
        Window.setWindowState(Window.windowState() & ~Qt::WindowMaximized);
    return true;
}

void TFormPlacement::Save(const QWidget &Window)
{
    auto &store = FStore;
    const TBatch batch(*store);
    const std::string section = this->Section();
    const QRect normal = Window.isMaximized() || Window.isFullScreen() ? Window.normalGeometry() : Window.geometry();
    store->WriteInteger(section, "Left", normal.x());
    store->WriteInteger(section, "Top", normal.y());
    store->WriteInteger(section, "Width", normal.width());
    store->WriteInteger(section, "Height", normal.height());
    store->WriteBool(section, "Maximized", Window.isMaximized());
}
