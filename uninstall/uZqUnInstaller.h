// The uninstaller launcher: finds an installed application's uninstall command and runs it to its end.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/uRegistry.h"

class ENoApplicationName : public std::runtime_error
{
public:
    ENoApplicationName()
        : std::runtime_error("No Application Name defined")
    {
    }
};

class EAppNotInstalled : public std::runtime_error
{
public:
    EAppNotInstalled()
        : std::runtime_error("Application was not installed on this computer")
    {
    }
};

class ECouldNotUnInstallException : public std::runtime_error
{
public:
    ECouldNotUnInstallException()
        : std::runtime_error("Could not uninstall")
    {
    }
};

class TZQUninstaller
{
public:
    // Dirs: where the registry that lists the installed software is.
    explicit TZQUninstaller(TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());

    // The application's entry: the name of its key below an Uninstall key.
    std::string ApplicationName;

    // Each returns the uninstall command's exit code.
    int Uninstall();
    // Looks the name up below both Uninstall keys of HKEY_LOCAL_MACHINE and runs its "UninstallString".
    int UninstallApplication(const std::string &Name);
    // Runs a command line of any length, split as a shell splits it but without a shell, and waits for its end.
    int RunAndWait(const std::string &CommandLine);

private:
    TRegistryDirs FDirs;
};

// "Application Error" with the error's class and message, on standard error and, when a display is there, in a
// message box.
void ReportApplicationError(const std::exception &Error);

// The launcher's whole run: the first argument is the application name; no argument does nothing. Returns the
// exit code: the uninstall command's own (0 without an argument), or 1 after an error was reported.
int UninstallerMain(int Argc, const char *const Argv[]);
