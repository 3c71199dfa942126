// The registry store: keys and values, case rules, the per-user redirection, damaged files, two writers at once.
#include <csignal>
#include <cstdio>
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

// Reads in binary mode so that comparisons see the exact bytes. A file that cannot be opened gives
// an empty string, the same as an empty file, so equal results alone do not prove that the file
// exists.
std::string FileBytes(const std::string &Name)
{
    std::ifstream in(Name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// GoogleTest builds a new fixture object for each test, so each one works in its own Temp
// directory and no stored key carries over to the next.
class RegistryTest : public ::testing::Test
{
protected:
    // Setting MachineWritable by hand takes the place of the probe, so the machine store counts as
    // writable and is not redirected. Tests that need the other case change their own copy.
    TRegistryDirs Dirs() const
    {
        auto d = TRegistryDirs::Below(Temp.Path());
        d.MachineWritable = true;
        return d;
    }

    // Has to match the layout that TRegistryDirs::Below sets up, because tests read, damage and
    // lock this file behind the registry's back.
    std::string MachineFile() const
    {
        return Temp.Path() + "/machine/HKEY_LOCAL_MACHINE.db";
    }

    TTempDir Temp;
};

TEST_F(RegistryTest, ValuesRoundTripWithTheirTypes)
{
    {
        // This object ends with its scope, so the checks further down go through a second one and
        // see what was stored, not what the writer still held.
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        reg.WriteString("DeployDir", "/srv/site \xc3\xa9");
        // The smallest 32-bit int. It is spelled as a subtraction because 2147483648 does not fit
        // an int, so negating that literal would give a wider type.
        reg.WriteInteger("Width", -2147483647 - 1);
        reg.WriteString("Empty", "");
    }
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    EXPECT_EQ(reg.ReadString("DeployDir"), "/srv/site \xc3\xa9");
    EXPECT_EQ(reg.ReadInteger("Width"), -2147483647 - 1);
    // A stored empty string is a value like others: it reads back as "", while reading a missing
    // name raises.
    EXPECT_EQ(reg.ReadString("Empty"), "");
    EXPECT_EQ(reg.GetDataType("DeployDir"), TRegDataType::rdString);
    EXPECT_EQ(reg.GetDataType("Width"), TRegDataType::rdInteger);
    EXPECT_EQ(reg.GetDataType("Missing"), TRegDataType::rdUnknown);
    EXPECT_FALSE(reg.ValueExists("Missing"));
    // Reads do not convert between types. A wrong type raises the same exception class as a
    // missing value.
    EXPECT_THROW(reg.ReadInteger("DeployDir"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Width"), ERegistryException);
    EXPECT_THROW(reg.ReadString("Missing"), ERegistryException);

    // A write replaces the value whatever type it had.
    reg.WriteInteger("DeployDir", 7);
    EXPECT_EQ(reg.ReadInteger("DeployDir"), 7);
}

TEST_F(RegistryTest, NamesCompareWithoutAsciiCaseAndKeepTheirSpelling)
{
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby", true));
    reg.WriteString("LFFIleName", "left.html");
    EXPECT_EQ(reg.ReadString("LFFileName"), "left.html");
    // Writing under another spelling replaces the value but keeps the name as first written, so
    // the list below still holds the single entry LFFIleName.
    reg.WriteString("lffilename", "other.html");
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"LFFIleName"});
    EXPECT_EQ(reg.ReadString("LFFILENAME"), "other.html");

    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\quenby"));
    ASSERT_TRUE(reg.OpenKey("\\software", false));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Quenby"});
    // Only ASCII letters fold: these are two names.
    ASSERT_TRUE(reg.OpenKey("\\\xc3\x89t\xc3\xa9", true));
    // The bytes C3 89 are a capital E with acute and C3 A9 the small one, so the two paths differ
    // only in the case of a non-ASCII letter.
    EXPECT_FALSE(reg.KeyExists("\\\xc3\xa9t\xc3\xa9"));
}

TEST_F(RegistryTest, OpenKeyResolvesPathsAndCreatesOnlyWhenAsked)
{
    TRegistry reg(TRegRootKey::HKEY_CURRENT_USER, Dirs());
    EXPECT_FALSE(reg.OpenKey("\\A\\B", false));
    // A failed open leaves the current key where it was, here at the root, and creates none of the
    // path's parts.
    EXPECT_EQ(reg.CurrentPath(), "\\");
    EXPECT_FALSE(reg.KeyExists("\\A"));

    // Empty parts from doubled or trailing separators are dropped, and missing parents are created
    // along with the last key.
    ASSERT_TRUE(reg.OpenKey("\\A\\\\B\\", true));
    EXPECT_EQ(reg.CurrentPath(), "\\A\\B");
    EXPECT_TRUE(reg.KeyExists("\\A"));
    // Without a leading separator a path starts at the current key.
    ASSERT_TRUE(reg.OpenKey("C", true));
    EXPECT_EQ(reg.CurrentPath(), "\\A\\B\\C");
    EXPECT_TRUE(reg.KeyExists("\\A\\B\\C"));
    reg.CloseKey();
    EXPECT_EQ(reg.CurrentPath(), "\\");
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"A"});
    EXPECT_TRUE(fs::exists(Temp.Path() + "/user/HKEY_CURRENT_USER.db"));
    // The per-user root must not touch the machine side, not even to create its directory.
    EXPECT_FALSE(fs::exists(Temp.Path() + "/machine"));
}

TEST_F(RegistryTest, DeleteRemovesAWholeSubtreeAndSingleValues)
{
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    ASSERT_TRUE(reg.OpenKey("\\Uninstall\\App\\Deep\\Deeper", true));
    reg.WriteString("x", "1");
    ASSERT_TRUE(reg.OpenKey("\\Uninstall\\Other", true));
    reg.WriteString("UninstallString", "rm");
    reg.WriteString("DisplayName", "Other");

    // Deletion folds case like lookup does. The second call returns false because the first
    // already removed the value.
    EXPECT_TRUE(reg.DeleteValue("displayname"));
    EXPECT_FALSE(reg.DeleteValue("DisplayName"));
    EXPECT_EQ(reg.GetValueNames(), std::vector<std::string>{"UninstallString"});

    reg.CloseKey();
    // Deleting App takes Deep and Deeper with it, although only the top of the subtree is named.
    // Its sibling Other has to survive.
    EXPECT_TRUE(reg.DeleteKey("\\uninstall\\APP"));
    EXPECT_FALSE(reg.DeleteKey("\\Uninstall\\App"));
    EXPECT_FALSE(reg.KeyExists("\\Uninstall\\App\\Deep"));
    ASSERT_TRUE(reg.OpenKey("\\Uninstall", false));
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Other"});
    // A key created again after its deletion holds none of the old values.
    ASSERT_TRUE(reg.OpenKey("\\Uninstall\\App\\Deep\\Deeper", true));
    EXPECT_FALSE(reg.ValueExists("x"));
}

TEST_F(RegistryTest, ReadingAMissingStoreCreatesNothing)
{
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    EXPECT_FALSE(reg.ValueExists("x"));
    EXPECT_TRUE(reg.GetKeyNames().empty());
    // The directory must stay empty: queries on a store that does not exist answer "no" without
    // creating a database file or its folder.
    EXPECT_TRUE(fs::is_empty(Temp.Path()));
}

TEST_F(RegistryTest, UnwritableMachineStoreRedirectsWritesAndReadsTheUserCopyFirst)
{
    {
        TRegistry admin(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(admin.OpenKey("\\Software\\Quenby\\Stravio", true));
        admin.WriteString("Filename", "/machine.html");
        admin.WriteString("SaveFilename", "/machine-save.html");
    }
    // Taken after the admin connection has closed, so that a later difference could only come from
    // the redirected user's calls.
    const std::string before = FileBytes(MachineFile());

    auto userDirs = Dirs();
    // The directories stay the same and only the flag changes, so both objects share one machine
    // store while this one writes to machine-redirected.
    userDirs.MachineWritable = false;
    TRegistry user(TRegRootKey::HKEY_LOCAL_MACHINE, userDirs);
    EXPECT_TRUE(user.Redirected());
    ASSERT_TRUE(user.OpenKey("\\Software\\Quenby\\Stravio", false));
    // The user has no copy yet, so the value comes from the machine store. After the write below,
    // the user's copy hides it, while SaveFilename still shows through.
    EXPECT_EQ(user.ReadString("Filename"), "/machine.html");
    user.WriteString("Filename", "/mine.html");
    user.WriteInteger("Width", 250);
    EXPECT_EQ(user.ReadString("Filename"), "/mine.html");
    EXPECT_EQ(user.ReadString("SaveFilename"), "/machine-save.html");
    // The names of both stores are merged: Filename is in both but listed once, and Width exists
    // only in the user's copy.
    EXPECT_EQ(user.GetValueNames(), (std::vector<std::string>{"Filename", "SaveFilename", "Width"}));
    EXPECT_EQ(FileBytes(MachineFile()), before);
    EXPECT_TRUE(fs::exists(Temp.Path() + "/machine-redirected/HKEY_LOCAL_MACHINE.db"));

    // A key that only the machine store holds cannot be deleted from here.
    EXPECT_FALSE(user.DeleteKey("\\Software\\Quenby\\Stravio\\Missing"));
    // A connection that is not redirected sees the machine store alone, without the user's
    // Filename or Width.
    TRegistry admin(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_FALSE(admin.Redirected());
    ASSERT_TRUE(admin.OpenKey("\\Software\\Quenby\\Stravio", false));
    EXPECT_EQ(admin.ReadString("Filename"), "/machine.html");
    EXPECT_FALSE(admin.ValueExists("Width"));
}

TEST_F(RegistryTest, WritabilityIsProbedWhenNotGiven)
{
    fs::create_directories(Temp.Path() + "/machine");
    // Below leaves writability undecided here, so the TRegistry constructed next has to find it
    // out from the directory itself.
    auto probed = TRegistryDirs::Below(Temp.Path());
    EXPECT_FALSE(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, probed).Redirected());
    // Below a regular file no directory can ever be made, whoever we are.
    std::ofstream(Temp.Path() + "/file") << "x";
    probed.MachineDir = Temp.Path() + "/file/machine";
    EXPECT_TRUE(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, probed).Redirected());
    // The per-user root is never redirected.
    EXPECT_FALSE(TRegistry(TRegRootKey::HKEY_CURRENT_USER, probed).Redirected());
}

// One row of the damage tests. Make gets the path of the store file and must leave a damaged file
// there; the tests create the parent directory first.
struct TDamage
{
    const char *Name;
    void (*Make)(const std::string &File);
};

// An SQLite file begins with a fixed header string. This text lacks it, so SQLite rejects the file
// as not being a database.
void WriteGarbage(const std::string &File)
{
    std::ofstream(File, std::ios::binary) << "not a database at all, just some text\n";
}

// Builds a real store first and then overwrites part of it, so the header still looks like SQLite
// and the damage shows only when later pages are read.
void CorruptPages(const std::string &File)
{
    {
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE,
                      [&]
                      {
                          // File is the base directory plus /machine/HKEY_LOCAL_MACHINE.db, so
                          // going up twice gives the base that Below expects.
                          auto d = TRegistryDirs::Below(fs::path(File).parent_path().parent_path().string());
                          d.MachineWritable = true;
                          return d;
                      }());
        // 300 values of 200 characters make at least 60,000 bytes, well past the end of the region
        // overwritten below, which stops before offset 16,392.
        for (int i = 0; i < 300; ++i)
        {
            reg.OpenKey("\\K" + std::to_string(i), true);
            reg.WriteString("v", std::string(200, 'x'));
        }
    }
    // Scribble over the pages after the header: the b-tree pages no longer parse.
    std::fstream f(File, std::ios::in | std::ios::out | std::ios::binary);
    // Opening with both in and out keeps the existing contents. The junk covers offsets 4104 to
    // 16391, so the first 4096 bytes with the file header stay intact.
    f.seekp(4096 + 8);
    const std::string junk(3 * 4096, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

// SQLite finds nothing wrong with such a file, so the registry itself has to notice that the
// tables are not its own.
void ForeignDatabase(const std::string &File)
{
    // A sound SQLite file that some other program made.
    sqlite3 *db = nullptr;
    sqlite3_open(File.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class DamagedRegistryTest : public RegistryTest, public ::testing::WithParamInterface<TDamage>
{
};

TEST_P(DamagedRegistryTest, IsNeverOverwrittenAndEveryAccessRaises)
{
    // Neither an ofstream nor sqlite3_open creates missing directories, so the folder must exist
    // before Make runs.
    fs::create_directories(Temp.Path() + "/machine");
    GetParam().Make(MachineFile());
    const std::string before = FileBytes(MachineFile());

    // Construction is outside the EXPECT_THROW checks: it must succeed even on a damaged file, and
    // the error comes with the first access.
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    EXPECT_THROW(reg.KeyExists("\\K1"), ERegistryException);
    // Asking for creation must raise as well. Treating an unreadable store as a missing one would
    // replace the user's data.
    EXPECT_THROW(reg.OpenKey("\\K1", true), ERegistryException);
    EXPECT_THROW(reg.WriteString("v", "new"), ERegistryException);
    EXPECT_THROW(reg.DeleteKey("\\K1"), ERegistryException);
    EXPECT_EQ(FileBytes(MachineFile()), before);
    EXPECT_TRUE(fs::exists(MachineFile()));
}

// Applies to each TEST_P of this suite, including the one defined below, so two tests with three
// rows give six runs.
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
    const std::string before = FileBytes(MachineFile());

    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    const auto messages = reg.SetAsideDamaged();
    ASSERT_EQ(messages.size(), 1u);
    // Only the start of the message is compared, because the time stamp after ".damaged-" changes
    // from run to run.
    EXPECT_NE(messages[0].find("Registry file " + MachineFile() + " is damaged. It was kept as " + MachineFile()
                               + ".damaged-"),
              std::string::npos)
        << messages[0];
    std::vector<std::string> aside;
    for (const auto &entry : fs::directory_iterator(Temp.Path() + "/machine"))
    {
        const std::string name = entry.path().filename().string();
        // A journal kept beside the store would also carry ".damaged-" in its name, so it is left
        // out to count store files only.
        if (name.find(".damaged-") != std::string::npos && !name.ends_with("-journal"))
        {
            aside.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(FileBytes(aside[0]), before);
    // The connection goes on with a fresh, empty store.
    EXPECT_FALSE(reg.KeyExists("\\K1"));
    ASSERT_TRUE(reg.OpenKey("\\K1", true));
    reg.WriteString("v", "new");
    // A second object finds nothing to report, which shows that the replacement is a sound store.
    EXPECT_EQ(TRegistry(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs()).SetAsideDamaged(), std::vector<std::string>{});
}

TEST_F(RegistryTest, AWriterKilledMidTransactionIsRolledBackNotCalledDamaged)
{
    {
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", true));
        for (int i = 0; i < 200; ++i)
        {
            reg.WriteString("v" + std::to_string(i), "value " + std::to_string(i));
        }
    }
    // The size of the last committed state. It serves twice: to prove that the killed writer
    // changed the file, and that the rollback undid it.
    const auto sizeBefore = fs::file_size(MachineFile());
    ASSERT_TRUE(KillWriterMidTransaction(MachineFile()));
    // The crash left the file changed and its journal hot.
    ASSERT_GT(fs::file_size(MachineFile() + "-journal"), 0u);
    // Without this the test could pass with nothing to roll back, as when the writer died before
    // any page reached the file.
    ASSERT_NE(fs::file_size(MachineFile()), sizeBefore);

    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
    // SQLite replays a hot journal when the file is next read, so the check for damage must let
    // that happen and then report nothing.
    EXPECT_EQ(reg.SetAsideDamaged(), std::vector<std::string>{});
    ASSERT_TRUE(reg.OpenKey("\\Software\\Quenby\\Stravio\\JSSettings", false));
    EXPECT_EQ(reg.GetValueNames().size(), 200u);
    EXPECT_EQ(reg.ReadString("v0"), "value 0");
    EXPECT_EQ(reg.ReadString("v199"), "value 199");
    reg.CloseKey();
    EXPECT_EQ(reg.GetKeyNames(), std::vector<std::string>{"Software"});
    EXPECT_EQ(fs::file_size(MachineFile()), sizeBefore);
}

TEST_F(RegistryTest, AStoreLockedLongerThanTheWaitIsBusyAndReadsAgainLater)
{
    {
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, Dirs());
        ASSERT_TRUE(reg.OpenKey("\\K", true));
        reg.WriteString("v", "kept");
    }
    // Another process holds the exclusive lock until it is told to let go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The store was closed with the scope above, because an SQLite connection must not be carried
    // across a fork.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(MachineFile().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
        // Reports whether the lock was really taken, so the parent stops at its assertion instead
        // of testing an unlocked store.
        const char byte = rc == SQLITE_OK ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        char go;
        (void)!read(release[0], &go, 1);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // _exit skips the destructors and exit handlers inherited from the parent, so the child
        // neither tears down the shared fixture nor reports test results.
        _exit(0);
    }
    // With the parent's copy of the write end closed, the read below returns 0 if the child dies
    // early, instead of blocking forever.
    close(ready[1]);
    close(release[0]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    auto d = Dirs();
    // Keeps the test short: the child holds the lock until told otherwise, so each access waits
    // out the whole timeout.
    d.BusyTimeoutMs = 200;
    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, d);
    try
    {
        reg.KeyExists("\\K");
        ADD_FAILURE() << "a locked store read";
    }
    catch (const ERegistryBusy &error)
    {
        EXPECT_EQ(std::string(error.what()), "Registry file " + MachineFile() + " is in use by another program");
    }
    // A locked store comes back as a message, not as an exception, and must not be mistaken for a
    // damaged one and moved away.
    EXPECT_EQ(reg.SetAsideDamaged(),
              std::vector<std::string>{"Registry file " + MachineFile() + " is in use by another program"});
    EXPECT_THROW(reg.WriteString("v", "new"), ERegistryBusy);

    (void)!write(release[1], "x", 1);
    close(release[1]);
    int status = 0;
    // Waiting for the child to exit ensures that its lock is gone. The same reg object must then
    // work again without being rebuilt.
    waitpid(child, &status, 0);
    ASSERT_TRUE(reg.OpenKey("\\K", false));
    EXPECT_EQ(reg.ReadString("v"), "kept");
    EXPECT_EQ(fs::directory_iterator(Temp.Path() + "/machine")->path().filename().string().find(".damaged"),
              std::string::npos);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoValue)
{
    // Every write is a transaction of its own with a sync, and the file lock is not fair: a writer that
    // waits may wait out the other's whole run, which has to stay far below the busy timeout even on a
    // loaded machine. A thousand each still interleave many times.
    constexpr int PerProcess = 1000;
    const auto d = Dirs();
    pid_t children[2];
    // No registry is open before the forks, so each child makes its own connection, and both may
    // race to create the store and the Shared key.
    for (int p = 0; p < 2; ++p)
    {
        children[p] = fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0)
        {
            int status = 0;
            try
            {
                TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, d);
                reg.OpenKey("\\Shared", true);
                for (int i = 0; i < PerProcess; ++i)
                {
                    // The names run from p0_0 to p1_999 with no overlap, so a lost write shows up
                    // as a missing name among the 2,000.
                    reg.WriteInteger("p" + std::to_string(p) + "_" + std::to_string(i), i);
                }
            }
            catch (const std::exception &error)
            {
                // A GoogleTest failure recorded in the child would not reach the parent, so the
                // text goes to stderr and the exit status carries the result.
                std::fprintf(stderr, "writer %d: %s\n", p, error.what());
                status = 1;
            }
            _exit(status);
        }
    }
    for (pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, d);
    ASSERT_TRUE(reg.OpenKey("\\Shared", false));
    EXPECT_EQ(reg.GetValueNames().size(), 2u * PerProcess);
    int wrong = 0;
    for (int p = 0; p < 2; ++p)
    {
        for (int i = 0; i < PerProcess; ++i)
        {
            // Adds 1 for each mismatch, which gives one failure with a total instead of up to
            // 2,000 separate ones.
            wrong += reg.ReadInteger("p" + std::to_string(p) + "_" + std::to_string(i)) != i;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(RegistryRootKeyTest, NamesParseInLongAndShortForm)
{
    EXPECT_EQ(ParseRootKey("HKEY_LOCAL_MACHINE"), TRegRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ParseRootKey("hklm"), TRegRootKey::HKEY_LOCAL_MACHINE);
    EXPECT_EQ(ParseRootKey("HKCU"), TRegRootKey::HKEY_CURRENT_USER);
    EXPECT_EQ(ParseRootKey("hkey_dyn_data"), TRegRootKey::HKEY_DYN_DATA);
    EXPECT_EQ(ParseRootKey("HKEY_NOWHERE"), std::nullopt);
    // Covers the enum values from 0 through HKEY_DYN_DATA. A root key added after that one would
    // need a new end for this loop.
    for (int i = 0; i <= static_cast<int>(TRegRootKey::HKEY_DYN_DATA); ++i)
    {
        const auto root = static_cast<TRegRootKey>(i);
        EXPECT_EQ(ParseRootKey(RootKeyName(root)), root);
    }
}

TEST(RegistryDirsTest, EnvironmentSelectsTheDirectories)
{
    setenv("XDG_DATA_HOME", "/data", 1);
    // A relative path here is skipped, so UserDir falls back to .config below HOME.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/u", 1);
    unsetenv("STRAVIO_REGISTRY_DIR");
    auto d = TRegistryDirs::FromEnvironment();
    EXPECT_EQ(d.MachineDir, STRAVIO_MACHINE_REGISTRY_DIR);
    EXPECT_EQ(d.MachineOverlayDir, "/data/stravio/registry");
    EXPECT_EQ(d.UserDir, "/home/u/.config/stravio/registry");

    // This variable takes precedence over the XDG ones still set above, and puts both stores below
    // one directory.
    setenv("STRAVIO_REGISTRY_DIR", "/tmp/own", 1);
    d = TRegistryDirs::FromEnvironment();
    EXPECT_EQ(d.MachineDir, "/tmp/own/machine");
    EXPECT_EQ(d.UserDir, "/tmp/own/user");
    // The environment belongs to the whole process, so a later test calling FromEnvironment would
    // otherwise still get /tmp/own.
    unsetenv("STRAVIO_REGISTRY_DIR");
}

} // namespace
