// Tests of whole-file reading and atomic replacement.
#include "common/FileIO.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Errors.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{
class FileIOTest : public testing::Test
{
protected:
    // A test may take the directory's permissions away; they come back so that the directory can go.
    void TearDown() override
    {
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add);
    }

    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()));
    }

    TTempDir FTemp{"stravio-fileio"};
    fs::path FDir = FTemp.Path();
};

TEST_F(FileIOTest, WritesAndReadsBack)
{
    std::string name = (FDir / "a.html").string();
    std::string big(300000, 'x');
    WriteFileAtomically(name, big);
    EXPECT_EQ(ReadFileBytes(name), big);
    WriteFileAtomically(name, "short");
    EXPECT_EQ(ReadFileBytes(name), "short");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileIOTest, MissingFileAndDirectory)
{
    std::string missing = (FDir / "none.html").string();
    EXPECT_THROW(ReadFileBytes(missing), EFOpenError);
    try
    {
        WriteFileAtomically((FDir / "no" / "dir.html").string(), "x");
        FAIL();
    }
    catch (const EFCreateError &error)
    {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file " + (FDir / "no" / "dir.html").string() + ": No such file or directory");
    }
}

TEST_F(FileIOTest, UncommittedWriteLeavesOldFile)
{
    std::string name = (FDir / "keep.html").string();
    WriteFileAtomically(name, "old");
    {
        TAtomicFile file(name);
        file.Write("new half");
    }
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileIOTest, SymbolicLinkIsFollowedAndKept)
{
    std::string target = (FDir / "target.html").string();
    std::string link = (FDir / "link.html").string();
    WriteFileAtomically(target, "one");
    fs::create_symlink("target.html", link);
    WriteFileAtomically(link, "two");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), "two");
}

TEST_F(FileIOTest, DeviceIsWrittenInPlace)
{
    EXPECT_NO_THROW(WriteFileAtomically("/dev/null", "discarded"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileIOTest, ReplacedFileKeepsPermissions)
{
    std::string name = (FDir / "perm.html").string();
    WriteFileAtomically(name, "a");
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFileAtomically(name, "b");
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
} // namespace

namespace
{
// Runs Body in a child process and returns what it wrote to the pipe it was given (its report), with the
// child's exit status.
struct TChildResult
{
    int Status = -1;
    std::string Report;
};

TChildResult InChild(const std::function<void(int Report)> &Body)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {};
    const pid_t Child = ::fork();
    if (Child == 0)
    {
        ::close(Pipe[0]);
        Body(Pipe[1]);
        ::_exit(0);
    }
    ::close(Pipe[1]);
    TChildResult Result;
    char Buffer[512];
    for (ssize_t Got; (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Result.Report.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Pipe[0]);
    ::waitpid(Child, &Result.Status, 0);
    return Result;
}

void Report(int Fd, const std::string &Text)
{
    (void)!::write(Fd, Text.data(), Text.size());
}

std::vector<std::string> Entries(const fs::path &Dir)
{
    std::vector<std::string> Names;
    for (const auto &Entry : fs::directory_iterator(Dir))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}
} // namespace

TEST_F(FileIOTest, AReadOnlyTargetIsRefusedAndKept)
{
    const std::string Name = (FDir / "locked.html").string();
    const std::string Link = (FDir / "link.html").string();
    WriteFileAtomically(Name, "mine");
    fs::permissions(Name, fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("locked.html", Link);
    EXPECT_TRUE(IsReadOnlyFile(Name));
    EXPECT_TRUE(IsReadOnlyFile(Link));
    EXPECT_FALSE(IsReadOnlyFile((FDir / "new.html").string()));
    for (const std::string &Target : {Name, Link})
    {
        try
        {
            WriteFileAtomically(Target, "replaced");
            ADD_FAILURE() << "replaced " << Target;
        }
        catch (const EFReadOnlyError &Error)
        {
            EXPECT_EQ(std::string(Error.what()), Target + " is read-only");
        }
    }
    EXPECT_EQ(ReadFileBytes(Name), "mine");
    EXPECT_EQ(Entries(FDir), (std::vector<std::string>{"link.html", "locked.html"}));
}

// A save killed with SIGKILL just before each of its system calls in turn leaves the old file or the new one,
// whole, and the next save of the file leaves no temporary file behind.
TEST_F(FileIOTest, ASaveKilledAtEveryStepLeavesNoTemporaryFileAfterTheNextSave)
{
    const std::string Name = (FDir / "links.html").string();
    const std::string Old(100000, 'o'), New(300000, 'n');
    WriteFileAtomically(Name, Old);
    int StraysSeen = 0;
    for (int KillAt = 0;; ++KillAt)
    {
        const auto Result = InChild(
            [&](int)
            {
                int Steps = 0;
                SetFileIOFaultHook(
                    [&](const char *)
                    {
                        if (Steps++ == KillAt)
                            ::raise(SIGKILL);
                    });
                WriteFileAtomically(Name, New);
            });
        const bool Killed = WIFSIGNALED(Result.Status) && WTERMSIG(Result.Status) == SIGKILL;
        const std::string After = ReadFileBytes(Name);
        EXPECT_TRUE(After == Old || After == New) << "killed at step " << KillAt;
        StraysSeen += Entries(FDir).size() > 1;
        WriteFileAtomically(Name, Old);
        EXPECT_EQ(Entries(FDir), std::vector<std::string>{"links.html"}) << "killed at step " << KillAt;
        if (!Killed)
        {
            EXPECT_TRUE(WIFEXITED(Result.Status) && WEXITSTATUS(Result.Status) == 0);
            EXPECT_GT(KillAt, 5);
            break;
        }
    }
    // The kill between naming the finished file and the rename leaves one, which the next save removed.
    EXPECT_GE(StraysSeen, 1);
}

TEST_F(FileIOTest, ANeverEndingFileIsReadUpToTheLimitAndRegularFilesByTheirSize)
{
    EXPECT_EQ(ReadLimit(), std::uint64_t(1) << 30);
    SetReadLimit(1 << 20);
    try
    {
        ReadFileBytes("/dev/zero");
        ADD_FAILURE() << "read all of /dev/zero";
    }
    catch (const EFTooLargeError &Error)
    {
        EXPECT_EQ(std::string(Error.what()), "/dev/zero is too large");
    }
    const std::string Name = (FDir / "big.html").string();
    const std::string Big((3 << 20) + 5, 'b');
    WriteFileAtomically(Name, Big);
    EXPECT_EQ(ReadFileBytes(Name), Big);
    SetReadLimit(std::uint64_t(1) << 30);
    EXPECT_EQ(ReadFileBytes("/dev/null"), "");
}

TEST_F(FileIOTest, AFullFileSystemGivesTheSystemsReasonAndKeepsTheOldFile)
{
    // A small file system of our own where mounting is allowed, else a file size limit on the child.
    const fs::path Small = FDir / "small";
    fs::create_directories(Small);
    const std::string Name = (Small / "links.html").string();
    const auto Result = InChild(
        [&](int Out)
        {
            std::string Expected = "No space left on device";
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", Small.c_str(), "tmpfs", 0, "size=256k") != 0)
            {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit Limit{256 << 10, 256 << 10};
                ::setrlimit(RLIMIT_FSIZE, &Limit);
                Expected = "File too large";
            }
            WriteFileAtomically(Name, "old");
            try
            {
                WriteFileAtomically(Name, std::string(1 << 20, 'x'));
                Report(Out, "no error");
            }
            catch (const EFCreateError &Error)
            {
                Report(Out, Error.what() == "Cannot create file " + Name + ": " + Expected ? "" : Error.what());
            }
            Report(Out, ReadFileBytes(Name) == "old" ? "" : " old file lost");
            Report(Out, Entries(Small).size() == 1 ? "" : " temporary file left");
        });
    EXPECT_TRUE(WIFEXITED(Result.Status) && WEXITSTATUS(Result.Status) == 0);
    EXPECT_EQ(Result.Report, "");
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(FileIOTest, RunningOutOfMemoryIsToldAsSuch)
{
    const std::string Name = (FDir / "huge.html").string();
    {
        std::ofstream(Name) << "x";
    }
    fs::resize_file(Name, std::uintmax_t(4) << 30); // sparse: no disk used
    const auto Result = InChild(
        [&](int Out)
        {
            rlimit Limit{std::size_t(1) << 30, std::size_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &Limit);
            try
            {
                ReadFileBytes(Name);
                Report(Out, "read");
            }
            catch (const EFNoMemoryError &Error)
            {
                Report(Out, Error.what());
            }
        });
    EXPECT_EQ(Result.Report, "Not enough memory to read " + Name);
}
#endif
