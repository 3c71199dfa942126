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
    const char *mangled = typeid(Error).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? name.get() : mangled;
}

// The message box is an extra for whoever started the launcher from a desktop; without a display, or without
// a program to show it, standard error alone carries the report.
void ShowMessageBox(const std::string &Title, const std::string &Text)
{
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
    {
        return;
    }
    const std::string program = FindProgram("xmessage");
    if (!program.empty())
    {
        RunProgramAndWait(program, {"xmessage", "-title", Title, "-center", "-buttons", "OK:0", Text});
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
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, FDirs);
    // A store that cannot be read (damaged, busy) is reported as what it is, not as a missing entry.
    std::exception_ptr storeFailure;
    for (const char *place : UninstallPlaces)
    {
        try
        {
            if (reg.OpenKey(place + Name, false) && reg.GetDataType("UninstallString") == TRegDataType::rdString)
            {
                const std::string command = reg.ReadString("UninstallString");
                return RunAndWait(command);
            }
        }
        catch (const ERegistryException &)
        {
            // The other place may still be readable, in the per-user store.
            if (!storeFailure)
            {
                storeFailure = std::current_exception();
            }
        }
    }
    if (storeFailure)
    {
        std::rethrow_exception(storeFailure);
    }
    throw EAppNotInstalled();
}

int TZQUninstaller::RunAndWait(const std::string &CommandLine)
{
    const auto words = SplitCommandLine(CommandLine);
    if (!words || words->empty())
    {
        throw ECouldNotUnInstallException();
    }
    const std::string program = FindProgram(words->front());
    const std::optional<int> exitCode = program.empty() ? std::nullopt : RunProgramAndWait(program, *words);
    if (!exitCode)
    {
        throw ECouldNotUnInstallException();
    }
    return *exitCode;
}

void ReportApplicationError(const std::exception &Error)
{
    const std::string text = ClassName(Error) + ": " + Error.what();
    std::fprintf(stderr, "Application Error: %s\n", text.c_str());
    std::fflush(stderr);
    ShowMessageBox("Application Error", text);
}

int UninstallerMain(int Argc, const char *const Argv[])
{
    try
    {
        TZQUninstaller uninstaller;
        if (Argc > 1)
        {
            uninstaller.ApplicationName = Argv[1];
            return uninstaller.Uninstall();
        }
        return 0;
    }
    catch (const std::exception &error)
    {
        ReportApplicationError(error);
        return 1;
    }
}
