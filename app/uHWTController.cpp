// Deployment settings, their defaults and their place in the settings store.
#include "app/uHWTController.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "common/FileIO.h"
#include "platform/uProgramPath.h"

namespace
{

const char *const Section = "JSSettings";

} // namespace

TJSController::TJSController(const std::string &DefaultDeployDir)
{
    SetDeployDir(DefaultDeployDir);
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
    if (!ProgramDir.empty() && access(ProgramDir.c_str(), W_OK) == 0)
    {
        return ProgramDir + "Deployment";
    }
    return DataHome + "/stravio/Deployment";
}

std::unique_ptr<TXWReg> CreateEditorStore(TRegistryDirs Dirs)
{
    auto Store = std::make_unique<TXWReg>("Stravio", std::move(Dirs));
    Store->SetRootKey(TRootKey::HKeyLocalMachine);
    Store->SetGroup("Software");
    Store->SetCompany("Quenby");
    Store->SetApplication("Stravio");
    return Store;
}

void LoadReadLimit(TXWReg &Store)
{
    Store.SetActive(true);
    const std::int32_t MiB = Store.ReadInteger("", "ReadLimit", 1024);
    Store.SetActive(false);
    SetReadLimit(static_cast<std::uint64_t>(MiB > 0 ? MiB : 1024) << 20);
}

std::vector<std::string> SetAsideDamagedStores(const TRegistryDirs &Dirs)
{
    std::vector<std::string> Messages;
    for (const TRegRootKey Root : {TRegRootKey::HKEY_LOCAL_MACHINE, TRegRootKey::HKEY_CURRENT_USER})
    {
        for (auto &Message : TRegistry(Root, Dirs).SetAsideDamaged())
        {
            Messages.push_back(std::move(Message));
        }
    }
    return Messages;
}

TDeploymentSettings StartDeploymentSettings(TRegistryDirs Dirs)
{
    return StartDeploymentSettings(std::move(Dirs), FilesBesideProgram() ? ProgramDir() : std::string(), DataHome());
}

TDeploymentSettings
StartDeploymentSettings(TRegistryDirs Dirs, const std::string &ProgramDir, const std::string &DataHome)
{
    TDeploymentSettings Result;
    Result.Warnings = SetAsideDamagedStores(Dirs);
    Result.Store = CreateEditorStore(std::move(Dirs));
    const std::string Default = DefaultDeployDir(ProgramDir, DataHome);
    if (ProgramDir.empty() || Default.compare(0, ProgramDir.size(), ProgramDir) != 0)
    {
        // Publish reports its own failure to write there; nothing to tell the user before any window exists.
        std::error_code Ec;
        std::filesystem::create_directories(Default, Ec);
    }
    Result.Settings = std::make_unique<TJSController>(Default);
    Result.Settings->Load(*Result.Store);
    LoadReadLimit(*Result.Store);
    if (std::string Failure = Result.Store->TakeReadFailure(); !Failure.empty())
    {
        Result.Warnings.push_back(std::move(Failure));
    }
    return Result;
}
