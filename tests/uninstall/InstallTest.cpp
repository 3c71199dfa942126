// The install step registers Stravio's uninstall entry, and zquninst run on it removes the installation.
#include "ProgramRun.h"
#include "platform/uRegistry.h"

namespace fs = std::filesystem;

namespace
{

TEST(InstallTest, RegisteredUninstallCommandRemovesTheInstallation)
{
    TTempDir Temp;
    const std::string Prefix = Temp.Path() + "/pre fix", Reg = Temp.Path() + "/reg";
    const auto Install = RunProgram(STRAVIO_CMAKE_COMMAND,
                                    {"--install", STRAVIO_BUILD_DIR, "--prefix", Prefix, "--component", "uninstaller"},
                                    Temp.Path(),
                                    {"STRAVIO_REGISTRY_DIR=" + Reg, "DESTDIR"});
    ASSERT_EQ(Install.ExitCode, 0) << Install.Out << Install.Err;
    const std::string Lib = Prefix + "/share/stravio";
    for (const char *File : {"/share/stravio/stravio-uninstall", "/bin/zquninst", "/bin/stravio-reg"})
    {
        EXPECT_TRUE(fs::exists(Prefix + File)) << File;
    }

    {
        auto Dirs = TRegistryDirs::Below(Reg);
        Dirs.MachineWritable = true;
        TRegistry Registry(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs);
        ASSERT_TRUE(Registry.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Stravio", false));
        EXPECT_EQ(Registry.ReadString("UninstallString"), "'" + Lib + "/stravio-uninstall'");
        EXPECT_EQ(Registry.ReadString("DisplayName"), "Stravio");
    }

    // Through the installed link, as a user would start it.
    const auto Uninstall =
        RunProgram(Prefix + "/bin/zquninst", {"Stravio"}, Temp.Path(), {"STRAVIO_REGISTRY_DIR=" + Reg});
    EXPECT_EQ(Uninstall.ExitCode, 0) << Uninstall.Err;
    EXPECT_FALSE(fs::exists(Lib));
    EXPECT_FALSE(fs::exists(Prefix + "/bin/zquninst"));
    EXPECT_FALSE(fs::exists(Prefix + "/bin/stravio-reg"));

    const auto Again = RunProgram(BuiltProgram("zquninst"), {"Stravio"}, Temp.Path(), {"STRAVIO_REGISTRY_DIR=" + Reg});
    EXPECT_EQ(Again.ExitCode, 1);
    EXPECT_NE(Again.Err.find("EAppNotInstalled"), std::string::npos);
}

} // namespace
