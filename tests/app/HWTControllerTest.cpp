// Deployment settings: defaults on a first run, loading and saving, the old directory, the start-up.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/uHWTController.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

class HWTControllerTest : public ::testing::Test
{
protected:
    HWTControllerTest()
    {
        fs::create_directories(ProgramDir);
    }

    TRegistryDirs Dirs() const
    {
        auto D = TRegistryDirs::Below(Root + "/registry");
        D.MachineWritable = true;
        return D;
    }

    TDeploymentSettings Start()
    {
        return StartDeploymentSettings(Dirs(), ProgramDir, Root + "/data");
    }

    void Put(const std::string &Name, const std::string &Value)
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        Reg.WriteString(Name, Value);
    }

    TTempDir Temp{"stravio-jsc"};
    std::string Root = Temp.Path();
    std::string ProgramDir = Root + "/prog/";
};

TEST_F(HWTControllerTest, FirstRunOnAnEmptyStoreHasTheDefaults)
{
    const auto Run = Start();
    const TJSController &S = *Run.Settings;
    EXPECT_EQ(S.DeployDir(), ProgramDir + "Deployment");
    EXPECT_EQ(S.OldDeployDir, ProgramDir + "Deployment");
    EXPECT_EQ(S.MainHtml, "index.html");
    EXPECT_EQ(S.JSFile, "tree.js");
    EXPECT_EQ(S.LFFileName, "leftframe.html");
    EXPECT_EQ(S.HomeFileName, "home.html");
    EXPECT_FALSE(S.NavigateWhileAdding);
    EXPECT_FALSE(Run.Store->Active());
    EXPECT_EQ(Run.Store->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    EXPECT_EQ(Run.Store->RootKey(), TRootKey::HKeyLocalMachine);
    // Loading reads and never writes.
    EXPECT_FALSE(fs::exists(Root + "/registry"));
}

TEST_F(HWTControllerTest, StoredDeployDirAloneLeavesOldDeployDirAtTheDefault)
{
    Put("DeployDir", "/srv/site");
    const auto Run = Start();
    EXPECT_EQ(Run.Settings->DeployDir(), "/srv/site");
    EXPECT_EQ(Run.Settings->OldDeployDir, ProgramDir + "Deployment");
}

TEST_F(HWTControllerTest, SetDeployDirKeepsThePreviousOne)
{
    TJSController S("/a");
    S.SetDeployDir("/a");
    EXPECT_EQ(S.OldDeployDir, "/a");
    S.SetDeployDir("/b");
    S.SetDeployDir("/c");
    EXPECT_EQ(S.OldDeployDir, "/b");
    EXPECT_EQ(S.DeployDir(), "/c");
}

TEST_F(HWTControllerTest, SavedSettingsLoadBackInTheNextRun)
{
    {
        auto Run = Start();
        TJSController &S = *Run.Settings;
        S.SetDeployDir("/srv/new");
        S.MainHtml = "main.html";
        S.JSFile = "t.js";
        S.LFFileName = "lf.html";
        S.HomeFileName = "start.html";
        S.NavigateWhileAdding = true;
        S.Save(*Run.Store);
        EXPECT_FALSE(Run.Store->Active());
    }
    const auto Run = Start();
    const TJSController &S = *Run.Settings;
    EXPECT_EQ(S.DeployDir(), "/srv/new");
    EXPECT_EQ(S.OldDeployDir, ProgramDir + "Deployment");
    EXPECT_EQ(S.MainHtml, "main.html");
    EXPECT_EQ(S.JSFile, "t.js");
    EXPECT_EQ(S.LFFileName, "lf.html");
    EXPECT_EQ(S.HomeFileName, "start.html");
    EXPECT_TRUE(S.NavigateWhileAdding);

    // The left-frame name is stored under its historic spelling, as one value.
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    const auto Names = Reg.GetValueNames();
    EXPECT_NE(std::find(Names.begin(), Names.end(), "LFFIleName"), Names.end());
    EXPECT_EQ(Names.size(), 7u);
}

TEST_F(HWTControllerTest, ValueWrittenAsLFFIleNameIsReadAsLFFileName)
{
    Put("LFFIleName", "left.html");
    EXPECT_EQ(Start().Settings->LFFileName, "left.html");
}

TEST_F(HWTControllerTest, ADamagedStoreIsKeptAsideAtStartAndTheSettingsGoToAFreshOne)
{
    fs::create_directories(Root + "/registry/machine");
    const std::string File = Root + "/registry/machine/HKEY_LOCAL_MACHINE.db";
    std::ofstream(File) << "garbage";
    auto Run = Start();
    EXPECT_EQ(Run.Settings->MainHtml, "index.html");
    ASSERT_EQ(Run.Warnings.size(), 1u);
    EXPECT_EQ(Run.Warnings[0].rfind("Registry file " + File + " is damaged. It was kept as " + File + ".damaged-", 0),
              0u)
        << Run.Warnings[0];
    Run.Settings->MainHtml = "main.html";
    Run.Settings->Save(*Run.Store);
    EXPECT_EQ(Start().Settings->MainHtml, "main.html");
    int Aside = 0;
    for (const auto &Entry : fs::directory_iterator(Root + "/registry/machine"))
        if (Entry.path().string().rfind(File + ".damaged-", 0) == 0)
            Aside += fs::file_size(Entry.path()) == 7u;
    EXPECT_EQ(Aside, 1);
}

TEST_F(HWTControllerTest, InstalledCopyDeploysBelowTheUsersDataAndCreatesIt)
{
    // A program directory this user cannot write (one that does not even exist will do for root too).
    ProgramDir = Root + "/missing/prog/";
    const auto Run = Start();
    const std::string Expected = Root + "/data/stravio/Deployment";
    EXPECT_EQ(Run.Settings->DeployDir(), Expected);
    EXPECT_EQ(Run.Settings->OldDeployDir, Expected);
    EXPECT_TRUE(fs::is_directory(Expected));
    EXPECT_EQ(DefaultDeployDir(Root + "/", "/d"), Root + "/Deployment");
}

} // namespace
