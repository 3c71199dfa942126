// The bytes that `stravio convert`, `publish` and `scan` write, compared whole with the files kept under
// tests/cli/expected: any change to the reader, the writer or the scanner that alters a single byte shows here.
// After a change of format that is meant, run the test with STRAVIO_UPDATE_EXPECTED=1 to write the new files,
// and read their diff before committing them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

extern char **environ;

namespace fs = std::filesystem;

namespace
{
const fs::path Source = STRAVIO_TEST_SOURCE_DIR;
const fs::path Expected = Source / "tests/cli/expected";

std::string Slurp(const fs::path &File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs stravio with its standard output in Out and its standard error in Err; returns the exit code.
int Stravio(std::vector<std::string> Args, const fs::path &Out, const fs::path &Err)
{
    std::string program = std::string(STRAVIO_TEST_BIN_DIR) + "/stravio";
    Args.insert(Args.begin(), program);
    std::vector<char *> argv;
    for (std::string &word : Args)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The run's own directory, which some outputs hold, stands as "@DIR@" in the kept files.
std::string Anonymised(std::string Text, const std::string &Dir)
{
    for (std::size_t at = Text.find(Dir); at != std::string::npos; at = Text.find(Dir, at))
        Text.replace(at, Dir.size(), "@DIR@");
    return Text;
}

// Compares File with the kept file Name of Case, or writes the kept file when asked to.
void ExpectKept(const std::string &Case, const std::string &Name, const fs::path &File, const std::string &Dir)
{
    ASSERT_TRUE(fs::is_regular_file(File)) << File;
    const std::string actual = Anonymised(Slurp(File), Dir);
    const fs::path kept = Expected / Case / Name;
    if (std::getenv("STRAVIO_UPDATE_EXPECTED"))
    {
        fs::create_directories(kept.parent_path());
        std::ofstream(kept, std::ios::binary) << actual;
        return;
    }
    ASSERT_TRUE(fs::is_regular_file(kept)) << kept << " is missing: run with STRAVIO_UPDATE_EXPECTED=1";
    // Compared as text so that a difference shows where it lies.
    EXPECT_EQ(actual, Slurp(kept)) << Case << "/" << Name;
}

struct TInput
{
    const char *Name;
    const char *File; // under the source tree
};

const TInput Inputs[] = {
    {"mixed", "tests/cli/data/mixed.html"},              // Windows-1252, deep, every kind of text the writer escapes
    {"bookmarks", "tests/htmlread/data/bookmarks.html"}, // a browser's UTF-8 bookmark export
};

class OutputGuardTest : public testing::TestWithParam<TInput>
{
protected:
    TTempDir FTemp{"stravio-guard"};
    const fs::path FDir = FTemp.Path();
};

TEST_P(OutputGuardTest, ConvertWritesTheKeptBytes)
{
    const std::string input = (Source / GetParam().File).string();
    ASSERT_EQ(Stravio({"convert", input, FDir / "out.html"}, FDir / "stdout", FDir / "stderr"), 0)
        << Slurp(FDir / "stderr");
    ExpectKept(GetParam().Name, "convert.html", FDir / "out.html", FTemp.Path());
    // To standard output the same bytes.
    ASSERT_EQ(Stravio({"convert", input}, FDir / "stdout", FDir / "stderr"), 0) << Slurp(FDir / "stderr");
    EXPECT_EQ(Slurp(FDir / "stdout"), Slurp(FDir / "out.html"));
}

TEST_P(OutputGuardTest, PublishWritesTheKeptSite)
{
    const std::string input = (Source / GetParam().File).string();
    fs::create_directories(FDir / "site");
    fs::create_directories(FDir / "images");
    std::ofstream(FDir / "images" / "ftiens4.js") << "// folder tree";
    ASSERT_EQ(Stravio({"publish", input, FDir / "site", "--images", FDir / "images"}, FDir / "stdout", FDir / "stderr"),
              0)
        << Slurp(FDir / "stderr");
    for (const char *name : {"home.html", "tree.js", "index.html", "leftframe.html"})
        ExpectKept(GetParam().Name, std::string("publish-") + name, FDir / "site" / name, FTemp.Path());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, OutputGuardTest, testing::ValuesIn(Inputs), TRowName());

// Every directory keeps at most one entry (one accepted file or one directory that holds one), so the output
// does not depend on the order in which the file system lists names.
void MakeScanTree(const fs::path &Root)
{
    const fs::path deep = Root / "a b" / "caf\u00e9" / "deep";
    fs::create_directories(deep);
    fs::create_directories(Root / "empty");
    fs::create_directories(Root / "other");
    std::ofstream(deep / "Page&1 \"x\".HTM") << "page";
    std::ofstream(Root / "a b" / "notes.txt") << "ignored";
    std::ofstream(Root / "a b" / "caf\u00e9" / "readme.md") << "ignored";
    std::ofstream(Root / "other" / "x.txt") << "ignored";
}

struct TScanCase
{
    const char *Name;
    std::vector<std::string> Options;
};

class ScanGuardTest : public testing::TestWithParam<TScanCase>
{
protected:
    TTempDir FTemp{"stravio-guard"};
    const fs::path FDir = FTemp.Path();
};

TEST_P(ScanGuardTest, ScanWritesTheKeptBytes)
{
    MakeScanTree(FDir / "tree");
    std::vector<std::string> args{"scan", FDir / "tree", "--deploy", FDir / "deploy"};
    args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
    args.push_back(FDir / "scan.html");
    ASSERT_EQ(Stravio(args, FDir / "stdout", FDir / "stderr"), 0) << Slurp(FDir / "stderr");
    ExpectKept("scan", std::string(GetParam().Name) + ".html", FDir / "scan.html", FTemp.Path());
}

const TScanCase ScanCases[] = {
    {"all", {}},
    {"levels4", {"--levels", "4"}},
    {"upper", {"--ext", "HTM"}},
};

INSTANTIATE_TEST_SUITE_P(Trees, ScanGuardTest, testing::ValuesIn(ScanCases), TRowName());
} // namespace
