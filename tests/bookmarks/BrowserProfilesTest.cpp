// Import from browser profiles made by the real browsers (see data/make-profiles.sh): finding them, reading
// them into the tree, and refusing locked or damaged ones with the tree unchanged.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bookmarks/uBrowserProfiles.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "tests/bookmarks/BookmarkTrees.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"
#include "tests/uninstall/ProgramRun.h"

namespace fs = std::filesystem;

namespace
{
// The import adds one folder named by the profile's label after what "Mine" already holds, with
// the browser's own top folders below it. Empty folders are kept. Titles are plain UTF-8, while
// the addresses stay in their encoded form.
const char *const FirefoxTree = "+ Mine\n"
                                "  - Kept url=https://kept.example/\n"
                                "  + Firefox: Testing\n"
                                "    + Bookmarks Menu\n"
                                "      + Tools & Docs\n"
                                "        - Docs <main> url=https://example.org/docs?a=1&b=2\n"
                                "        - 日本語 ページ url=https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9\n"
                                "        + Empty\n"
                                "      - Example url=https://example.com/\n"
                                "    + Bookmarks Toolbar\n"
                                "      - On the toolbar url=https://toolbar.example/\n"
                                "    + Other Bookmarks\n"
                                "      - Elsewhere url=https://other.example/\n";

// Two top folders here against three for Firefox; the bookmarks that were in its menu are on the
// bar.
const char *const ChromiumTree = "+ Mine\n"
                                 "  - Kept url=https://kept.example/\n"
                                 "  + Chromium: Your Chromium\n"
                                 "    + Bookmarks bar\n"
                                 "      + Tools & Docs\n"
                                 "        - Docs <main> url=https://example.org/docs?a=1&b=2\n"
                                 "        - 日本語 ページ url=https://xn--r8jz45g.jp/%E3%83%91%E3%82%B9\n"
                                 "        + Empty\n"
                                 "      - Example url=https://example.com/\n"
                                 "    + Other bookmarks\n"
                                 "      - Elsewhere url=https://other.example/\n";

// The tree as SetUp leaves it. Failed imports are compared with the whole text, so even an empty
// folder left behind would show.
const char *const Untouched = "+ Mine\n"
                              "  - Kept url=https://kept.example/\n";

// Every test unpacks the recorded profiles into its own temporary home, so it may cut, delete or
// lock the files freely. FindBrowserProfiles searches the places in FPlaces, and
// ImportBrowserProfile then adds a found profile to FTree below FMine, which already holds one
// link to show that existing content survives.
class BrowserImportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // STRAVIO_SOURCE_DIR must be set in the environment, because the string is built straight
        // from what getenv returns.
        std::string archive = std::string(std::getenv("STRAVIO_SOURCE_DIR")) + "/tests/bookmarks/data/profiles.tar.gz";
        TProgramResult unpacked = RunProgram("/bin/tar", {"-xzf", archive}, FHome.Path());
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on
        // half-unpacked profiles.
        ASSERT_EQ(unpacked.ExitCode, 0) << unpacked.Err;
        // The home directory and the configuration directory are separate places: ".mozilla" is
        // looked up in the first, "mozilla" and "chromium" in the second.
        FPlaces = {FHome.Path(), FHome / ".config"};
        FMine = AddFolder(FTree, nullptr, "Mine");
        AddLink(FTree, FMine, "Kept", "https://kept.example/");
    }

    TBrowserProfile Profile(TBrowserKind Kind)
    {
        for (const TBrowserProfile &profile : FindBrowserProfiles(FPlaces))
            if (profile.Kind == Kind)
                return profile;
        // ASSERT macros work only in functions returning void, so this records the failure and
        // hands back an empty profile.
        ADD_FAILURE() << "no such profile";
        return {};
    }

    std::string FirefoxPlaces()
    {
        return FHome / ".config/mozilla/firefox/testing.profile/places.sqlite";
    }

    TTempDir FHome;
    TProfilePlaces FPlaces;
    TLinkTree FTree;
    TLinkTreeNode *FMine = nullptr;
};

TEST_F(BrowserImportTest, FindsTheProfilesWithTheirNames)
{
    // A second Firefox list in the older place, naming a profile that is gone and one that is there.
    fs::create_directories(FHome / ".mozilla/firefox/old.profile");
    // Profile1 points to a directory that does not exist and must be left out. Profile0 has an
    // absolute path and CR LF line ends; a carriage return left on its values would spoil both the
    // label and the path.
    std::ofstream(FHome / ".mozilla/firefox/profiles.ini")
        << "[General]\nStartWithLastProfile=1\n\n[Profile1]\nName=Gone\nIsRelative=1\nPath=gone.profile\n\n"
           "[Profile0]\r\nName=Old\r\nIsRelative=0\r\nPath="
        << (FHome / ".mozilla/firefox/old.profile") << "\r\n";
    std::vector<std::string> labels;
    for (const TBrowserProfile &profile : FindBrowserProfiles(FPlaces))
        labels.push_back(profile.Label() + " " + fs::relative(profile.Dir, FHome.Path()).string());
    // The order is part of the result: the older Firefox place, then the newer one, then Chromium.
    // Paths are taken relative to the home, whose temporary name changes.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Firefox: Old .mozilla/firefox/old.profile",
                                        "Firefox: Testing .config/mozilla/firefox/testing.profile",
                                        "Chromium: Your Chromium .config/chromium/Default"}));
    // Places that do not exist give an empty list and no error.
    EXPECT_TRUE(FindBrowserProfiles({FHome / "nothing", FHome / "nothing"}).empty());
}

// In a profile list only "[name]" opens a section: a line such as "[]" or "[x=1" stays in the profile above.
TEST_F(BrowserImportTest, ProfileListHeadersNeedTheirClosingBracket)
{
    fs::create_directories(FHome / ".mozilla/firefox/kept.profile");
    // Had "[]" or "[x=1" opened a section, the Path line after them would be lost to "Kept". The
    // last section has a Path that exists but no Name, and adds no entry.
    std::ofstream(FHome / ".mozilla/firefox/profiles.ini")
        << "[Profile0]\nName=Kept\n[]\n[x=1\nPath=kept.profile\n[profile1]\nPath=kept.profile\n";
    std::vector<std::string> labels;
    for (const TBrowserProfile &profile : FindBrowserProfiles(FPlaces))
        if (profile.Browser == "Firefox")
            labels.push_back(profile.Label() + " " + fs::relative(profile.Dir, FHome.Path()).string());
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Firefox: Kept .mozilla/firefox/kept.profile",
                                        "Firefox: Testing .config/mozilla/firefox/testing.profile"}));
}

TEST_F(BrowserImportTest, FirefoxProfileComesInUnderTheFolder)
{
    ImportBrowserProfile(Profile(TBrowserKind::Firefox), FTree, FMine);
    EXPECT_EQ(BookmarkTreeText(FTree), FirefoxTree);
    // The browser's files are only read: nothing new appears beside them.
    EXPECT_FALSE(fs::exists(FirefoxPlaces() + "-shm"));
    // SQLite puts a "-shm" file beside a database opened in WAL mode and a "-journal" file beside
    // one being changed, so either would betray work on the original.
    EXPECT_FALSE(fs::exists(FirefoxPlaces() + "-journal"));
}

TEST_F(BrowserImportTest, ChromiumProfileComesInUnderTheFolder)
{
    ImportBrowserProfile(Profile(TBrowserKind::Chromium), FTree, FMine);
    EXPECT_EQ(BookmarkTreeText(FTree), ChromiumTree);
}

struct TDamageCase
{
    const char *Name;
    TBrowserKind Kind;
    // Relative to the home directory. The error must contain it too, so the message has to name
    // the browser's own file and not a copy.
    const char *File;
    // Must be below the file's real size, since resize_file pads a shorter file with zeros.
    std::size_t KeepBytes; // what is left of the file
    const char *Message;
};

// The 40000 bytes keep the SQLite header but lose later pages. An empty file is a valid empty
// database to SQLite, so that row needs the import itself to notice that the tables are absent.
// The Chromium rows leave JSON that breaks off.
const TDamageCase DamageCases[] = {
    {"firefox_truncated",
     TBrowserKind::Firefox,
     ".config/mozilla/firefox/testing.profile/places.sqlite",
     40000,
     "damaged"},
    {"firefox_empty", TBrowserKind::Firefox, ".config/mozilla/firefox/testing.profile/places.sqlite", 0, "damaged"},
    {"chromium_truncated", TBrowserKind::Chromium, ".config/chromium/Default/Bookmarks", 300, "damaged"},
    {"chromium_not_bookmarks", TBrowserKind::Chromium, ".config/chromium/Default/Bookmarks", 1, "damaged"},
};

// BrowserImportTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DamagedProfileTest : public BrowserImportTest, public testing::WithParamInterface<TDamageCase>
{
};

TEST_P(DamagedProfileTest, GivesTheErrorAndChangesNothing)
{
    const TDamageCase &damage = GetParam();
    // Found while the file is still whole, so that the error comes from the import and not from
    // the search.
    TBrowserProfile profile = Profile(damage.Kind);
    fs::resize_file(FHome / damage.File, damage.KeepBytes);
    try
    {
        ImportBrowserProfile(profile, FTree, FMine);
        // This does not leave the test, so the tree is still compared after an import that wrongly
        // succeeds.
        ADD_FAILURE() << "no error";
    }
    catch (const EBrowserImportError &error)
    {
        EXPECT_NE(std::string(error.what()).find(damage.Message), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(damage.File), std::string::npos) << error.what();
    }
    EXPECT_EQ(BookmarkTreeText(FTree), Untouched);
}

// The names become part of the test names, where gtest wants letters, digits and underscores,
// without duplicates.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedProfileTest, testing::ValuesIn(DamageCases), TRowName());

TEST_F(BrowserImportTest, AMissingProfileFileGivesTheError)
{
    TBrowserProfile profile = Profile(TBrowserKind::Chromium);
    // The profile was found first, as when a browser removes the file between the listing and the
    // import.
    fs::remove(fs::path(profile.Dir) / "Bookmarks");
    EXPECT_THROW(ImportBrowserProfile(profile, FTree, FMine), std::runtime_error);
    EXPECT_EQ(BookmarkTreeText(FTree), Untouched);
}

// Another process in the middle of writing the database (its changes half on disk, the rollback journal
// beside it): the copy cannot be read consistently, so the import refuses it.
TEST_F(BrowserImportTest, ADatabaseLockedByAWriterGivesTheErrorAndChangesNothing)
{
    TBrowserProfile profile = Profile(TBrowserKind::Firefox);
    // Two one-way signals: the child reports on "ready" that its transaction is open, and waits on
    // "release" until the parent has tried the import.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t writer = ::fork();
    if (writer == 0)
    {
        sqlite3 *db = nullptr;
        // DELETE mode gives a rollback journal in place of a WAL file. With a cache of two pages,
        // the 3000 rows of 500 bytes, about 1.5 MB, cannot stay in memory, so changed pages reach
        // the file before any commit. The transaction is never committed.
        bool ok =
            sqlite3_open(FirefoxPlaces().c_str(), &db) == SQLITE_OK
            && sqlite3_exec(db,
                            "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN EXCLUSIVE;"
                            "CREATE TABLE filler(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                            "WHERE i < 3000) INSERT INTO filler SELECT randomblob(500) FROM n;"
                            "UPDATE moz_bookmarks SET title = 'half written';",
                            nullptr,
                            nullptr,
                            nullptr)
                   == SQLITE_OK;
        // Test assertions in the child would not reach the parent, so the outcome travels as one
        // byte. The child then blocks with the transaction open, and leaves by _exit so that no
        // destructor runs there and deletes the temporary directory the parent still uses.
        char signal = ok ? '1' : '0';
        (void)!::write(ready[1], &signal, 1);
        (void)!::read(release[0], &signal, 1);
        ::_exit(0);
    }
    char state = 0;
    // Blocks until the child has written, so the import cannot start before the database is half
    // changed.
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, '1');
    // Without the journal on disk the import would not be meeting the case this test is about.
    ASSERT_TRUE(fs::exists(FirefoxPlaces() + "-journal"));
    try
    {
        ImportBrowserProfile(profile, FTree, FMine);
        ADD_FAILURE() << "no error";
    }
    catch (const EBrowserImportError &error)
    {
        // An unfinished write must be told apart from a damaged file, which has its own message.
        EXPECT_NE(std::string(error.what()).find("locked"), std::string::npos) << error.what();
    }
    EXPECT_EQ(BookmarkTreeText(FTree), Untouched);
    (void)!::write(release[1], "x", 1);
    // The child has files open in the temporary directory, so it must have ended before the
    // fixture removes it.
    int status = 0;
    ::waitpid(writer, &status, 0);
    for (int fd : {ready[0], ready[1], release[0], release[1]})
        ::close(fd);
}

TEST_F(BrowserImportTest, TheCommandLineListsAndImports)
{
    // The same two places as FPlaces, which also keeps the program away from the profiles of
    // whoever runs the tests.
    const std::vector<std::string> env{"HOME=" + FHome.Path(), "XDG_CONFIG_HOME=" + (FHome / ".config")};
    TProgramResult listed = RunProgram(BuiltProgram("stravio"), {"import-browser", "--list"}, FHome.Path(), env);
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;
    EXPECT_EQ(listed.Out,
              "Firefox: Testing\t" + (FHome / ".config/mozilla/firefox/testing.profile") + "\nChromium: Your Chromium\t"
                  + (FHome / ".config/chromium/Default") + "\n");

    // Two profiles: one must be named.
    TProgramResult unnamed =
        RunProgram(BuiltProgram("stravio"), {"import-browser", FHome / "out.htm"}, FHome.Path(), env);
    // With two profiles the program does not choose; it fails and points to the option that lists
    // them.
    EXPECT_EQ(unnamed.ExitCode, 1);
    EXPECT_NE(unnamed.Err.find("--list"), std::string::npos);

    TProgramResult imported =
        RunProgram(BuiltProgram("stravio"), {"import-browser", "Your Chromium", FHome / "out.htm"}, FHome.Path(), env);
    // The bare name is enough here; the damaged run further down uses the full label with the
    // browser in front.
    ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
    TLinkTree back;
    THTMLDCMSTreeViewPArser reader;
    LoadTree(reader, back, FHome / "out.htm", nullptr);
    TLinkTree expected;
    // Without a parent folder the profile goes in at the top, matching an output file that holds
    // nothing else.
    ImportBrowserProfile(Profile(TBrowserKind::Chromium), expected, nullptr);
    EXPECT_EQ(BookmarkTreeText(back), BookmarkTreeText(expected));

    fs::resize_file(FHome / ".config/chromium/Default/Bookmarks", 10);
    // An output file from before must outlive a failed import, so it may not be emptied until the
    // profile has been read.
    std::ofstream(FHome / "kept.htm") << "old";
    TProgramResult damaged = RunProgram(
        BuiltProgram("stravio"), {"import-browser", "Chromium: Your Chromium", FHome / "kept.htm"}, FHome.Path(), env);
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_NE(damaged.Err.find("damaged"), std::string::npos);
    EXPECT_EQ(ReadText(FHome / "kept.htm"), "old");
}
} // namespace
