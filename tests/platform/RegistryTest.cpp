// The registry store: keys and values, case rules, the per-user redirection, damaged files, two writers at once.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/uRegistry.h"
#include "tests/KilledWriter.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

std::string FileBytes(const std::string &Name)
{
    std::ifstream In(Name, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

class RegistryTest : public ::testing::Test
{
protected:
    TRegistryDirs Dirs() const
    {
        auto D = TRegistryDirs::Below(Temp.Path());
        D.MachineWritable = true;
        return D;
    }

    std::string MachineFile() const
    {
        return Temp.Path() + "/machine/HKEY_LOCAL_MACHINE.db";
    }

    TTempDir Temp;
};

TEST_F(RegistryTest, ValuesRoundTripWithTheirTypes)
{
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        Reg.WriteString("DeployDir", "/srv/site \xc3\xa9");
        Reg.WriteInteger("Width", -2147483647 - 1);
        Reg.WriteString("Empty", "");
    }
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    EXPECT_EQ(Reg.ReadString("DeployDir"), "/srv/site \xc3\xa9");
    EXPECT_EQ(Reg.ReadInteger("Width"), -2147483647 - 1);
    EXPECT_EQ(Reg.ReadString("Empty"), "");
    EXPECT_EQ(Reg.GetDataType("DeployDir"), TRegDataType::rdString);
    EXPECT_EQ(Reg.GetDataType("Width"), TRegDataType::rdInteger);
    EXPECT_EQ(Reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_FALSE(Reg.ValueExists("Missing"));
    EXPECT_THROW(Reg.ReadInteger("DeployDir"), ERegistryException);
    EXPECT_THROW(Reg.ReadString("Width"), ERegistryException);
    EXPECT_THROW(Reg.ReadString("Missing"), ERegistryException);

    // A write replaces the value whatever type it had.
    Reg.WriteInteger("DeployDir", 7);
    EXPECT_EQ(Reg.ReadInteger("DeployDir"), 7);
}

TEST_F(RegistryTest, NamesCompareWithoutAsciiCaseAndKeepTheirSpelling)
{
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby", true));
    Reg.WriteString("LFFIleName", "left.html");
    EXPECT_EQ(Reg.ReadString("LFFileName"), "left.html");
    Reg.WriteString("lffilename", "other.html");
    EXPECT_EQ(Reg.GetValueNames(), std::vector<std::string>{"LFFIleName"});
    EXPECT_EQ(Reg.ReadString("LFFILENAME"), "other.html");

    EXPECT_TRUE(Reg.KeyExists("\\SOFTWARE\\quenby"));
    ASSERT_TRUE(Reg.OpenKey("\\software", false));
    EXPECT_EQ(Reg.GetKeyNames(), std::vector<std::string>{"Quenby"});
    // Only ASCII letters fold: these are two names.
    ASSERT_TRUE(Reg.OpenKey("\\\xc3\x89t\xc3\xa9", true));
    EXPECT_FALSE(Reg.KeyExists("\\\xc3\xa9t\xc3\xa9"));
}

TEST_F(RegistryTest, OpenKeyResolvesPathsAndCreatesOnlyWhenAsked)
{
    TRegistry Reg(TRegRootKey::HKEY_CURRENT_USER, Dirs());
    EXPECT_FALSE(Reg.OpenKey("\\A\\B", false));
    EXPECT_EQ(Reg.CurrentPath(), "\\");
    EXPECT_FALSE(Reg.KeyExists("\\A"));

    ASSERT_TRUE(Reg.OpenKey("\\A\\\\B\\", true));
    EXPECT_EQ(Reg.CurrentPath(), "\\A\\B");
    EXPECT_TRUE(Reg.KeyExists("\\A"));
    // Without a leading separator a path starts at the current key.
    ASSERT_TRUE(Reg.OpenKey("C", true));
    EXPECT_EQ(Reg.CurrentPath(), "\\A\\B\\C");
    EXPECT_TRUE(Reg.KeyExists("\\A\\B\\C"));
    Reg.CloseKey();
    EXPECT_EQ(Reg.CurrentPath(), "\\");
    EXPECT_EQ(Reg.GetKeyNames(), std::vector<std::string>{"A"});
    EXPECT_TRUE(fs::exists(Temp.Path() + "/user/HKEY_CURRENT_USER.db"));
    EXPECT_FALSE(fs::exists(Temp.Path() + "/machine"));
}

TEST_F(RegistryTest, DeleteRemovesAWholeSubtreeAndSingleValues)
{
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(Reg.OpenKey("\\Uninstall\\App\\Deep\\Deeper", true));
    Reg.WriteString("x", "1");
    ASSERT_TRUE(Reg.OpenKey("\\Uninstall\\Other", true));
    Reg.WriteString("UninstallString", "rm");
    Reg.WriteString("DisplayName", "Other");

    EXPECT_TRUE(Reg.DeleteValue("displayname"));
    EXPECT_FALSE(Reg.DeleteValue("DisplayName"));
    EXPECT_EQ(Reg.GetValueNames(), std::vector<std::string>{"UninstallString"});

    Reg.CloseKey();
    EXPECT_TRUE(Reg.DeleteKey("\\uninstall\\APP"));
    EXPECT_FALSE(Reg.DeleteKey("\\Uninstall\\App"));
    EXPECT_FALSE(Reg.KeyExists("\\Uninstall\\App\\Deep"));
    ASSERT_TRUE(Reg.OpenKey("\\Uninstall", false));
    EXPECT_EQ(Reg.GetKeyNames(), std::vector<std::string>{"Other"});
    // A key created again after its deletion holds none of the old values.
    ASSERT_TRUE(Reg.OpenKey("\\Uninstall\\App\\Deep\\Deeper", true));
    EXPECT_FALSE(Reg.ValueExists("x"));
}

TEST_F(RegistryTest, ReadingAMissingStoreCreatesNothing)
{
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_FALSE(Reg.KeyExists("\\Software"));
    EXPECT_FALSE(Reg.ValueExists("x"));
    EXPECT_TRUE(Reg.GetKeyNames().empty());
    EXPECT_TRUE(fs::is_empty(Temp.Path()));
}

TEST_F(RegistryTest, UnwritableMachineStoreRedirectsWritesAndReadsTheUserCopyFirst)
{
    {
        TRegistry Admin(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Admin.OpenKey("\\Software\\Quenby\\Stravio", true));
        Admin.WriteString("Filename", "/machine.html");
        Admin.WriteString("SaveFilename", "/machine-save.html");
    }
    const std::string Before = FileBytes(MachineFile());

    auto UserDirs = Dirs();
    UserDirs.MachineWritable = false;
    TRegistry User(TRegRootKey::HKEY_LOCAL_MACHINE, UserDirs);
    EXPECT_TRUE(User.Redirected());
    ASSERT_TRUE(User.OpenKey("\\Software\\Quenby\\Stravio", false));
    EXPECT_EQ(User.ReadString("Filename"), "/machine.html");
    User.WriteString("Filename", "/mine.html");
    User.WriteInteger("Width", 250);
    EXPECT_EQ(User.ReadString("Filename"), "/mine.html");
    EXPECT_EQ(User.ReadString("SaveFilename"), "/machine-save.html");
    EXPECT_EQ(User.GetValueNames(), (std::vector<std::string>{"Filename", "SaveFilename", "Width"}));
    EXPECT_EQ(FileBytes(MachineFile()), Before);
    EXPECT_TRUE(fs::exists(Temp.Path() + "/machine-redirected/HKEY_LOCAL_MACHINE.db"));

    // A key that only the machine store holds cannot be deleted from here.
    EXPECT_FALSE(User.DeleteKey("\\Software\\Quenby\\Stravio\\Missing"));
    TRegistry Admin(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_FALSE(Admin.Redirected());
    ASSERT_TRUE(Admin.OpenKey("\\Software\\Quenby\\Stravio", false));
    EXPECT_EQ(Admin.ReadString("Filename"), "/machine.html");
    EXPECT_FALSE(Admin.ValueExists("Width"));
}

TEST_F(RegistryTest, WritabilityIsProbedWhenNotGiven)
{
    fs::create_directories(Temp.Path() + "/machine");
    auto Probed = TRegistryDirs::Below(Temp.Path());
    EXPECT_FALSE(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, Probed).Redirected());
    // Below a regular file no directory can ever be made, whoever we are.
    std::ofstream(Temp.Path() + "/file") << "x";
    Probed.MachineDir = Temp.Path() + "/file/machine";
    EXPECT_TRUE(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, Probed).Redirected());
    // The per-user root is never redirected.
    EXPECT_FALSE(TRegistry(TRegRootKey::HKEY_CURRENT_USER, Probed).Redirected());
}

struct TDamage
{
    const char *Name;
    void (*Make)(const std::string &File);
};

void WriteGarbage(const std::string &File)
{
    std::ofstream(File, std::ios::binary) << "not a database at all, just some text\n";
}

void CorruptPages(const std::string &File)
{
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE,
                      [&]
                      {
                          auto D = TRegistryDirs::Below(fs::path(File).parent_path().parent_path().string());
                          D.MachineWritable = true;
                          return D;
                      }());
        for (int I = 0; I < 300; ++I)
        {
            Reg.OpenKey("\\K" + std::to_string(I), true);
            Reg.WriteString("v", std::string(200, 'x'));
        }
    }
    // Scribble over the pages after the header: the b-tree pages no longer parse.
    std::fstream F(File, std::ios::in | std::ios::out | std::ios::binary);
    F.seekp(4096 + 8);
    const std::string Junk(3 * 4096, '\xA5');
    F.write(Junk.data(), static_cast<std::streamsize>(Junk.size()));
}

void ForeignDatabase(const std::string &File)
{
    // A sound SQLite file that some other program made.
    sqlite3 *Db = nullptr;
    sqlite3_open(File.c_str(), &Db);
    sqlite3_exec(Db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(Db);
}

class DamagedRegistryTest : public RegistryTest, public ::testing::WithParamInterface<TDamage>
{
};

TEST_P(DamagedRegistryTest, IsNeverOverwrittenAndEveryAccessRaises)
{
    fs::create_directories(Temp.Path() + "/machine");
    GetParam().Make(MachineFile());
    const std::string Before = FileBytes(MachineFile());

    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_THROW(Reg.KeyExists("\\K1"), ERegistryException);
    EXPECT_THROW(Reg.OpenKey("\\K1", true), ERegistryException);
    EXPECT_THROW(Reg.WriteString("v", "new"), ERegistryException);
    EXPECT_THROW(Reg.DeleteKey("\\K1"), ERegistryException);
    EXPECT_EQ(FileBytes(MachineFile()), Before);
    EXPECT_TRUE(fs::exists(MachineFile()));
}

INSTANTIATE_TEST_SUITE_P(Kinds,
                         DamagedRegistryTest,
                         ::testing::Values(TDamage{"NotADatabase", WriteGarbage},
                                           TDamage{"CorruptPages", CorruptPages},
                                           TDamage{"ForeignTables", ForeignDatabase}),
                         TRowName());

TEST_P(DamagedRegistryTest, IsKeptAsideWithATimeStampAndAFreshStoreStarts)
{
    fs::create_directories(Temp.Path() + "/machine");
    GetParam().Make(MachineFile());
    const std::string Before = FileBytes(MachineFile());

    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    const auto Messages = Reg.SetAsideDamaged();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("Registry file " + MachineFile() + " is damaged. It was kept as " + MachineFile()
                               + ".damaged-"),
              std::string::npos)
        << Messages[0];
    std::vector<std::string> Aside;
    for (const auto &Entry : fs::directory_iterator(Temp.Path() + "/machine"))
    {
        const std::string Name = Entry.path().filename().string();
        if (Name.find(".damaged-") != std::string::npos && !Name.ends_with("-journal"))
        {
            Aside.push_back(Entry.path().string());
        }
    }
    ASSERT_EQ(Aside.size(), 1u);
    EXPECT_EQ(FileBytes(Aside[0]), Before);
    // The connection goes on with a fresh, empty store.
    EXPECT_FALSE(Reg.KeyExists("\\K1"));
    ASSERT_TRUE(Reg.OpenKey("\\K1", true));
    Reg.WriteString("v", "new");
    EXPECT_EQ(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs()).SetAsideDamaged(), std::vector<std::string>{});
}

TEST_F(RegistryTest, AWriterKilledMidTransactionIsRolledBackNotCalledDamaged)
{
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        for (int I = 0; I < 200; ++I)
        {
            Reg.WriteString("v" + std::to_string(I), "value " + std::to_string(I));
        }
    }
    const auto SizeBefore = fs::file_size(MachineFile());
    ASSERT_TRUE(KillWriterMidTransaction(MachineFile()));
    // The crash left the file changed and its journal hot.
    ASSERT_GT(fs::file_size(MachineFile() + "-journal"), 0u);
    ASSERT_NE(fs::file_size(MachineFile()), SizeBefore);

    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_EQ(Reg.SetAsideDamaged(), std::vector<std::string>{});
    ASSERT_TRUE(Reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    EXPECT_EQ(Reg.GetValueNames().size(), 200u);
    EXPECT_EQ(Reg.ReadString("v0"), "value 0");
    EXPECT_EQ(Reg.ReadString("v199"), "value 199");
    Reg.CloseKey();
    EXPECT_EQ(Reg.GetKeyNames(), std::vector<std::string>{"Software"});
    EXPECT_EQ(fs::file_size(MachineFile()), SizeBefore);
}

TEST_F(RegistryTest, AStoreLockedLongerThanTheWaitIsBusyAndReadsAgainLater)
{
    {
        TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(Reg.OpenKey("\\K", true));
        Reg.WriteString("v", "kept");
    }
    // Another process holds the exclusive lock until it is told to let go.
    int Ready[2], Release[2];
    ASSERT_EQ(pipe(Ready), 0);
    ASSERT_EQ(pipe(Release), 0);
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0)
    {
        sqlite3 *Db = nullptr;
        sqlite3_open_v2(MachineFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
        const int Rc = sqlite3_exec(Db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        const char Byte = Rc == SQLITE_OK ? 'y' : 'n';
        (void)!write(Ready[1], &Byte, 1);
        char Go;
        (void)!read(Release[0], &Go, 1);
        sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(Db);
        _exit(0);
    }
    close(Ready[1]);
    close(Release[0]);
    char Byte = 0;
    ASSERT_EQ(read(Ready[0], &Byte, 1), 1);
    ASSERT_EQ(Byte, 'y');

    auto D = Dirs();
    D.BusyTimeoutMs = 200;
    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, D);
    try
    {
        Reg.KeyExists("\\K");
        ADD_FAILURE() << "a locked store read";
    }
    catch (const ERegistryBusy &Error)
    {
        EXPECT_EQ(std::string(Error.what()), "Registry file " + MachineFile() + " is in use by another program");
    }
    EXPECT_EQ(Reg.SetAsideDamaged(),
              std::vector<std::string>{"Registry file " + MachineFile() + " is in use by another program"});
    EXPECT_THROW(Reg.WriteString("v", "new"), ERegistryBusy);

    (void)!write(Release[1], "x", 1);
    close(Release[1]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    ASSERT_TRUE(Reg.OpenKey("\\K", false));
    EXPECT_EQ(Reg.ReadString("v"), "kept");
    EXPECT_EQ(fs::directory_iterator(Temp.Path() + "/machine")->path().filename().string().find(".damaged"),
              std::string::npos);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    constexpr int PerProcess = 10000;
    const auto D = Dirs();
    pid_t Children[2];
    for (int P = 0; P < 2; ++P)
    {
        Children[P] = fork();
        ASSERT_GE(Children[P], 0);
        if (Children[P] == 0)
        {
            int Status = 0;
            try
            {
                TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, D);
                Reg.OpenKey("\\Shared", true);
                for (int I = 0; I < PerProcess; ++I)
                {
                    Reg.WriteInteger("p" + std::to_string(P) + "_" + std::to_string(I), I);
                }
            }
            catch (...)
            {
                Status = 1;
            }
            _exit(Status);
        }
    }
    for (pid_t Child : Children)
    {
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
    }

    TRegistry Reg(TRegRootKey::HKEY_LOCAL_MACHINE, D);
    ASSERT_TRUE(Reg.OpenKey("\\Shared", false));
    EXPECT_EQ(Reg.GetValueNames().size(), 2u * PerProcess);
    int Wrong = 0;
    for (int P = 0; P < 2; ++P)
    {
        for (int I = 0; I < PerProcess; ++I)
        {
            Wrong += Reg.ReadInteger("p" + std::to_string(P) + "_" + std::to_string(I)) != I;
        }
    }
    EXPECT_EQ(Wrong, 0);
}

TEST(RegistryRootKeyTest, NamesParseInLongAndShortForm)
{
    EXPECT_EQ(ParseRootKey("HKEY_LOCAL_MACHINE"), TRegRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ParseRootKey("hklm"), TRegRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ParseRootKey("HKCU"), TRegRootKey::HKEY_CURRENT_USER);
    EXPECT_EQ(ParseRootKey("hkey_dyn_data"), TRegRootKey::HKEY_DYN_DATA);
    EXPECT_EQ(ParseRootKey("HKEY_NOWHERE"), std::nullopt);
    for (int I = 0; I <= static_cast<int>(TRegRootKey::HKEY_DYN_DATA); ++I)
    {
        const auto Root = static_cast<TRegRootKey>(I);
        EXPECT_EQ(ParseRootKey(RootKeyName(Root)), Root);
    }
}

TEST(RegistryDirsTest, EnvironmentSelectsTheDirectories)
{
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/u", 1);
    unsetenv("STRAVIO_REGISTRY_DIR");
    auto D = TRegistryDirs::FromEnvironment();
    EXPECT_EQ(D.MachineDir, STRAVIO_MACHINE_REGISTRY_DIR);
    EXPECT_EQ(D.MachineOverlayDir, "/data/stravio/registry");
    EXPECT_EQ(D.UserDir, "/home/u/.config/stravio/registry");

    setenv("STRAVIO_REGISTRY_DIR", "/tmp/own", 1);
    D = TRegistryDirs::FromEnvironment();
    EXPECT_EQ(D.MachineDir, "/tmp/own/machine");
    EXPECT_EQ(D.UserDir, "/tmp/own/user");
    unsetenv("STRAVIO_REGISTRY_DIR");
}

} // namespace
