// Keeps a window's position, size and maximized state per user, keyed by the program and the window's class.
#pragma once

#include <memory>
#include <string>

#include "platform/uRegistry.h"

class QWidget;
class TXWReg;

class TFormPlacement
{
public:
    // Program and WindowClass name the place in the user's store ("HWT2", "THWTForm").
    TFormPlacement(std::string Program, std::string WindowClass, TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());
    ~TFormPlacement();

    // Restores what Save kept; false when nothing was kept (the window keeps its own placement).
    bool Restore(QWidget &Window);
    // Keeps the window's normal geometry and whether it is maximized; a store failure raises the registry error.
    void Save(const QWidget &Window);

    // The store's message for a read of Restore that failed (busy, damaged), empty when none did.
    std::string TakeReadFailure();

    std::string Section() const
    {
        return FProgram + "." + FWindowClass;
    }

private:
    std::string FProgram;
    std::string FWindowClass;
    TRegistryDirs FDirs;
    // One store for Restore and Save, so that Save never writes a placement that Restore could not read.
    std::unique_ptr<TXWReg> FStore;
};
