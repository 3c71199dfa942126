// Tests of the directory scanner on real temporary directory trees: the extension rules, the walk's events
// and depth rules, hidden entries, unreadable directories and symbolic-link cycles.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dirscan/uZQDirScan.h"
#include "tests/dirscan/ScanFixture.h"
#include "tests/support/RowName.h"

namespace fs = std::filesystem;

namespace
{
// --- Extension rules ---------------------------------------------------------------------------------------

struct TAcceptCase
{
    const char *Name;
    // Handed to SetAcceptedFiles exactly as written, so a row can test lines with or without a
    // dot.
    std::vector<std::string> Lines;
    const char *FileName;
    bool Accepted;
};

// Matching ignores letter case and uses only the text from the last dot of the file's own name:
// "/d/a.htm.bak" is judged by ".bak", and the dot in "/d/x.y/README" is not looked at. A star
// anywhere in a line accepts every name, even README, which has no extension. An empty line is
// stored as "." and so matches "/d/name.", whose extension is the dot alone.
const TAcceptCase AcceptCases[] = {
    {"LowerCaseName", {".HTM", ".HTML"}, "/d/a.htm", true},
    {"MixedCaseName", {".HTM", ".HTML"}, "/d/b.Html", true},
    {"OtherExtension", {".HTM", ".HTML"}, "/d/c.txt", false},
    {"NoExtension", {".HTM", ".HTML"}, "/d/README", false},
    {"DotOnlyInDirectory", {".HTM", ".HTML"}, "/d/x.y/README", false},
    {"ExtensionIsFromLastDot", {".HTM"}, "/d/a.htm.bak", false},
    {"BareLinesGetADot", {"HTM", "HTML"}, "/d/a.HTML", true},
    {"StarAcceptsEverything", {".HTM", "*"}, "/d/c.txt", true},
    {"StarInsideALine", {"*.HTM"}, "/d/README", true},
    {"EmptyListAcceptsNothing", {}, "/d/a.htm", false},
    {"EmptyLineMatchesATrailingDot", {""}, "/d/name.", true},
};

class AcceptTest : public testing::TestWithParam<TAcceptCase>
{
};

TEST_P(AcceptTest, Extension)
{
    // Each row gets a new scanner, so no accepted list carries over from another row.
    TZQDirScan scan;
    scan.SetAcceptedFiles(GetParam().Lines);
    EXPECT_EQ(scan.IsAccepted(GetParam().FileName), GetParam().Accepted);
}

// googletest needs the names made by the last argument to be unique within the suite, so no two
// rows may end up with the same one.
INSTANTIATE_TEST_SUITE_P(Lines, AcceptTest, testing::ValuesIn(AcceptCases), TRowName());

TEST(AcceptedFilesTest, LinesWithoutADotGetOne)
{
    TZQDirScan scan;
    scan.SetAcceptedFiles({"HTM", "HTML", "XML", "", "*.HTM", ".txt"});
    // Order and letter case are kept. The empty line turns into a lone dot, while "*.HTM", which
    // has its dot further in, stays as it is.
    EXPECT_EQ(scan.AcceptedFiles(), (std::vector<std::string>{".HTM", ".HTML", ".XML", ".", "*.HTM", ".txt"}));
    // Setting a list replaces the earlier one: ".HTM" was accepted until here, and the same name
    // is refused afterwards.
    scan.SetAcceptedFiles({});
    EXPECT_TRUE(scan.AcceptedFiles().empty());
    EXPECT_FALSE(scan.IsAccepted("/d/a.htm"));
}

TEST(LevelsTest, WritingClampsToTwoThroughFifteen)
{
    TZQDirScan scan;
    EXPECT_EQ(scan.Levels(), 15);
    // Each pair is the value written and the value read back. 1 and -3 rise to 2, 40 drops to 15,
    // and the two bounds themselves pass unchanged.
    const std::pair<int, int> cases[] = {{1, 2}, {40, 15}, {7, 7}, {-3, 2}, {2, 2}, {15, 15}};
    for (auto [written, read] : cases)
    {
        scan.SetLevels(written);
        EXPECT_EQ(scan.Levels(), read) << "written " << written;
    }
}

// --- The walk ----------------------------------------------------------------------------------------------

class DirScanTest : public TScanFixture
{
protected:
    // Record comes last, and a test that wants its own handler assigns it after this. Such a
    // handler takes the place of the recording one, so it has to push its line to Log itself if
    // the test still looks for it.
    void SetUp() override
    {
        TScanFixture::SetUp();
        Scanner.SetRecursiveScan(true);
        Scanner.SetAcceptedFiles({".HTM", ".HTML"});
        Record(Scanner);
    }

    TZQDirScan Scanner;
};

TEST_F(DirScanTest, EmptySubdirectoryIsFoundAddedAndEnded)
{
    Make({"empty/"});
    Scanner.Scan(Root);
    // With a single subdirectory the order of events is fixed, so Log is compared unsorted. The
    // scanned directory has no found or added event, only its end, and the counts show that
    // directories themselves are not counted.
    EXPECT_EQ(Log,
              (std::vector<std::string>{
                  "dir found <root>/empty/",
                  "dir added <root>/empty/",
                  "dir end <root>/empty/ 0",
                  "dir end <root>/ 0",
              }));
}

TEST_F(DirScanTest, FilesAreReportedWithFullNamesAndCounted)
{
    Make({"a.htm", "c.txt", "sub/b.HTML", "sub/README"});
    Scanner.Scan(Root);
    // The system lists directory entries in no fixed order, so the events are sorted here and the
    // order that matters is checked separately below. c.txt and README cause no event at all.
    EXPECT_EQ(Sorted(Log),
              (std::vector<std::string>{
                  "dir added <root>/sub/",
                  "dir end <root>/ 2",
                  "dir end <root>/sub/ 1",
                  "dir found <root>/sub/",
                  "file added <root>/a.htm",
                  "file added <root>/sub/b.HTML",
                  "file found <root>/a.htm",
                  "file found <root>/sub/b.HTML",
              }));
    // A subdirectory's whole walk lies between its own found and end events.
    EXPECT_LT(IndexOf("dir found <root>/sub/"), IndexOf("file found <root>/sub/b.HTML"));
    EXPECT_LT(IndexOf("file added <root>/sub/b.HTML"), IndexOf("dir end <root>/sub/ 1"));
    // A directory's count covers its whole subtree: a.htm plus the one file in sub/ makes 2.
    EXPECT_EQ(Log.back(), "dir end <root>/ 2");
}

TEST_F(DirScanTest, RefusedFileIsNotAddedButCounts)
{
    Make({"a.htm", "b.htm"});
    Scanner.OnFileFound = [this](TZQDirScan *, const std::string &Name, bool &CanAdd)
    {
        Log.push_back("file found " + Short(Name));
        // Only b.htm is let through. The refused a.htm keeps its found event but gets no added
        // event.
        CanAdd = Name != Root + "a.htm";
    };
    Scanner.Scan(Root);
    EXPECT_EQ(IndexOf("file added <root>/a.htm"), -1);
    EXPECT_NE(IndexOf("file added <root>/b.htm"), -1);
    // The count is of files found, not of files added, so the refused one is included.
    EXPECT_EQ(Log.back(), "dir end <root>/ 2");
}

TEST_F(DirScanTest, RefusedDirectoryIsLeftOutWholeAndKeepsTheDepth)
{
    Make({"skip/a.htm", "keep/deep/b.htm"});
    // Three levels let the scanned directory and keep/ be listed, which puts keep/deep/ exactly on
    // the limit. If refusing skip/ shifted the depth, keep/deep/ would be either walked or not
    // reached.
    Scanner.SetLevels(3);
    Scanner.OnDirFound = [this](TZQDirScan *, const std::string &Dir, bool &CanAdd)
    {
        Log.push_back("dir found " + Short(Dir));
        CanAdd = Dir != Root + "skip/";
    };
    Scanner.Scan(Root);
    // The found event is the only trace a refused directory may leave: no added event, no end
    // event and nothing from inside it.
    for (const std::string &line : Log)
        EXPECT_TRUE(line == "dir found <root>/skip/" || line.find("skip") == std::string::npos) << line;
    // With Levels 3, keep/deep/ is added but not walked, whatever came before it.
    EXPECT_NE(IndexOf("dir end <root>/keep/deep/ 0"), -1);
    EXPECT_EQ(IndexOf("file found <root>/keep/deep/b.htm"), -1);
    // Unlike a refused file, a file inside a refused directory is not counted, and neither is
    // b.htm, which lies below the depth limit.
    EXPECT_EQ(Log.back(), "dir end <root>/ 0");
}

TEST_F(DirScanTest, HiddenEntriesAreWalkedAndAccepted)
{
    Make({".hidden.htm", ".secret/a.htm"});
    Scanner.Scan(Root);
    EXPECT_NE(IndexOf("file added <root>/.hidden.htm"), -1);
    EXPECT_NE(IndexOf("file added <root>/.secret/a.htm"), -1);
    // Names starting with a dot count like others in a walk, whereas HasContent passes over them.
    EXPECT_EQ(Log.back(), "dir end <root>/ 2");
}

TEST_F(DirScanTest, DepthLimitListsFilesOfLevelsMinusOneDirectories)
{
    // d1/d2/.../d16, a file in each, and one in the scanned directory.
    std::vector<std::string> paths{"f.htm"};
    std::string dir;
    // Sixteen nested directories go deeper than the largest Levels value of 15 can reach, so in
    // each case below it is the limit that ends the walk, not the tree.
    for (int i = 1; i <= 16; ++i)
    {
        dir += "d" + std::to_string(i) + "/";
        paths.push_back(dir + "f.htm");
    }
    Make(paths);

    struct TCase
    {
        int Levels;
        bool Recursive;
        int FilesListed; // directories whose files are listed, the scanned one included
        // Subdirectories with an added event, the scanned one left out. The last of them is added
        // but not listed, so with Levels 3 the files of the root and d1/ are listed while d1/ and
        // d1/d2/ are added.
        int DirsAdded;
    };

    // Levels n gives n - 1 of both counts. Without recursion the result is that of Levels 2, even
    // when Levels is 15.
    for (TCase c : {TCase{15, true, 14, 14}, TCase{3, true, 2, 2}, TCase{2, true, 1, 1}, TCase{15, false, 1, 1}})
    {
        Log.clear();
        Scanner.SetLevels(c.Levels);
        Scanner.SetRecursiveScan(c.Recursive);
        Scanner.Scan(Root);
        int files = 0, dirs = 0;
        for (const std::string &line : Log)
        {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test, and its result adds 0 or 1.
            files += line.rfind("file added", 0) == 0;
            dirs += line.rfind("dir added", 0) == 0;
        }
        EXPECT_EQ(files, c.FilesListed) << "Levels " << c.Levels;
        EXPECT_EQ(dirs, c.DirsAdded) << "Levels " << c.Levels;
        // The deepest directory added is ended with a count of 0: none of its files was looked at.
        std::string deepest = "<root>/";
        for (int i = 1; i <= c.DirsAdded; ++i)
            deepest += "d" + std::to_string(i) + "/";
        EXPECT_NE(IndexOf("dir end " + deepest + " 0"), -1) << "Levels " << c.Levels;
        EXPECT_EQ(Log.back(), "dir end <root>/ " + std::to_string(c.FilesListed));
    }
}

TEST_F(DirScanTest, UnsearchableDirectoryCountsAsEmpty)
{
    Make({"a.htm", "locked/c.htm"});
    // Root ignores permission bits, so a directory that vanishes between being found and being walked stands
    // in for one that cannot be read. It is reached through a link, since a link is read when the walk enters
    // it, never ahead of the walk.
    fs::create_directories(Outside + "gone");
    // The file makes the count of 0 meaningful: had the directory been read before it vanished,
    // b.htm would be reported.
    std::ofstream(Outside + "gone/b.htm").put('x');
    fs::create_directory_symlink(Outside + "gone", Root + "gone");
    fs::permissions(Root + "locked", fs::perms::none);
    std::vector<std::string> errors;
    Scanner.OnDirError = [&](TZQDirScan *, const std::string &Dir, int Error)
    {
        errors.push_back(Short(Dir) + " " + std::to_string(Error));
    };
    // The target is removed during the found event, after the link was seen as a directory and
    // before it is walked. The link itself stays and now points nowhere, which gives ENOENT. The
    // flag is left alone, so the walk goes on into it.
    Scanner.OnDirFound = [this](TZQDirScan *, const std::string &Dir, bool &)
    {
        Log.push_back("dir found " + Short(Dir));
        if (Dir == Root + "gone/")
            fs::remove_all(Outside + "gone");
    };
    Scanner.Scan(Root);
    // Gives the owner access again, without which a user other than root could not list or empty
    // the directory.
    fs::permissions(Root + "locked", fs::perms::owner_all);
    EXPECT_NE(IndexOf("dir end <root>/gone/ 0"), -1);
    // Root reads locked/ in spite of its permissions and would count c.htm, so the count of 0 is
    // expected only for other users.
    if (geteuid() != 0)
    {
        EXPECT_NE(IndexOf("dir end <root>/locked/ 0"), -1);
    }
    EXPECT_EQ(IndexOf("file found <root>/gone/b.htm"), -1);
    // The list is searched, not compared whole, because locked/ may add an error of its own,
    // depending on the user.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "<root>/gone/ " + std::to_string(ENOENT)), errors.end());

    Log.clear();
    Scanner.Scan(Root + "missing/");
    // A scanned directory that does not exist still gets its end event, so a caller can rely on
    // that event to see the scan finish.
    EXPECT_EQ(Log, std::vector<std::string>{"dir end <root>/missing/ 0"});
}

TEST_F(DirScanTest, SymbolicLinksAreFollowedButNeverBackIntoTheWalk)
{
    Make({"a.htm", "sub/b.htm"});
    // A relative target is resolved from the directory holding the link, so this one leads from
    // sub/ to the root. Together with the absolute link and "self" it covers three ways back into
    // a directory already being walked, and none of them may cause an event.
    fs::create_directory_symlink("..", Root + "sub/up");
    fs::create_directory_symlink(Root, Root + "sub/absolute");
    fs::create_directory_symlink(".", Root + "self");
    // The link may be made before its target, because creating a link does not check where it
    // leads. The target follows on the next line.
    fs::create_directory_symlink(Outside + "ext", Root + "ext");
    fs::create_directories(Outside + "ext");
    std::ofstream(Outside + "ext/c.htm").put('x');
    // Links to files are not checked for repeats: alias.htm is reported and counted beside a.htm,
    // though both are the same file.
    fs::create_symlink("a.htm", Root + "alias.htm");
    // The name would be accepted, but with no file behind it there is no event and nothing is
    // added to the root's count of 4.
    fs::create_symlink("nowhere", Root + "dangling.htm");
    Scanner.Scan(Root);
    EXPECT_EQ(Sorted(Log),
              (std::vector<std::string>{
                  "dir added <root>/ext/",
                  "dir added <root>/sub/",
                  "dir end <root>/ 4",
                  "dir end <root>/ext/ 1",
                  "dir end <root>/sub/ 1",
                  "dir found <root>/ext/",
                  "dir found <root>/sub/",
                  "file added <root>/a.htm",
                  "file added <root>/alias.htm",
                  "file added <root>/ext/c.htm",
                  "file added <root>/sub/b.htm",
                  "file found <root>/a.htm",
                  "file found <root>/alias.htm",
                  "file found <root>/ext/c.htm",
                  "file found <root>/sub/b.htm",
              }));
}

TEST_F(DirScanTest, LinksThatFanOutToOneDirectoryWalkItOnce)
{
    // Twelve levels, each holding one file and two links to the next level: followed every time, they
    // would give 2^12 - 1 directories and 8,190 files.
    constexpr int Levels = 12;
    for (int l = 0; l < Levels; ++l)
        Make({"level" + std::to_string(l) + "/file.htm"});
    // The level directories lie side by side, and each link goes to the next one, as in level0/a
    // to ../level1. The last level gets no links.
    for (int l = 0; l + 1 < Levels; ++l)
        for (const char *link : {"a", "b"})
            fs::create_directory_symlink("../level" + std::to_string(l + 1),
                                         Root + "level" + std::to_string(l) + "/" + link);
    // This scanner keeps the default Levels of 15, which lists up to 14 nested directories and so
    // leaves room for the chain of 12.
    TZQDirScan fan;
    fan.SetRecursiveScan(true);
    fan.SetAcceptedFiles({"htm"});
    int files = 0, dirs = 0;
    fan.OnFileAdded = [&](TZQDirScan *, const std::string &)
    {
        ++files;
    };
    fan.OnDirAdded = [&](TZQDirScan *, const std::string &)
    {
        ++dirs;
    };
    fan.Scan(Root + "level0/");
    EXPECT_EQ(files, Levels);
    // One less than the files, because level0/ is the scanned directory and gets no added event.
    EXPECT_EQ(dirs, Levels - 1);
    // A second scan walks them all again.
    files = 0;
    fan.Scan(Root + "level0/");
    EXPECT_EQ(files, Levels);
}

TEST_F(DirScanTest, EveryDirectoryOfAWideTreeIsWalkedInPlaceWithItsOwnFiles)
{
    // Four levels of five directories, each holding two pages named after the directory's path: a listing
    // read ahead and handed to the wrong directory shows as a page under a path it does not name.
    std::vector<std::string> paths;
    // The empty string stands for the root. The four rounds make 5, 25, 125 and 625 directories,
    // 780 in all, with 1,560 pages.
    std::vector<std::string> level{""};
    for (int depth = 0; depth < 4; ++depth)
    {
        std::vector<std::string> next;
        for (const std::string &dir : level)
            for (char c = 'a'; c < 'f'; ++c)
                next.push_back(dir + c + "/");
        level = next;
        for (const std::string &dir : level)
            for (const char *page : {"-1.htm", "-2.htm"})
            {
                std::string name = dir;
                // Directory "a/b/" gives "a_b_", so its first page is "a/b/a_b_-1.htm" and names
                // the place it belongs to.
                std::replace(name.begin(), name.end(), '/', '_');
                paths.push_back(dir + name + page);
            }
    }
    Make(paths);
    Scanner.Scan(Root);

    // The open directories, innermost last, with the pages found in each so far.
    std::vector<std::pair<std::string, int>> open{{"", 0}};
    std::size_t pages = 0;
    // Log is replayed against a stack: a found directory is pushed, an end event pops it, and a
    // page must belong to the one on top. This holds for whatever order the system lists the
    // entries in.
    for (const std::string &line : Log)
    {
        const std::string prefix = "<root>/";
        if (line.rfind("dir found ", 0) == 0)
            open.emplace_back(line.substr(10 + prefix.size()), 0);
        else if (line.rfind("file found ", 0) == 0)
        {
            std::string path = line.substr(11 + prefix.size());
            std::size_t slash = path.rfind('/') + 1;
            std::string dir = path.substr(0, slash), name = dir;
            std::replace(name.begin(), name.end(), '/', '_');
            EXPECT_EQ(dir, open.back().first) << line;
            EXPECT_EQ(path.substr(slash, name.size()), name) << line;
            ++pages;
            // A page counts for its directory and for all those around it, just as the end events
            // count whole subtrees.
            for (auto &[_, found] : open)
                ++found;
        }
        else if (line.rfind("dir end ", 0) == 0)
        {
            EXPECT_EQ(line, "dir end " + prefix + open.back().first + " " + std::to_string(open.back().second));
            open.pop_back();
        }
    }
    EXPECT_TRUE(open.empty());
    // Catches pages that were never reported, which the checks on each single line cannot notice.
    EXPECT_EQ(pages, paths.size());
}

TEST_F(DirScanTest, HasContentLooksForDirectoriesAndAcceptedNamesNotHiddenOnes)
{
    Make({"only-hidden/.a.htm",
          "only-hidden/.dir/",
          "only-text/c.txt",
          "page/x.HTML",
          "nested/inner/",
          "empty/",
          "holder/"});
    fs::create_directory_symlink("../page", Root + "holder/to-page");
    // A subdirectory is content even when it is empty itself, as nested/inner/ is, and so is a
    // link to a directory. A hidden page or hidden directory is not, and a missing directory gives
    // false.
    const std::pair<const char *, bool> cases[] = {
        {"only-hidden/", false},
        {"only-text/", false},
        {"page/", true},
        {"nested/", true},
        {"empty/", false},
        {"missing/", false},
        {"holder/", true},
    };
    for (auto [dir, expected] : cases)
        EXPECT_EQ(Scanner.HasContent(Root + dir), expected) << dir;
}

TEST_F(DirScanTest, FileInformationOfAnEntry)
{
    Make({"sub/"});
    // The stream is a temporary, so it is closed at the end of this statement and all 5 bytes are
    // in the file before its size is read.
    std::ofstream(Root + "page.htm") << "12345";
    struct stat st;
    ASSERT_EQ(::stat((Root + "page.htm").c_str(), &st), 0);

    TSearchRecClass file = Scanner.MakeFileInfo(TSearchRec{"page.htm", 0}, Root);
    EXPECT_EQ(file.Name, "page.htm");
    EXPECT_EQ(file.FullName, Root + "page.htm");
    EXPECT_EQ(file.Size(), 5u);
    EXPECT_EQ(file.Time(), static_cast<std::int64_t>(st.st_mtime));

    // For a directory the second argument is already its own path and becomes FullName unchanged.
    // For a file it is the containing directory, and the name is appended.
    TSearchRecClass dir = Scanner.MakeFileInfo(TSearchRec{"sub", faDirectory}, Root + "sub/");
    EXPECT_EQ(dir.Name, "sub");
    EXPECT_EQ(dir.FullName, Root + "sub/");
    EXPECT_EQ(dir.Attributes, static_cast<std::uint32_t>(faDirectory));

    // A file that cannot be found gives a size and time of 0 instead of an error.
    TSearchRecClass missing = Scanner.MakeFileInfo(TSearchRec{"none.htm", 0}, Root);
    EXPECT_EQ(missing.Size(), 0u);
    EXPECT_EQ(missing.Time(), 0);
}
} // namespace
