// Reading whole files and replacing files atomically.
#include "common/FileIO.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "common/Errors.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::size_t BufferSize = 1 << 16;

// Follows a chain of symbolic links to the file they finally name (which need not exist yet).
std::string ResolveLinks(const std::string &FileName)
{
    namespace fs = std::filesystem;
    fs::path path = FileName;
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path.string();
        fs::path target = fs::read_symlink(path, error);
        if (error)
            return path.string();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path.string();
}

bool WriteAll(int Fd, std::string_view Bytes)
{
    while (!Bytes.empty())
    {
        ssize_t written = ::write(Fd, Bytes.data(), Bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}
} // namespace

std::string ReadFileBytes(const std::string &FileName)
{
    int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EFOpenError(FileName);

    struct stat info
    {
    };

    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        ::close(fd);
        throw EFOpenError(FileName);
    }
    std::string bytes;
    if (S_ISREG(info.st_mode))
        bytes.reserve(static_cast<std::size_t>(info.st_size));
    char chunk[BufferSize];
    for (;;)
    {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            ::close(fd);
            throw EFOpenError(FileName);
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

TAtomicFile::TAtomicFile(std::string FileName)
    : FFileName(std::move(FileName))
{
    FTarget = ResolveLinks(FFileName);

    struct stat info
    {
    };

    bool exists = ::stat(FTarget.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
    {
        if (S_ISDIR(info.st_mode))
            throw EFCreateError(FFileName);
        FFd = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (FFd < 0)
            throw EFCreateError(FFileName);
        return;
    }
    std::string directory = std::filesystem::path(FTarget).parent_path().string();
    if (directory.empty())
        directory = ".";
    std::string pattern = directory + "/." + std::filesystem::path(FTarget).filename().string() + ".XXXXXX";
    FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FFd < 0)
        throw EFCreateError(FFileName);
    FTempName = pattern;
    // A replaced file keeps its permissions; a new one gets the usual ones under the umask.
    mode_t mode = 0666;
    if (exists)
        mode = info.st_mode & 07777;
    else
    {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(FFd, mode);
    FBuffer.reserve(BufferSize);
}

TAtomicFile::~TAtomicFile()
{
    if (!FCommitted)
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FTempName.empty())
            ::unlink(FTempName.c_str());
    }
}

void TAtomicFile::Write(std::string_view Bytes)
{
    if (FBuffer.size() + Bytes.size() > BufferSize)
    {
        Flush();
        if (Bytes.size() >= BufferSize)
        {
            if (!WriteAll(FFd, Bytes))
                Fail();
            return;
        }
    }
    FBuffer.append(Bytes);
}

void TAtomicFile::Flush()
{
    if (!FBuffer.empty() && !WriteAll(FFd, FBuffer))
        Fail();
    FBuffer.clear();
}

void TAtomicFile::Fail()
{
    throw EFCreateError(FFileName);
}

void TAtomicFile::Commit()
{
    Flush();
    if (FTempName.empty())
    {
        FCommitted = true;
        ::close(FFd);
        FFd = -1;
        return;
    }
    if (::fsync(FFd) != 0)
        Fail();
    int fd = FFd;
    FFd = -1;
    if (::close(fd) != 0)
        Fail();
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
        Fail();
    FCommitted = true;
    // Make the rename itself durable.
    std::string directory = std::filesystem::path(FTarget).parent_path().string();
    int dirFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void WriteFileAtomically(const std::string &FileName, std::string_view Bytes)
{
    TAtomicFile file(FileName);
    file.Write(Bytes);
    file.Commit();
}
