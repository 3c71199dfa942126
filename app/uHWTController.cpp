// Deployment settings, their defaults and their place in the settings store.
#include "app/uHWTController.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "common/FileIO.h"
#include "platform/uProgramPath.h"

namespace
{

// Holds the deployment settings, moves them between memory and this section of the store, and sets
// them up at program start. The start has a fixed order: damaged stores are set aside before the
// editor's store is created, the default directory is worked out, and then the stored settings are
// loaded over the defaults. The read failure is collected last, so that it covers the settings and
// the read limit.
const char *const Section = "JSSettings";

} // namespace

TJSController::TJSController(const std::string &DefaultDeployDir)
{
    SetDeployDir(DefaultDeployDir);
    // SetDeployDir has just put the still empty directory here; a new controller starts with both
    // directories equal.
    OldDeployDir = FDeployDir;
}

void TJSController::SetDeployDir(const std::string &Value)
{
    OldDeployDir = FDeployDir;
    FDeployDir = Value;
}

void TJSController::Load(TXWReg &Store)
{
    Store.SetActive(true);
    SetDeployDir(Store.ReadString(Section, "DeployDir", FDeployDir));
    // Must follow SetDeployDir, which overwrites OldDeployDir with the directory held so far; that
    // one stays when none is stored.
    OldDeployDir = Store.ReadString(Section, "OldDeployDir", OldDeployDir);
    MainHtml = Store.ReadString(Section, "MainHtml", MainHtml);
    JSFile = Store.ReadString(Section, "JSFile", JSFile);
    LFFileName = Store.ReadString(Section, "LFFileName", LFFileName);
    HomeFileName = Store.ReadString(Section, "HomeFileName", HomeFileName);
    NavigateWhileAdding = Store.ReadBool(Section, "NavigateWhileAdding", false);
    Store.SetActive(false);
}

void TJSController::Save(TXWReg &Store)
{
    Store.SetActive(true);
    try
    {
        Store.WriteString(Section, "DeployDir", FDeployDir);
        Store.WriteString(Section, "OldDeployDir", OldDeployDir);
        Store.WriteString(Section, "MainHtml", MainHtml);
        Store.WriteString(Section, "JSFile", JSFile);
        // Written under this spelling since the first release; names compare without case, so the read of
        // "LFFileName" finds it.
        Store.WriteString(Section, "LFFIleName", LFFileName);
        Store.WriteString(Section, "HomeFileName", HomeFileName);
        Store.WriteBool(Section, "NavigateWhileAdding", NavigateWhileAdding);
    }
    catch (...)
    {
        Store.SetActive(false);
        throw;
    }
    Store.SetActive(false);
}

std::string DefaultDeployDir(const std::string &ProgramDir, const std::string &DataHome)
{
    // The directory must exist and be writable: "/opt/app/" then gives "/opt/app/Deployment",
    // otherwise the result lies under DataHome.
    if (!ProgramDir.empty() && access(ProgramDir.c_str(), W_OK) == 0)
    {
        return ProgramDir + "Deployment";
    }
    return DataHome + "/stravio/Deployment";
}

std::unique_ptr<TXWReg> CreateEditorStore(TRegistryDirs Dirs)
{
    auto store = std::make_unique<TXWReg>("Stravio", std::move(Dirs));
    store->SetRootKey(TRootKey::HKeyLocalMachine);
    store->SetGroup("Software");
    store->SetCompany("Quenby");
    store->SetApplication("Stravio");
    return store;
}

void LoadReadLimit(TXWReg &Store)
{
    Store.SetActive(true);
    const std::int32_t mib = Store.ReadInteger("", "ReadLimit", 1024);
    Store.SetActive(false);
    // The value is widened to 64 bits before the shift from MiB to bytes: 1024 gives 1073741824,
    // and 4096 would no longer fit in 32 bits.
    SetReadLimit(static_cast<std::uint64_t>(mib > 0 ? mib : 1024) << 20);
}

std::vector<std::string> SetAsideDamagedStores(const TRegistryDirs &Dirs)
{
    std::vector<std::string> messages;
    for (const TRegRootKey root : {TRegRootKey::HKEY_LOCAL_MACHINE, TRegRootKey::HKEY_CURRENT_USER})
    {
        for (auto &message : TRegistry(root, Dirs).SetAsideDamaged())
        {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

TDeploymentSettings StartDeploymentSettings(TRegistryDirs Dirs)
{
    return StartDeploymentSettings(std::move(Dirs), FilesBesideProgram() ? ProgramDir() : std::string(), DataHome());
}

TDeploymentSettings
StartDeploymentSettings(TRegistryDirs Dirs, const std::string &ProgramDir, const std::string &DataHome)
{
    TDeploymentSettings result;
    // Dirs is still needed whole here; the next step moves it away.
    result.Warnings = SetAsideDamagedStores(Dirs);
    result.Store = CreateEditorStore(std::move(Dirs));
    const std::string deployDir = DefaultDeployDir(ProgramDir, DataHome);
    // True when the directory does not start with ProgramDir, that is, when DefaultDeployDir chose
    // the one under DataHome.
    if (ProgramDir.empty() || deployDir.compare(0, ProgramDir.size(), ProgramDir) != 0)
    {
        // Publish reports its own failure to write there; nothing to tell the user before any window exists.
        std::error_code ec;
        std::filesystem::create_directories(deployDir, ec);
    }
    result.Settings = std::make_unique<TJSController>(deployDir);
    result.Settings->Load(*result.Store);
    LoadReadLimit(*result.Store);
    if (std::string failure = result.Store->TakeReadFailure(); !failure.empty())
    {
        result.Warnings.push_back(std::move(failure));
    }
    return result;
}
