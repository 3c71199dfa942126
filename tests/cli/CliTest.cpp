// Runs the real `stravio` program on real files and checks what it writes and how it exits.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace
{
struct TRun
{
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Starts the program with the arguments and collects both output streams and the exit code.
TRun Stravio(const std::vector<std::string> &Args)
{
    std::string program = std::string(std::getenv("STRAVIO_BIN_DIR")) + "/stravio";
    std::vector<std::string> words{program};
    words.insert(words.end(), Args.begin(), Args.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    TRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.Out, &run.Err};
    int open = 2;
    while (open > 0)
    {
        ::poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i)
        {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[65536];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else
            {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::string Slurp(const fs::path &File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bookmark export as today's browsers write it: UTF-8, nested folders, descriptions, &amp; in addresses.
const char *const Bookmarks = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                              "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                              "<TITLE>Bookmarks</TITLE>\n"
                              "<H1>Bookmarks</H1>\n"
                              "<DL><p>\n"
                              "    <DT><H3>News</H3>\n"
                              "    <DL><p>\n"
                              "        <DT><A HREF=\"http://example.org/?a=1&amp;b=2\">Caf\xC3\xA9 news</A>\n"
                              "        <DD>Daily reading\n"
                              "        <DT><H3>Deeper</H3>\n"
                              "        <DL><p>\n"
                              "            <DT><A HREF=\"https://example.com/\">Inner</A>\n"
                              "        </DL><p>\n"
                              "    </DL><p>\n"
                              "    <DT><A HREF=\"http://example.net/\">Top link</A>\n"
                              "</DL><p>\n";

class CliTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path()
               / ("stravio-cli-" + std::to_string(::getpid()) + "-"
                  + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        std::ofstream(FDir / "bookmarks.html", std::ios::binary) << Bookmarks;
        // stravio reads its settings (the read limit) from the registry: one of the test's own.
        ::setenv("STRAVIO_REGISTRY_DIR", (FDir / "registry").c_str(), 1);
    }

    void TearDown() override
    {
        fs::remove_all(FDir);
    }

    std::string Path(const std::string &Name) const
    {
        return (FDir / Name).string();
    }

    fs::path FDir;
};

TEST_F(CliTest, AFileThatNeverEndsIsRefusedAtTheReadLimitSetting)
{
    // The setting as stravio-reg writes it: 1 MiB.
    const std::string reg = std::string(std::getenv("STRAVIO_BIN_DIR")) + "/stravio-reg";
    ASSERT_EQ(std::system((reg + " add --integer 'HKLM\\Software\\Quenby\\Stravio' ReadLimit 1").c_str()), 0);
    TRun run = Stravio({"dump", "/dev/zero"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find("/dev/zero is too large"), std::string::npos) << run.Err;
}

TEST_F(CliTest, ConvertOfWrittenLinkFileIsByteIdentical)
{
    TRun first = Stravio({"convert", Path("bookmarks.html"), Path("links.html")});
    ASSERT_EQ(first.Exit, 0) << first.Err;
    TRun second = Stravio({"convert", Path("links.html")});
    ASSERT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(second.Out, Slurp(FDir / "links.html"));
    EXPECT_NE(second.Out.find("\r\n"), std::string::npos);
    // The accented title is written as its named reference.
    EXPECT_NE(second.Out.find("Caf&eacute; news"), std::string::npos);
}

// What a save used to drop comes through a conversion unchanged: an empty folder, folder notes, the
// new-window choice, a link without an address yet, no-break spaces.
TEST_F(CliTest, ConvertKeepsEmptyFoldersNotesNewWindowAndNoBreakSpaces)
{
    const std::string file = "<h1>Top&#160;folder</h1>\r\n"
                             "<dl>\r\n"
                             "<h2>Empty</h2>\r\n"
                             "<dl>\r\n"
                             "</dl>\r\n"
                             "<p>Empty notes</p>\r\n"
                             "<dt><a href=\"http://example.org/\" target=\"_blank\">New&#160;window</a><p></p>\r\n"
                             "</dt>\r\n"
                             "<dt><a href=\"\">No address</a><p>to do</p>\r\n"
                             "</dt>\r\n"
                             "</dl>\r\n"
                             "<p>Folder notes</p>\r\n";
    std::ofstream(FDir / "in.html", std::ios::binary) << file;
    TRun run = Stravio({"convert", Path("in.html"), Path("out.html")});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Slurp(FDir / "out.html"), file);
    TRun dump = Stravio({"dump", "--json", Path("out.html")});
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    nlohmann::json top = nlohmann::json::parse(dump.Out)[0];
    EXPECT_EQ(top["caption"], "Top\u00a0folder");
    EXPECT_EQ(top["notes"], "Folder notes");
    EXPECT_TRUE(top["children"][0]["folder"]);
    EXPECT_EQ(top["children"][0]["notes"], "Empty notes");
    EXPECT_EQ(top["children"][1]["kind"], 1);
    EXPECT_EQ(top["children"][2]["url"], "");
}

TEST_F(CliTest, DumpJsonOfBookmarkExportKeepsFoldersAndDescriptions)
{
    TRun run = Stravio({"dump", "--json", Path("bookmarks.html")});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    nlohmann::json tree = nlohmann::json::parse(run.Out);
    ASSERT_EQ(tree.size(), 1u);
    const auto &root = tree[0];
    EXPECT_EQ(root["caption"], "Bookmarks");
    EXPECT_TRUE(root["folder"]);
    ASSERT_EQ(root["children"].size(), 2u);
    const auto &news = root["children"][0];
    EXPECT_EQ(news["caption"], "News");
    ASSERT_EQ(news["children"].size(), 2u);
    const auto &cafe = news["children"][0];
    EXPECT_EQ(cafe["caption"], "Caf\xC3\xA9 news");
    EXPECT_EQ(cafe["url"], "http://example.org/?a=1&b=2");
    EXPECT_EQ(cafe["notes"], "Daily reading");
    EXPECT_EQ(cafe["kind"], 2);
    EXPECT_FALSE(cafe["folder"]);
    EXPECT_EQ(news["children"][1]["children"][0]["caption"], "Inner");
    EXPECT_EQ(root["children"][1]["caption"], "Top link");
}

TEST_F(CliTest, DumpTextIndentsByLevel)
{
    TRun run = Stravio({"dump", Path("bookmarks.html")});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out.rfind("+ Bookmarks\n", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("\n  + News\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("\n    - Caf\xC3\xA9 news\n"), std::string::npos) << run.Out;
    EXPECT_NE(
        run.Out.find("URL=\"http://example.org/?a=1&b=2\" Title=\"Caf\xC3\xA9 news\" Notes=\"Daily reading\" Kind=2"),
        std::string::npos)
        << run.Out;
}

TEST_F(CliTest, PublishWritesTheSiteAndCopiesTheImages)
{
    fs::create_directories(FDir / "site");
    fs::create_directories(FDir / "images");
    std::ofstream(FDir / "images" / "ftiens4.js") << "// script";
    std::ofstream(FDir / "images" / "folder.png") << "png";
    TRun run =
        Stravio({"publish", Path("bookmarks.html"), Path("site"), "--images", Path("images"), "--home", "start.html"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    for (const char *name : {"start.html", "index.html", "leftframe.html", "tree.js", "ftiens4.js", "folder.png"})
        EXPECT_TRUE(fs::is_regular_file(FDir / "site" / name)) << name;
    EXPECT_NE(Slurp(FDir / "site" / "index.html").find("start.html"), std::string::npos);
    EXPECT_NE(Slurp(FDir / "site" / "tree.js").find("example.org"), std::string::npos);
}

TEST_F(CliTest, ScanWritesTheDirectoryAsLinkFile)
{
    fs::create_directories(FDir / "docs" / "sub");
    fs::create_directories(FDir / "docs" / "empty");
    std::ofstream(FDir / "docs" / "a.htm") << "a";
    std::ofstream(FDir / "docs" / "sub" / "b.HTML") << "b";
    std::ofstream(FDir / "docs" / "notes.txt") << "t";
    TRun scan = Stravio({"scan", Path("docs"), "--deploy", Path("deploy"), Path("scan.html")});
    ASSERT_EQ(scan.Exit, 0) << scan.Err;
    TRun dump = Stravio({"dump", "--json", Path("scan.html")});
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    nlohmann::json tree = nlohmann::json::parse(dump.Out);
    const auto &root = tree[0];
    EXPECT_EQ(root["caption"], "Folder Tree");
    std::vector<std::string> captions;
    for (const auto &child : root["children"])
        captions.push_back(child["caption"]);
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"a.htm", "sub"}));
    for (const auto &child : root["children"])
    {
        if (child["caption"] == "a.htm")
        {
            EXPECT_EQ(child["url"], "../docs/a.htm");
            EXPECT_EQ(child["kind"], 0);
        }
    }
}

TEST_F(CliTest, ScanWithEmptyDirsKeepsTheEmptyDirectoryAsAFolder)
{
    fs::create_directories(FDir / "docs" / "empty");
    std::ofstream(FDir / "docs" / "a.htm") << "a";
    TRun scan = Stravio({"scan", Path("docs"), "--empty-dirs", Path("scan.html")});
    ASSERT_EQ(scan.Exit, 0) << scan.Err;
    TRun dump = Stravio({"dump", "--json", Path("scan.html")});
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    bool found = false;
    const nlohmann::json tree = nlohmann::json::parse(dump.Out);
    for (const auto &child : tree[0]["children"])
    {
        if (child["caption"] == "empty")
        {
            found = true;
            EXPECT_TRUE(child["folder"]);
        }
    }
    EXPECT_TRUE(found) << dump.Out;
}

struct TErrorCase
{
    const char *Name;
    std::vector<std::string> Args; // "@" stands for the test's directory
    int Exit;
    const char *ErrStart;
};

const TErrorCase ErrorCases[] = {
    {"MissingInput", {"convert", "@/none.html"}, 1, "Cannot open file @/none.html: No such file or directory"},
    {"UnwritableOutput",
     {"convert", "@/bookmarks.html", "@/no/dir/out.html"},
     1,
     "Cannot create file @/no/dir/out.html"},
    {"MissingDeployDir", {"publish", "@/bookmarks.html", "@/no/site"}, 1, "Cannot create file @/no/site/"},
    {"UnknownOption", {"dump", "--xml", "@/bookmarks.html"}, 2, "stravio: unknown option --xml"},
    {"UnknownCommand", {"frobnicate"}, 2, "stravio: unknown command frobnicate"},
    {"MissingArgument", {"dump"}, 2, "stravio: missing arguments"},
    {"LevelsNotANumber", {"scan", "@", "--levels", "many"}, 2, "stravio: --levels needs a number"},
    {"NoCommand", {}, 2, "stravio: no command given"},
};

// A text file converted over an existing link file: refused, and the link file keeps its bytes.
TEST_F(CliTest, ConvertOfAFileWithoutLinksLeavesTheOutputAlone)
{
    std::ofstream(FDir / "notes.txt", std::ios::binary) << "just some text\n";
    std::ofstream(FDir / "out.html", std::ios::binary) << "<dt><a href=x>Kept</a><p></p>\r\n</dt>\r\n";
    TRun run = Stravio({"convert", Path("notes.txt"), Path("out.html")});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(Path("notes.txt") + " holds no links or folders"), std::string::npos) << run.Err;
    EXPECT_EQ(Slurp(FDir / "out.html"), "<dt><a href=x>Kept</a><p></p>\r\n</dt>\r\n");
    TRun toStdout = Stravio({"convert", Path("notes.txt")});
    EXPECT_EQ(toStdout.Exit, 1);
    EXPECT_EQ(toStdout.Out, "");
}

class CliErrorTest : public CliTest, public testing::WithParamInterface<TErrorCase>
{
};

std::string Expand(const std::string &Text, const std::string &Dir)
{
    std::string out;
    for (char c : Text)
        out += c == '@' ? Dir : std::string(1, c);
    return out;
}

TEST_P(CliErrorTest, ReportsAndExits)
{
    std::vector<std::string> args;
    for (const std::string &arg : GetParam().Args)
        args.push_back(Expand(arg, FDir.string()));
    TRun run = Stravio(args);
    EXPECT_EQ(run.Exit, GetParam().Exit);
    EXPECT_EQ(run.Err.rfind(Expand(GetParam().ErrStart, FDir.string()), 0), 0u) << run.Err;
    if (GetParam().Exit == 2)
    {
        EXPECT_NE(run.Err.find("usage: stravio"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         CliErrorTest,
                         testing::ValuesIn(ErrorCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(CliInfoTest, HelpAndVersion)
{
    TRun help = Stravio({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_NE(help.Out.find("stravio convert IN [OUT]"), std::string::npos);
    TRun version = Stravio({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out.rfind("stravio ", 0), 0u);
}
} // namespace
