// Tests of whole-file reading and atomic replacement.
#include "common/FileIO.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>

#include <fcntl.h>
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
// Checks saves and reads on a real directory that belongs to one test alone. Tests write through
// WriteFileAtomically or TAtomicFile, read back with ReadFileBytes, and list the directory to see
// that no temporary file stayed. Cases that must die, mount or shrink a limit run in a forked
// child through InChild, so the test process keeps its own state. The read limit set by
// SetReadLimit lasts beyond the call, so the test that lowers it also puts it back.
class FileIOTest : public testing::Test
{
protected:
    // A test may take the directory's permissions away; they come back so that the directory can go.
    void TearDown() override
    {
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add);
    }

    // Counts direct entries only. A temporary file left beside a single saved file makes this 2
    // instead of 1.
    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()));
    }

    TTempDir FTemp{"stravio-fileio"};
    // Must stay declared after FTemp: members are initialised in declaration order and this one
    // reads FTemp.
    fs::path FDir = FTemp.Path();
};

TEST_F(FileIOTest, WritesAndReadsBack)
{
    std::string name = (FDir / "a.html").string();
    std::string big(300000, 'x');
    WriteFileAtomically(name, big);
    EXPECT_EQ(ReadFileBytes(name), big);
    // Far shorter than the 300000 bytes before it, so writing over the old file without cutting it
    // would leave a tail of x's.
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
        // The directory "no" does not exist. The message must name the file the caller asked for,
        // not a temporary one.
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
        // The inner scope destroys the uncommitted file before the checks below look at the
        // directory.
        TAtomicFile file(name);
        file.Write("new half");
        // Dropping the old file's cache is no change to the file.
        file.DropReplacedCache();
    }
    EXPECT_EQ(ReadFileBytes(name), "old");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(FileIOTest, SymbolicLinkIsFollowedAndKept)
{
    std::string target = (FDir / "target.html").string();
    std::string link = (FDir / "link.html").string();
    WriteFileAtomically(target, "one");
    // The link holds a bare name, which resolves against the link's own directory and not the
    // working directory.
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
    // Mode 0640 differs from the 0644 that a common umask gives and from the 0600 of mkstemp, so a
    // match points to the old file's mode being carried over.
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
    // The raw status from waitpid, to be read with WIFEXITED and its kin. On Linux the initial -1
    // counts as neither exited nor signalled, so a failed pipe cannot pass for success.
    int Status = -1;
    std::string Report;
};

// The child leaves through _exit, which skips the fixture's destructors, so it does not remove the
// directory the parent still uses. The parent closes its write end first, or its read would never
// see the end of the pipe. It drains the pipe before waiting, so a long report cannot block the
// child.
TChildResult InChild(const std::function<void(int Report)> &Body)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::close(pipe[0]);
        Body(pipe[1]);
        ::_exit(0);
    }
    ::close(pipe[1]);
    TChildResult result;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        result.Report.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    ::waitpid(child, &result.Status, 0);
    return result;
}

// Empty text adds nothing to the pipe, which lets callers pass "" for a check that held. The
// negation quiets GCC's unused-result warning, which a plain cast to void does not.
void Report(int Fd, const std::string &Text)
{
    (void)!::write(Fd, Text.data(), Text.size());
}

std::vector<std::string> Entries(const fs::path &Dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(Dir))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting allows comparison with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST_F(FileIOTest, AReadOnlyTargetIsRefusedAndKept)
{
    const std::string name = (FDir / "locked.html").string();
    const std::string link = (FDir / "link.html").string();
    WriteFileAtomically(name, "mine");
    // A rename needs write permission on the directory, not on the file it replaces, so only an
    // explicit check can refuse this target.
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink("locked.html", link);
    EXPECT_TRUE(IsReadOnlyFile(name));
    EXPECT_TRUE(IsReadOnlyFile(link));
    EXPECT_FALSE(IsReadOnlyFile((FDir / "new.html").string()));
    for (const std::string &target : {name, link})
    {
        try
        {
            WriteFileAtomically(target, "replaced");
            ADD_FAILURE() << "replaced " << target;
        }
        catch (const EFReadOnlyError &error)
        {
            // The message carries the path as it was given: through the link it names link.html,
            // not locked.html.
            EXPECT_EQ(std::string(error.what()), target + " is read-only");
        }
    }
    EXPECT_EQ(ReadFileBytes(name), "mine");
    EXPECT_EQ(Entries(FDir), (std::vector<std::string>{"link.html", "locked.html"}));
}

// A save killed with SIGKILL just before each of its system calls in turn leaves the old file or the new one,
// whole, and the next save of the file leaves no temporary file behind.
TEST_F(FileIOTest, ASaveKilledAtEveryStepLeavesNoTemporaryFileAfterTheNextSave)
{
    const std::string Name = (FDir / "links.html").string();
    // Different letters and lengths, so a cut or mixed file equals neither.
    const std::string old(100000, 'o'), New(300000, 'n');
    WriteFileAtomically(Name, old);
    int straysSeen = 0;
    // Has no upper bound: it ends with the first child that outlives its save. If a save made 8
    // hook calls, rounds 0 to 7 would be killed and round 8 would end the loop.
    for (int killAt = 0;; ++killAt)
    {
        const auto result = InChild(
            [&](int)
            {
                int Steps = 0;
                // Set after the fork, so the hook exists only in the child and the parent's own
                // saves run undisturbed.
                SetFileIOFaultHook(
                    [&](const char *)
                    {
                        if (Steps++ == killAt)
                            ::raise(SIGKILL);
                    });
                WriteFileAtomically(Name, New);
            });
        const bool killed = WIFSIGNALED(result.Status) && WTERMSIG(result.Status) == SIGKILL;
        const std::string after = ReadFileBytes(Name);
        EXPECT_TRUE(after == old || after == New) << "killed at step " << killAt;
        // Must be counted before the next save, which clears the stray away.
        straysSeen += Entries(FDir).size() > 1;
        WriteFileAtomically(Name, old);
        EXPECT_EQ(Entries(FDir), std::vector<std::string>{"links.html"}) << "killed at step " << killAt;
        if (!killed)
        {
            EXPECT_TRUE(WIFEXITED(result.Status) && WEXITSTATUS(result.Status) == 0);
            // Guards against a hook that is hardly called: with no calls, round 0 would survive
            // and nothing would have been tested.
            EXPECT_GT(killAt, 5);
            break;
        }
    }
    // The kill between naming the finished file and the rename leaves one, which the next save removed.
    EXPECT_GE(straysSeen, 1);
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
    catch (const EFTooLargeError &error)
    {
        EXPECT_EQ(std::string(error.what()), "/dev/zero is too large");
    }
    const std::string name = (FDir / "big.html").string();
    // 3145733 bytes, about three times the limit now in force, yet read whole: the limit does not
    // bind regular files.
    const std::string big((3 << 20) + 5, 'b');
    WriteFileAtomically(name, big);
    EXPECT_EQ(ReadFileBytes(name), big);
    SetReadLimit(std::uint64_t(1) << 30);
    EXPECT_EQ(ReadFileBytes("/dev/null"), "");
}

// A large file is read in parts at once: every byte lands where it belongs. A descriptor handed over part-way
// through a file is read on from where it stands, the rest of the file and no more.
TEST_F(FileIOTest, ALargeFileIsReadWholeInOrderAndADescriptorFromWhereItStands)
{
    std::string large;
    // Rising numbers make swapped or shifted parts show, which a repeated letter would hide.
    for (std::size_t i = 0; large.size() < (9 << 20) + 3; ++i)
        large += std::to_string(i) + ' ';
    const std::string name = (FDir / "large.html").string();
    WriteFileAtomically(name, large);
    EXPECT_TRUE(ReadFileBytes(name) == large);

    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
    // On Linux, opening a /dev/fd name of a regular file anew starts at offset 0, so text from
    // byte 1000 shows that the descriptor's own position counts.
    EXPECT_TRUE(ReadFileBytes("/dev/fd/" + std::to_string(fd)) == large.substr(1000));
    ::close(fd);
}

TEST_F(FileIOTest, AFullFileSystemGivesTheSystemsReasonAndKeepsTheOldFile)
{
    // A small file system of our own where mounting is allowed, else a file size limit on the child.
    const fs::path small = FDir / "small";
    fs::create_directories(small);
    const std::string Name = (small / "links.html").string();
    const auto result = InChild(
        [&](int Out)
        {
            std::string expected = "No space left on device";
            // The order matters: a mount namespace of the child's own, then private propagation,
            // then the mount, which therefore stays invisible outside. The first step that fails
            // selects the size limit instead.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
            {
                ::signal(SIGXFSZ, SIG_IGN);
                // 262144 bytes. With SIGXFSZ ignored, a write past it fails with an error instead
                // of killing the child.
                rlimit limit{256 << 10, 256 << 10};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                expected = "File too large";
            }
            WriteFileAtomically(Name, "old");
            try
            {
                // 1 MiB, four times the room under either arrangement, while the first save fits
                // easily.
                WriteFileAtomically(Name, std::string(1 << 20, 'x'));
                Report(Out, "no error");
            }
            catch (const EFCreateError &error)
            {
                Report(Out, error.what() == "Cannot create file " + Name + ": " + expected ? "" : error.what());
            }
            // Checked inside the child, since the parent cannot see the mounted file system.
            Report(Out, ReadFileBytes(Name) == "old" ? "" : " old file lost");
            Report(Out, Entries(small).size() == 1 ? "" : " temporary file left");
        });
    EXPECT_TRUE(WIFEXITED(result.Status) && WEXITSTATUS(result.Status) == 0);
    EXPECT_EQ(result.Report, "");
}

// The sanitizers' allocators need far more address space than the limit below leaves.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST_F(FileIOTest, RunningOutOfMemoryIsToldAsSuch)
{
    const std::string name = (FDir / "huge.html").string();
    {
        std::ofstream(name) << "x";
    }
    fs::resize_file(name, std::uintmax_t(4) << 30); // sparse: no disk used
    const auto result = InChild(
        [&](int Out)
        {
            // 1 GiB of address space cannot hold the 4 GiB the file claims, so the read fails for
            // lack of memory.
            rlimit limit{std::size_t(1) << 30, std::size_t(1) << 30};
            ::setrlimit(RLIMIT_AS, &limit);
            try
            {
                ReadFileBytes(name);
                Report(Out, "read");
            }
            catch (const EFNoMemoryError &error)
            {
                Report(Out, error.what());
            }
        });
    EXPECT_EQ(result.Report, "Not enough memory to read " + name);
}
#endif
