// Keeps a window's position, size and maximized state per user.
#include "app/uFormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/XWReg.h"

namespace
{

std::unique_ptr<TXWReg> UserStore(const TRegistryDirs &Dirs)
{
    auto Store = std::make_unique<TXWReg>("Stravio", Dirs);
    Store->SetGroup("Software");
    Store->SetCompany("Quenby");
    Store->SetRootKey(TRootKey::HKeyCurrentUser);
    return Store;
}

} // namespace

TFormPlacement::TFormPlacement(std::string Program, std::string WindowClass, TRegistryDirs Dirs)
    : FProgram(std::move(Program))
    , FWindowClass(std::move(WindowClass))
    , FDirs(std::move(Dirs))
    , FStore(UserStore(FDirs))
{
}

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
    auto &Store = FStore;
    const TBatch Batch(*Store);
    const std::string Section = this->Section();
    const int Width = Store->ReadInteger(Section, "Width", 0);
    const int Height = Store->ReadInteger(Section, "Height", 0);
    if (Width <= 0 || Height <= 0)
        return false;
    QRect Rect(
        Store->ReadInteger(Section, "Left", Window.x()), Store->ReadInteger(Section, "Top", Window.y()), Width, Height);
    // A screen that has gone since (a second monitor) must not leave the window out of reach.
    const QScreen *Screen = QGuiApplication::screenAt(Rect.center());
    if (!Screen)
        Screen = QGuiApplication::primaryScreen();
    if (Screen && !Screen->availableGeometry().intersects(Rect))
        Rect.moveTopLeft(Screen->availableGeometry().topLeft());
    Window.setGeometry(Rect);
    if (Store->ReadBool(Section, "Maximized", false))
        Window.setWindowState(Window.windowState() | Qt::WindowMaximized);
    else
        Window.setWindowState(Window.windowState() & ~Qt::WindowMaximized);
    return true;
}

void TFormPlacement::Save(const QWidget &Window)
{
    auto &Store = FStore;
    const TBatch Batch(*Store);
    const std::string Section = this->Section();
    const QRect Normal = Window.isMaximized() || Window.isFullScreen() ? Window.normalGeometry() : Window.geometry();
    Store->WriteInteger(Section, "Left", Normal.x());
    Store->WriteInteger(Section, "Top", Normal.y());
    Store->WriteInteger(Section, "Width", Normal.width());
    Store->WriteInteger(Section, "Height", Normal.height());
    Store->WriteBool(Section, "Maximized", Window.isMaximized());
}
