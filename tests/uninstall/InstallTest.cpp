// The install step registers Stravio's uninstall entry, and zquninst run on it removes the installation.
#include "ProgramRun.h"
#include "platform/uRegistry.h"

namespace fs = std::filesystem;

namespace
{

// Installs one component of the build with CMake into a temporary prefix, checks the files and the
// registry entry, and then lets the installed zquninst undo it all. The install script, the test's
// own TRegistry and both runs of zquninst work on the same registry directory below temp, so each
// step rests on the one before it.
TEST(InstallTest, RegisteredUninstallCommandRemovesTheInstallation)
{
    TTempDir temp;
    // The blank in the prefix puts the quoting to the test: unquoted, the registered command would
    // split into two words.
    const std::string prefix = temp.Path() + "/pre fix", reg = temp.Path() + "/reg";
    // DESTDIR stands without a value and is thus removed from the environment; CMake would
    // otherwise put it in front of the prefix.
    const auto install = RunProgram(STRAVIO_CMAKE_COMMAND,
                                    {"--install", STRAVIO_BUILD_DIR, "--prefix", prefix, "--component", "uninstaller"},
                                    temp.Path(),
                                    {"STRAVIO_REGISTRY_DIR=" + reg, "DESTDIR"});
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    const std::string lib = prefix + "/share/stravio";
    for (const char *file : {"/share/stravio/stravio-uninstall", "/bin/zquninst", "/bin/stravio-reg"})
    {
        EXPECT_TRUE(fs::exists(prefix + file)) << file;
    }

    {
        auto dirs = TRegistryDirs::Below(reg);
        dirs.MachineWritable = true;
        TRegistry registry(TRegRootKey::HKEY_LOCAL_MACHINE, dirs);
        ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Stravio", false));
        EXPECT_EQ(registry.ReadString("UninstallString"), "'" + lib + "/stravio-uninstall'");
        EXPECT_EQ(registry.ReadString("DisplayName"), "Stravio");
    }

    // Through the installed link, as a user would start it.
    const auto uninstall =
        RunProgram(prefix + "/bin/zquninst", {"Stravio"}, temp.Path(), {"STRAVIO_REGISTRY_DIR=" + reg});
    EXPECT_EQ(uninstall.ExitCode, 0) << uninstall.Err;
    EXPECT_FALSE(fs::exists(lib));
    EXPECT_FALSE(fs::exists(prefix + "/bin/zquninst"));
    EXPECT_FALSE(fs::exists(prefix + "/bin/stravio-reg"));

    // The installed launcher is gone by now, so the built one is run. Its error shows that the
    // registry entry went too, not only the files.
    const auto again = RunProgram(BuiltProgram("zquninst"), {"Stravio"}, temp.Path(), {"STRAVIO_REGISTRY_DIR=" + reg});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_NE(again.Err.find("EAppNotInstalled"), std::string::npos);
}

} // namespace
