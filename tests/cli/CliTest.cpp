// Runs the real `stravio` program on real files and checks what it writes and how it exits.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

// Starts the built program as a child process and compares its output, error text, exit code and
// files with what is expected. RunProgram does the spawning and reading, and Stravio puts the
// program's path in front of the arguments. CliTest gives each test a temporary directory with a
// bookmark file and a settings directory, passed on through the environment that the child
// inherits. Two fixtures derived from it run tables: one of failing commands, one of bash scripts.
// The environment variable STRAVIO_BIN_DIR must name the directory of the built programs.
extern char **environ;

namespace fs = std::filesystem;

namespace
{
struct TRun
{
    // Stays -1 until the child has been waited for; a child ended by a signal gives 128 plus the
    // signal's number.
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Starts a program (the first word) and collects both output streams and the exit code.
TRun RunProgram(std::vector<std::string> Words)
{
    std::string program = Words.front();
    std::vector<char *> argv;
    // The pointers lead into Words itself, which is why it is taken by value: posix_spawn wants
    // writable strings that last until the call.
    for (std::string &word : Words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child; the copies that dup2 makes
    // as 1 and 2 stay open there.
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    // Takes a path and doesn't search PATH. Passing environ hands over the variables the fixtures
    // set.
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    // The parent's write ends are closed next: while they are open, the reads below would never
    // meet the end of the stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    TRun run;
    // Both pipes are watched together. Reading one to its end first could hang, with the child
    // blocked on the other pipe once that is full.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.Out, &run.Err};
    int open = 2;
    while (open > 0)
    {
        ::poll(fds, 2, -1);
        for (int i = 0; i < 2; ++i)
        {
            // A hang-up is read as well, since data may still be waiting and only a read of 0
            // bytes marks the end.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[65536];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0)
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            else
            {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream no longer wakes it.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137, the number a shell would report.
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

TRun Stravio(const std::vector<std::string> &Args)
{
    std::vector<std::string> words{std::string(std::getenv("STRAVIO_BIN_DIR")) + "/stravio"};
    words.insert(words.end(), Args.begin(), Args.end());
    return RunProgram(std::move(words));
}

// Reads the bytes unchanged, so CR LF can be compared. A file that can't be opened gives an empty
// string.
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

// Sets up the directory each test works in; paths made with Path are absolute, so they hold
// whatever the current directory is.
class CliTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::ofstream(FDir / "bookmarks.html", std::ios::binary) << Bookmarks;
        // stravio reads its settings (the read limit) from the registry: one of the test's own.
        ::setenv("STRAVIO_REGISTRY_DIR", (FDir / "registry").c_str(), 1);
    }

    std::string Path(const std::string &Name) const
    {
        return (FDir / Name).string();
    }

    // The temporary directory must come before FDir, which is initialised from its path.
    TTempDir FTemp{"stravio-cli"};
    fs::path FDir = FTemp.Path();
};

TEST_F(CliTest, AFileThatNeverEndsIsRefusedAtTheReadLimitSetting)
{
    // The setting as stravio-reg writes it: 1 MiB.
    const std::string reg = std::string(std::getenv("STRAVIO_BIN_DIR")) + "/stravio-reg";
    // The single quotes keep the shell from eating the backslashes. The command inherits
    // STRAVIO_REGISTRY_DIR, so it writes to the test's own settings and not the user's.
    ASSERT_EQ(std::system((reg + " add --integer 'HKLM\\Software\\Quenby\\Stravio' ReadLimit 1").c_str()), 0);
    // /dev/zero has no end and no useful size, so the limit has to act while reading.
    TRun run = Stravio({"dump", "/dev/zero"});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(run.Err, "stravio: /dev/zero: too large\n");
}

// The first conversion brings the browser's file into the program's own form; the second reads
// that form and has to reproduce it byte for byte.
TEST_F(CliTest, ConvertOfWrittenLinkFileIsByteIdentical)
{
    TRun first = Stravio({"convert", Path("bookmarks.html"), Path("links.html")});
    ASSERT_EQ(first.Exit, 0) << first.Err;
    TRun second = Stravio({"convert", Path("links.html")});
    ASSERT_EQ(second.Exit, 0) << second.Err;
    EXPECT_EQ(second.Out, Slurp(FDir / "links.html"));
    // The source has bare line feeds, so CR LF shows that the writer chose the line ends.
    EXPECT_NE(second.Out.find("\r\n"), std::string::npos);
    // The accented title is written as its named reference.
    EXPECT_NE(second.Out.find("Caf&eacute; news"), std::string::npos);
}

// What a save used to drop comes through a conversion unchanged: an empty folder, folder notes, the
// new-window choice, a link without an address yet, no-break spaces.
TEST_F(CliTest, ConvertKeepsEmptyFoldersNotesNewWindowAndNoBreakSpaces)
{
    // Already in the form the program writes, down to CR LF and the numeric references, so the
    // output can be compared with the input itself.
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
    // The dump is an array of top-level nodes, and this file has one.
    nlohmann::json top = nlohmann::json::parse(dump.Out)[0];
    EXPECT_EQ(top["caption"], "Top\u00a0folder");
    EXPECT_EQ(top["notes"], "Folder notes");
    EXPECT_TRUE(top["children"][0]["folder"]);
    EXPECT_EQ(top["children"][0]["notes"], "Empty notes");
    // Kind 1 comes from target="_blank"; the web link without a target in the bookmark file is
    // dumped as kind 2.
    EXPECT_EQ(top["children"][1]["kind"], 1);
    EXPECT_EQ(top["children"][2]["url"], "");
}

TEST_F(CliTest, DumpJsonOfBookmarkExportKeepsFoldersAndDescriptions)
{
    TRun run = Stravio({"dump", "--json", Path("bookmarks.html")});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    nlohmann::json tree = nlohmann::json::parse(run.Out);
    // The H1 heading becomes the single root, with the outer list as its children.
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
    // The reference &amp; in the file has become a plain ampersand in the record.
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
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(run.Out.rfind("+ Bookmarks\n", 0), 0u) << run.Out;
    // Two spaces for each level, then "+" for a folder or "-" for a link: News is one level down,
    // its link two.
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
    // The two files stand in for real images; the check below only asks that they arrive in the
    // site under the same names.
    std::ofstream(FDir / "images" / "ftiens4.js") << "// script";
    std::ofstream(FDir / "images" / "folder.png") << "png";
    TRun run =
        Stravio({"publish", Path("bookmarks.html"), Path("site"), "--images", Path("images"), "--home", "start.html"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    for (const char *name : {"start.html", "index.html", "leftframe.html", "tree.js", "ftiens4.js", "folder.png"})
        EXPECT_TRUE(fs::is_regular_file(FDir / "site" / name)) << name;
    // The name given with --home has to reach the frame page too, or the site would open on a page
    // that doesn't exist.
    EXPECT_NE(Slurp(FDir / "site" / "index.html").find("start.html"), std::string::npos);
    EXPECT_NE(Slurp(FDir / "site" / "tree.js").find("example.org"), std::string::npos);
}

TEST_F(CliTest, ScanWritesTheDirectoryAsLinkFile)
{
    fs::create_directories(FDir / "docs" / "sub");
    fs::create_directories(FDir / "docs" / "empty");
    std::ofstream(FDir / "docs" / "a.htm") << "a";
    std::ofstream(FDir / "docs" / "sub" / "b.HTML") << "b";
    // Neither the text file nor the empty directory may show up in the result, while the
    // upper-case ending .HTML of b counts as a page and keeps sub.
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
    // A directory lists its entries in no fixed order, so the names are sorted before the
    // comparison.
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"a.htm", "sub"}));
    for (const auto &child : root["children"])
    {
        if (child["caption"] == "a.htm")
        {
            // Addresses are relative to the deploy directory: from deploy, one step up and into
            // docs. That directory need not exist for the scan.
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
    // Without this flag a missing child would pass unnoticed, because the check inside the loop
    // would never run.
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

// A text file converted over an existing link file: refused, and the link file keeps its bytes.
TEST_F(CliTest, ConvertOfAFileWithoutLinksLeavesTheOutputAlone)
{
    std::ofstream(FDir / "notes.txt", std::ios::binary) << "just some text\n";
    // Valid content that must survive: the refusal has to come before the output file is opened
    // for writing.
    std::ofstream(FDir / "out.html", std::ios::binary) << "<dt><a href=x>Kept</a><p></p>\r\n</dt>\r\n";
    TRun run = Stravio({"convert", Path("notes.txt"), Path("out.html")});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(Path("notes.txt") + " holds no links or folders"), std::string::npos) << run.Err;
    EXPECT_EQ(Slurp(FDir / "out.html"), "<dt><a href=x>Kept</a><p></p>\r\n</dt>\r\n");
    // Without an output file the refusal must leave standard output empty as well, so a pipe gets
    // no half-made link file.
    TRun toStdout = Stravio({"convert", Path("notes.txt")});
    EXPECT_EQ(toStdout.Exit, 1);
    EXPECT_EQ(toStdout.Out, "");
}

// Replaces each "@" by the directory, so "@/none.html" becomes a path in it. The tables therefore
// can't hold an "@" meant literally.
std::string Expand(const std::string &Text, const std::string &Dir)
{
    std::string out;
    for (char c : Text)
        out += c == '@' ? Dir : std::string(1, c);
    return out;
}

// Turns "caf%E9.htm" into the raw bytes of the file name, with no regard to any encoding. A "%"
// without two characters after it is copied as it is; two that don't start with a hex digit make
// stoi throw.
std::string PercentDecoded(const std::string &Address)
{
    std::string bytes;
    for (std::size_t i = 0; i < Address.size(); ++i)
    {
        if (Address[i] == '%' && i + 2 < Address.size())
        {
            bytes += static_cast<char>(std::stoi(Address.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            bytes += Address[i];
    }
    return bytes;
}

TEST_F(CliTest, ScannedLatin1NameIsAnAddressThatOpensTheFile)
{
    // "café.htm" and "100%.htm" as a Latin-1 system names them; the first is not UTF-8.
    fs::create_directories(FDir / "docs");
    // The byte E9 alone is "é" in Latin-1 but an incomplete sequence in UTF-8, so the name can't
    // pass through as UTF-8 text.
    std::ofstream(FDir / "docs" / "caf\xE9.htm") << "latin";
    std::ofstream(FDir / "docs" / "100%.htm") << "percent";
    TRun scan = Stravio({"scan", Path("docs"), "--deploy", Path("site"), Path("scan.html")});
    ASSERT_EQ(scan.Exit, 0) << scan.Err;
    TRun dump = Stravio({"dump", "--json", Path("scan.html")});
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    std::map<std::string, std::string> contents;
    nlohmann::json tree = nlohmann::json::parse(dump.Out);
    for (const auto &link : tree[0]["children"])
    {
        std::string url = link["url"];
        // The site directory was never created, so the system could not follow "site/../docs".
        // lexically_normal removes that step in the text alone and leaves the path in docs.
        contents[url] = Slurp((FDir / "site" / PercentDecoded(url)).lexically_normal());
    }
    // Both the address and the content are compared: "%" itself is written "%25", so decoding
    // gives back "100%.htm". The map sorts by address, which makes the scan's order irrelevant.
    EXPECT_EQ(contents,
              (std::map<std::string, std::string>{{"../docs/100%25.htm", "percent"}, {"../docs/caf%E9.htm", "latin"}}));
}

// One failing command line with the exit code and message it must give.
struct TErrorCase
{
    const char *Name;
    std::vector<std::string> Args; // "@" stands for the test's directory
    int Exit;
    const char *Err; // the whole of standard error, or for a usage error its first two lines
};

// Exit code 1 stands for work that failed, with the path and the system's reason; 2 stands for a
// command line that wasn't understood, followed by the usage of the command, or of the program if
// no command was recognised.
const TErrorCase ErrorCases[] = {
    {"MissingInput", {"convert", "@/none.html"}, 1, "stravio: @/none.html: No such file or directory\n"},
    {"DirectoryAsInput", {"dump", "@"}, 1, "stravio: @: Is a directory\n"},
    {"UnwritableOutput",
     {"convert", "@/bookmarks.html", "@/no/dir/out.html"},
     1,
     "stravio: @/no/dir/out.html: No such file or directory\n"},
    {"DeployDirUnderAFile",
     {"publish", "@/bookmarks.html", "@/bookmarks.html/site"},
     1,
     "stravio: @/bookmarks.html/site: Not a directory\n"},
    {"ScanOfAFile", {"scan", "@/bookmarks.html"}, 1, "stravio: @/bookmarks.html: Not a directory\n"},
    {"UnknownOption", {"dump", "--xml", "@/bookmarks.html"}, 2, "stravio: unknown option --xml\nusage: stravio dump "},
    {"UnknownCommand", {"frobnicate"}, 2, "stravio: unknown command frobnicate\nusage: stravio convert|"},
    {"MissingArgument", {"dump"}, 2, "stravio: missing arguments\nusage: stravio dump [--json] FILE\n"},
    {"LevelsNotANumber",
     {"scan", "@", "--levels", "many"},
     2,
     "stravio: --levels needs a number\nusage: stravio scan "},
    {"NoCommand", {}, 2, "stravio: no command given\nusage: stravio "},
};

class CliErrorTest : public CliTest, public testing::WithParamInterface<TErrorCase>
{
};

TEST_P(CliErrorTest, ReportsAndExits)
{
    std::vector<std::string> args;
    // The table is built before any test directory exists, so the paths are filled in here.
    for (const std::string &arg : GetParam().Args)
        args.push_back(Expand(arg, FDir.string()));
    TRun run = Stravio(args);
    EXPECT_EQ(run.Exit, GetParam().Exit);
    std::string expected = Expand(GetParam().Err, FDir.string());
    // The usage text goes on after the expected part, so only the beginning is compared; other
    // errors must match to the last character.
    if (GetParam().Exit == 2)
        EXPECT_EQ(run.Err.rfind(expected, 0), 0u) << run.Err;
    else
        EXPECT_EQ(run.Err, expected);
    // Error text must not leak into standard output, where a pipe would take it for data.
    EXPECT_TRUE(run.Out.empty()) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliErrorTest, testing::ValuesIn(ErrorCases), TRowName());

// The habits of shell scripts: each row is a bash script run in the test's directory with $STRAVIO the
// program and $UNPRIVILEGED a prefix that takes away root's right to read anything (empty for other users).
struct TScriptCase
{
    const char *Name;
    const char *Script; // "@" stands for the test's directory
    int Exit;
    const char *OutHolds; // a part of standard output, or "" for empty output
    const char *Err;      // the whole of standard error
};

// Some rows depend on the shell. In ProcessSubstitution the last cat ends only when the inner one
// has closed its output, so nothing is lost. In ClosedPipe, true exits without reading, and
// PIPESTATUS[0] picks the program's own exit code. PublishWithoutImages saves the status before ls
// replaces it, and its listing shows that the pages are written before the images are copied. The
// two rows with a locked directory expect its absolute path, though the scan was given a relative
// one.
const TScriptCase ScriptCases[] = {
    {"DashIsStdinAndStdout", "\"$STRAVIO\" convert - - <bookmarks.html", 0, "Caf&eacute; news", ""},
    {"MissingOutputIsStdout", "\"$STRAVIO\" convert - <bookmarks.html", 0, "Caf&eacute; news", ""},
    {"DumpOfStdin", "cat bookmarks.html | \"$STRAVIO\" dump -", 0, "    - Caf\xC3\xA9 news\n", ""},
    {"DevStdoutThroughAPipe", "\"$STRAVIO\" convert bookmarks.html /dev/stdout | cat", 0, "Caf&eacute; news", ""},
    {"ProcessSubstitution", "{ \"$STRAVIO\" convert bookmarks.html >(cat); } | cat", 0, "Caf&eacute; news", ""},
    {"DevFullOnDump",
     "\"$STRAVIO\" dump bookmarks.html >/dev/full",
     1,
     "",
     "stravio: standard output: No space left on device\n"},
    {"DevFullOnConvert",
     "\"$STRAVIO\" convert bookmarks.html >/dev/full",
     1,
     "",
     "stravio: standard output: No space left on device\n"},
    {"DevFullByName",
     "\"$STRAVIO\" convert bookmarks.html /dev/full",
     1,
     "",
     "stravio: /dev/full: No space left on device\n"},
    {"ClosedPipe",
     "\"$STRAVIO\" dump --json many.html | true; exit ${PIPESTATUS[0]}",
     1,
     "",
     "stravio: standard output: Broken pipe\n"},
    {"CommandHelp", "\"$STRAVIO\" scan --help", 0, "usage: stravio scan DIR ", ""},
    {"HelpCommand", "\"$STRAVIO\" help publish", 0, "usage: stravio publish LINKFILE DEPLOYDIR", ""},
    {"UnreadableFile",
     "cp bookmarks.html secret.html && chmod 000 secret.html && $UNPRIVILEGED \"$STRAVIO\" dump secret.html",
     1,
     "",
     "stravio: secret.html: Permission denied\n"},
    {"PublishIntoANewDirectory",
     "\"$STRAVIO\" publish bookmarks.html new/site --images images && ls new/site",
     0,
     "ftiens4.js\nhome.html\nindex.html\nleftframe.html\ntree.js\n",
     ""},
    {"PublishWithoutImages",
     "\"$STRAVIO\" publish bookmarks.html site --images none; status=$?; ls site; exit $status",
     1,
     "home.html\nindex.html\nleftframe.html\ntree.js\n",
     "stravio: none: No such file or directory\n"},
    {"RelativeDeploy",
     "\"$STRAVIO\" scan docs --deploy site/a | \"$STRAVIO\" dump --json -",
     0,
     "\"url\":\"../../docs/a.htm\"",
     ""},
    {"UnreadableDirectoryIsTold",
     "chmod 000 docs/locked && $UNPRIVILEGED \"$STRAVIO\" scan docs --deploy site | \"$STRAVIO\" dump -",
     0,
     "  - a.htm\n",
     "stravio: @/docs/locked/: Permission denied\n"},
    {"UnreadableDirectoryFailsStrict",
     "chmod 000 docs/locked && $UNPRIVILEGED \"$STRAVIO\" scan docs --strict --deploy site out.html && ls out.html",
     1,
     "",
     "stravio: @/docs/locked/: Permission denied\n"},
};

// Adds what the scripts need to the base fixture: an image directory, documents with a directory
// to be locked, and a large link file.
class CliScriptTest : public CliTest, public testing::WithParamInterface<TScriptCase>
{
protected:
    void SetUp() override
    {
        // The base class comes first: it writes bookmarks.html and sets the settings directory.
        CliTest::SetUp();
        fs::create_directories(FDir / "images");
        std::ofstream(FDir / "images" / "ftiens4.js") << "// script";
        fs::create_directories(FDir / "docs" / "locked");
        std::ofstream(FDir / "docs" / "a.htm") << "a";
        std::ofstream(FDir / "docs" / "locked" / "b.htm") << "b";
        // Larger than a pipe holds, so that the writer meets the closed pipe.
        std::ofstream many(FDir / "many.html", std::ios::binary);
        // The 5000 links come to well over 64 KiB, and the JSON dump of them is no smaller in
        // content.
        for (int i = 0; i < 5000; ++i)
            many << "<a href=\"http://example.org/" << i << "\">Link number " << i << "</a>\n";
    }

    void TearDown() override
    {
        std::error_code ignored;
        // A script may have left the directory without any rights, and an ordinary user could then
        // not delete what is in it. The error code overload keeps a failure here from throwing.
        fs::permissions(FDir / "docs" / "locked", fs::perms::owner_all, ignored);
        CliTest::TearDown();
    }
};

TEST_P(CliScriptTest, BehavesAsScriptsExpect)
{
    // With pipefail, a failing program in front of "| cat" still fails the script. The cd lets the
    // rows use bare file names such as bookmarks.html.
    std::string script = "set -o pipefail; cd '" + FDir.string() + "' && " + Expand(GetParam().Script, FDir.string());
    ::setenv("STRAVIO", (std::string(std::getenv("STRAVIO_BIN_DIR")) + "/stravio").c_str(), 1);
    // Root reads everything; without these rights it meets permissions as a user does.
    ::setenv("UNPRIVILEGED", ::geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "", 1);
    TRun run = RunProgram({"/bin/bash", "-c", script});
    EXPECT_EQ(run.Exit, GetParam().Exit) << run.Err;
    // An empty expectation is compared exactly, because a search for "" succeeds in any text.
    if (*GetParam().OutHolds == '\0')
        EXPECT_EQ(run.Out, "");
    else
        EXPECT_NE(run.Out.find(GetParam().OutHolds), std::string::npos) << run.Out;
    // Compared in full, so an extra warning from the program, or a message from bash itself, fails
    // the row.
    EXPECT_EQ(run.Err, Expand(GetParam().Err, FDir.string()));
}

INSTANTIATE_TEST_SUITE_P(Cases, CliScriptTest, testing::ValuesIn(ScriptCases), TRowName());

// Needs no files, so it runs without the fixture. Both options must exit with 0 and write to
// standard output.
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
