// The uninstaller launcher over the registry layer and the process start.
#include "uninstall/uZqUnInstaller.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

#include "uninstall/uProcess.h"

namespace
{

// Where installers list their uninstall commands, tried in this order.
const char *const UninstallPlaces[] = {
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\",
    "\\SOFTWARE\\Microsoft\\Windows\\Current Version\\Uninstall\\",
};

std::string ClassName(const std::exception &Error)
{
    const char *Mangled = typeid(Error).name();
    int Status = 0;
    std::unique_ptr<char, decltype(&std::free)> Name(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status),
                                                     &std::free);
    return Status == 0 && Name ? Name.get() : Mangled;
}

// The message box is an extra for whoever started the launcher from a desktop; without a display, or without
// a program to show it, standard error alone carries the report.
void ShowMessageBox(const std::string &Title, const std::string &Text)
{
    const char *Display = std::getenv("DISPLAY");
    if (Display == nullptr || Display[0] == '\0')
    {
        return;
    }
    const std::string Program = FindProgram("xmessage");
    if (!Program.empty())
    {
        RunProgramAndWait(Program, {"xmessage", "-title", Title, "-center", "-buttons", "OK:0", Text});
    }
}

} // namespace

TZQUninstaller::TZQUninstaller(TRegistryDirs Dirs)
    : FDirs(std::move(Dirs))
{
}

int TZQUninstaller::Uninstall()
{
    return UninstallApplication(ApplicationName);
}

int TZQUninstaller::UninstallApplication(const std::string &Name)
{
    if (Name.empty())
    {
        throw ENoApplicationName();
    }
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, FDirs);
    // A store that cannot be read (damaged, busy) is reported as what it is, not as a missing entry.
    std::exception_ptr StoreFailure;
    for (const char *Place : UninstallPlaces)
    {
        try
        {
            if (Reg.OpenKey(Place + Name, false) && Reg.GetDataType("UninstallString") == TRegDataType::rdString)
            {
                const std::string Command = Reg.ReadString("UninstallString");
                return RunAndWait(Command);
            }
        }
        catch (const ERegistryException &)
        {
            // The other place may still be readable, in the per-user store.
            if (!StoreFailure)
            {
                StoreFailure = std::current_exception();
            }
        }
    }
    if (StoreFailure)
    {
        std::rethrow_exception(StoreFailure);
    }
    throw EAppNotInstalled();
}

int TZQUninstaller::RunAndWait(const std::string &CommandLine)
{
    const auto Words = SplitCommandLine(CommandLine);
    if (!Words || Words->empty())
    {
        throw ECouldNotUnInstallException();
    }
    const std::string Program = FindProgram(Words->front());
    const std::optional<int> ExitCode = Program.empty() ? std::nullopt : RunProgramAndWait(Program, *Words);
    if (!ExitCode)
    {
        throw ECouldNotUnInstallException();
    }
    return *ExitCode;
}

void ReportApplicationError(const std::exception &Error)
{
    const std::string Text = ClassName(Error) + ": " + Error.what();
    std::fprintf(stderr, "Application Error: %s\n", Text.c_str());
    std::fflush(stderr);
    ShowMessageBox("Application Error", Text);
}

int UninstallerMain(int Argc, const char *const Argv[])
{
    try
    {
        TZQUninstaller Uninstaller;
        if (Argc > 1)
        {
            Uninstaller.ApplicationName = Argv[1];
            return Uninstaller.Uninstall();
        }
        return 0;
    }
    catch (const std::exception &Error)
    {
        ReportApplicationError(Error);
        return 1;
    }
}
