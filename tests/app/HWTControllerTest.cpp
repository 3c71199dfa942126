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
    // The program directory has to exist, because the default deployment directory lies below it
    // only if it can be written.
    HWTControllerTest()
    {
        fs::create_directories(ProgramDir);
    }

    TRegistryDirs Dirs() const
    {
        auto d = TRegistryDirs::Below(Root + "/registry");
        d.MachineWritable = true;
        return d;
    }

    // Stands for one start of the program. Calls within a test share the same registry, so a later
    // call sees what an earlier one saved.
    TDeploymentSettings Start()
    {
        return StartDeploymentSettings(Dirs(), ProgramDir, Root + "/data");
    }

    // Writes past the controller, straight through the registry class, so the loading is tested
    // against values that its own Save did not produce.
    void Put(const std::string &Name, const std::string &Value)
    {
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        reg.WriteString(Name, Value);
    }

    // Root is made from Temp and ProgramDir from Root, so these three must stay in this order.
    TTempDir Temp{"stravio-jsc"};
    std::string Root = Temp.Path();
    std::string ProgramDir = Root + "/prog/";
};

TEST_F(HWTControllerTest, FirstRunOnAnEmptyStoreHasTheDefaults)
{
    const auto run = Start();
    const TJSController &s = *run.Settings;
    // ProgramDir ends in a slash, which is why the name follows without one.
    EXPECT_EQ(s.DeployDir(), ProgramDir + "Deployment");
    EXPECT_EQ(s.OldDeployDir, ProgramDir + "Deployment");
    EXPECT_EQ(s.MainHtml, "index.html");
    EXPECT_EQ(s.JSFile, "tree.js");
    EXPECT_EQ(s.LFFileName, "leftframe.html");
    EXPECT_EQ(s.HomeFileName, "home.html");
    EXPECT_FALSE(s.NavigateWhileAdding);
    // The store is handed back closed, and whoever uses it next has to open it.
    EXPECT_FALSE(run.Store->Active());
    EXPECT_EQ(run.Store->KeyPath(), "\\Software\\Quenby\\Stravio\\");
    EXPECT_EQ(run.Store->RootKey(), TRootKey::HKeyLocalMachine);
    // Loading reads and never writes.
    EXPECT_FALSE(fs::exists(Root + "/registry"));
}

TEST_F(HWTControllerTest, StoredDeployDirAloneLeavesOldDeployDirAtTheDefault)
{
    // With DeployDir alone in the store, the old directory must not be filled from it.
    Put("DeployDir", "/srv/site");
    const auto run = Start();
    EXPECT_EQ(run.Settings->DeployDir(), "/srv/site");
    EXPECT_EQ(run.Settings->OldDeployDir, ProgramDir + "Deployment");
}

TEST_F(HWTControllerTest, SetDeployDirKeepsThePreviousOne)
{
    // The constructor sets both directories to "/a". Setting "/b" moves "/a" into the old one, and
    // setting "/c" then moves "/b" there: only one step back is kept.
    TJSController s("/a");
    s.SetDeployDir("/a");
    EXPECT_EQ(s.OldDeployDir, "/a");
    s.SetDeployDir("/b");
    s.SetDeployDir("/c");
    EXPECT_EQ(s.OldDeployDir, "/b");
    EXPECT_EQ(s.DeployDir(), "/c");
}

TEST_F(HWTControllerTest, SavedSettingsLoadBackInTheNextRun)
{
    {
        // The block ends the first run before the second starts, so nothing but the stored values
        // connects them.
        auto run = Start();
        TJSController &s = *run.Settings;
        s.SetDeployDir("/srv/new");
        s.MainHtml = "main.html";
        s.JSFile = "t.js";
        s.LFFileName = "lf.html";
        s.HomeFileName = "start.html";
        s.NavigateWhileAdding = true;
        s.Save(*run.Store);
        EXPECT_FALSE(run.Store->Active());
    }
    const auto run = Start();
    const TJSController &s = *run.Settings;
    EXPECT_EQ(s.DeployDir(), "/srv/new");
    // Changing the directory once from the default left the default as the old one, and that pair
    // is what was saved.
    EXPECT_EQ(s.OldDeployDir, ProgramDir + "Deployment");
    EXPECT_EQ(s.MainHtml, "main.html");
    EXPECT_EQ(s.JSFile, "t.js");
    EXPECT_EQ(s.LFFileName, "lf.html");
    EXPECT_EQ(s.HomeFileName, "start.html");
    EXPECT_TRUE(s.NavigateWhileAdding);

    // The left-frame name is stored under its historic spelling, as one value.
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    const auto names = reg.GetValueNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "LFFIleName"), names.end());
    // Seven settings, one value each: a second spelling of the left-frame name would make it
    // eight.
    EXPECT_EQ(names.size(), 7u);
}

TEST_F(HWTControllerTest, ValueWrittenAsLFFIleNameIsReadAsLFFileName)
{
    Put("LFFIleName", "left.html");
    EXPECT_EQ(Start().Settings->LFFileName, "left.html");
}

TEST_F(HWTControllerTest, ADamagedStoreIsKeptAsideAtStartAndTheSettingsGoToAFreshOne)
{
    fs::create_directories(Root + "/registry/machine");
    const std::string file = Root + "/registry/machine/HKEY_LOCAL_MACHINE.db";
    // Seven bytes, the size by which the file put aside is recognised below.
    std::ofstream(file) << "garbage";
    auto run = Start();
    EXPECT_EQ(run.Settings->MainHtml, "index.html");
    ASSERT_EQ(run.Warnings.size(), 1u);
    EXPECT_EQ(run.Warnings[0].rfind("Registry file " + file + " is damaged. It was kept as " + file + ".damaged-", 0),
              0u)
        << run.Warnings[0];
    // Saving has to work in the same run that found the damage, without another start.
    run.Settings->MainHtml = "main.html";
    run.Settings->Save(*run.Store);
    EXPECT_EQ(Start().Settings->MainHtml, "main.html");
    int aside = 0;
    for (const auto &entry : fs::directory_iterator(Root + "/registry/machine"))
        if (entry.path().string().rfind(file + ".damaged-", 0) == 0)
            aside += fs::file_size(entry.path()) == 7u;
    EXPECT_EQ(aside, 1);
}

TEST_F(HWTControllerTest, InstalledCopyDeploysBelowTheUsersDataAndCreatesIt)
{
    // A program directory this user cannot write (one that does not even exist will do for root too).
    ProgramDir = Root + "/missing/prog/";
    const auto run = Start();
    const std::string expected = Root + "/data/stravio/Deployment";
    EXPECT_EQ(run.Settings->DeployDir(), expected);
    EXPECT_EQ(run.Settings->OldDeployDir, expected);
    // Starting creates this directory, since nothing else in the test does.
    EXPECT_TRUE(fs::is_directory(expected));
    // Root can be written, so the directory below the program wins and the data directory "/d"
    // does not appear in the result.
    EXPECT_EQ(DefaultDeployDir(Root + "/", "/d"), Root + "/Deployment");
}

} // namespace
