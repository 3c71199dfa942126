// The deployment settings: where Publish writes the site, the names of its pages and script, and whether
// selecting a link previews it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/XWReg.h"

class TJSController
{
public:
    // DefaultDeployDir: the deployment directory before anything is loaded (see DefaultDeployDir below).
    explicit TJSController(const std::string &DefaultDeployDir);

    std::string MainHtml = "index.html";
    std::string JSFile = "tree.js";
    std::string OldDeployDir;
    std::string LFFileName = "leftframe.html";
    std::string HomeFileName = "home.html";
    bool NavigateWhileAdding = false;

    const std::string &DeployDir() const
    {
        return FDeployDir;
    }

    // The current directory becomes OldDeployDir, also when the new one is the same.
    void SetDeployDir(const std::string &Value);

    // Reads every field from the section "JSSettings"; what cannot be read keeps its current value.
    void Load(TXWReg &Store);
    // Writes every field there; a failure raises the registry error and leaves the rest as the store had it.
    void Save(TXWReg &Store);

private:
    std::string FDeployDir;
};

// The deployment directory a fresh installation starts with: "Deployment" beside the program when this user
// may write there, else DataHome + "/stravio/Deployment" (an installed copy, whose directory is the system's).
// ProgramDir ends with "/"; it is empty for an installed copy (see FilesBesideProgram).
std::string DefaultDeployDir(const std::string &ProgramDir, const std::string &DataHome);

// A settings store set up as the editor sets up both of its stores: HKEY_LOCAL_MACHINE, "Software", "Quenby",
// "Stravio".
std::unique_ptr<TXWReg> CreateEditorStore(TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());

// What the module start-up creates for the editor's whole run.
struct TDeploymentSettings
{
    std::unique_ptr<TXWReg> Store;
    std::unique_ptr<TJSController> Settings;
    // What the user is to be told once the main window is up: stores that were damaged (and kept aside) or
    // busy.
    std::vector<std::string> Warnings;
};

// Sets the most bytes a read of a file that is not a regular file takes (a device, a pipe) from the value
// "ReadLimit" (in MiB) of the editor's key; 1 GiB when it is missing or not above 0.
void LoadReadLimit(TXWReg &Store);

// Sets aside every damaged store the editor reads (the machine-wide settings and the user's window
// placement), so that the editor starts on fresh ones instead of writing over them; returns the messages.
std::vector<std::string> SetAsideDamagedStores(const TRegistryDirs &Dirs);

// The module start-up: sets damaged stores aside, creates the deployment settings store and object, and
// loads the settings. The
// default deployment directory comes from the running program's place; when it is the per-user one, it is
// created here, as an installer would have created the one beside the program.
TDeploymentSettings StartDeploymentSettings(TRegistryDirs Dirs = TRegistryDirs::FromEnvironment());
TDeploymentSettings
StartDeploymentSettings(TRegistryDirs Dirs, const std::string &ProgramDir, const std::string &DataHome);
