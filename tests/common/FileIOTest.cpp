// Tests of whole-file reading and atomic replacement.
#include "common/FileIO.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
class FileIOTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FDir = fs::temp_directory_path()
               / ("stravio-fileio-" + std::to_string(::getpid()) + "-"
                  + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(FDir);
        fs::create_directories(FDir);
    }

    void TearDown() override
    {
        fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FDir);
    }

    std::size_t EntryCount() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()));
    }

    fs::path FDir;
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
        EXPECT_EQ(std::string(error.what()), "Cannot create file " + (FDir / "no" / "dir.html").string());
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
