// Keeps a window's position, size and maximized state per user, keyed by the program and the window's class.
#pragma once

#include <string>

#include "platform/uRegistry.h"

class QWidget;

class TFormPlacement
{
public:
    // Program and WindowClass name the place in the user's store ("HWT2", "THWTForm").
    TFormPlacement(std::string Program, std::string WindowClass, TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());

    // Restores what Save kept; false when nothing was kept (the window keeps its own placement).
    bool Restore(QWidget &Window);
    // Keeps the window's normal geometry and whether it is maximized; a store failure raises the registry error.
    void Save(const QWidget &Window);

    std::string Section() const
    {
        return FProgram + "." + FWindowClass;
    }

private:
    std::string FProgram;
    std::string FWindowClass;
    TRegistryDirs FDirs;
};
