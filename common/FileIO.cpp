// Reading whole files and replacing files atomically.
#include "common/FileIO.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Errors.h"
#include "common/InParts.h"

namespace
{
constexpr std::size_t BufferSize = 1 << 16;
// How much a file being saved holds before its pages are sent to the disk.
constexpr std::uint64_t WriteBackRun = 8 << 20;
constexpr char TempInfix[] = ".stravio-";

std::uint64_t GReadLimit = std::uint64_t(1) << 30;
std::function<void(const char *)> GFaultHook;

void Step(const char *Name)
{
    if (GFaultHook)
        GFaultHook(Name);
}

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

// The descriptor that a name such as /dev/stdout or /dev/fd/3 stands for, or -1. Such a name is taken as the
// descriptor this process already has, as a shell takes it in a redirection: opening it anew would lose a
// socket, the position in an inherited file, and a process substitution's pipe.
int NamedDescriptor(const std::string &FileName)
{
    if (FileName == "/dev/stdin")
        return 0;
    if (FileName == "/dev/stdout")
        return 1;
    if (FileName == "/dev/stderr")
        return 2;
    for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"})
    {
        if (FileName.compare(0, prefix.size(), prefix) != 0 || FileName.size() == prefix.size()
            || FileName.size() > prefix.size() + 9)
            continue;
        int fd = 0;
        for (std::size_t i = prefix.size(); i < FileName.size(); ++i)
        {
            if (FileName[i] < '0' || FileName[i] > '9')
                return -1;
            fd = fd * 10 + (FileName[i] - '0');
        }
        return fd;
    }
    return -1;
}

int DuplicateDescriptor(int Fd)
{
    return ::fcntl(Fd, F_DUPFD_CLOEXEC, 0);
}

bool WriteAll(int Fd, std::string_view Bytes)
{
    while (!Bytes.empty())
    {
        Step("write");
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

// Has the system map the whole pages of [Data, Data + Size) at once, writable. On a virtual machine taking
// fresh pages one fault at a time is most of reading a large file that is in the cache. A request only.
void MapPages(char *Data, std::size_t Size)
{
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(Data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(Data) + Size) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Fills Bytes with the file's first bytes, its parts read at once. False when a part came up short (the
// file shrank meanwhile) or could not be read.
bool ReadInParts(int Fd, std::string &Bytes)
{
    return InEveryPart(
        [Fd, data = Bytes.data(), size = Bytes.size()](std::size_t Index)
        {
            std::size_t begin = PartStart(size, Index);
            const std::size_t end = PartStart(size, Index + 1);
            while (begin < end)
            {
                const ssize_t got = ::pread(Fd, data + begin, end - begin, static_cast<off_t>(begin));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                begin += static_cast<std::size_t>(got);
            }
            return true;
        });
}

// Sizes Bytes for a regular file of Size bytes. A large one that the descriptor reads from its start is read
// in parts at once, its room taken in parts too; Filled then tells how much of it is in.
void StartRegularFile(int Fd, std::size_t Size, std::string &Bytes, std::size_t &Filled)
{
    if (Size < InPartsFrom || ::lseek(Fd, 0, SEEK_CUR) != 0)
    {
        Bytes.resize(Size);
        return;
    }
    Bytes.reserve(Size);
    InParts(
        [Size, data = Bytes.data()](std::size_t Index)
        {
            const std::size_t begin = PartStart(Size, Index);
            MapPages(data + begin, PartStart(Size, Index + 1) - begin);
        });
    Bytes.resize(Size);
    // What a part could not read, the reading in order reads again from the start.
    if (ReadInParts(Fd, Bytes) && ::lseek(Fd, static_cast<off_t>(Size), SEEK_SET) == static_cast<off_t>(Size))
        Filled = Size;
}

// Reads into Bytes, which is sized to what the file is expected to hold and has its first Filled bytes, then
// appends whatever follows, up to Limit bytes in all. False with errno on a read error; Overflow set when
// the file had more than Limit.
bool ReadUpTo(int Fd, std::string &Bytes, std::size_t Filled, std::uint64_t Limit, bool &Overflow)
{
    std::size_t filled = Filled;
    while (filled < Bytes.size())
    {
        ssize_t got = ::read(Fd, Bytes.data() + filled, Bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
        {
            Bytes.resize(filled); // it shrank since
            return true;
        }
        filled += static_cast<std::size_t>(got);
    }
    char chunk[BufferSize];
    for (;;)
    {
        ssize_t got = ::read(Fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (Bytes.size() + static_cast<std::size_t>(got) > Limit)
        {
            Overflow = true;
            return true;
        }
        Bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// Six letters and digits for a temporary name.
std::string RandomSuffix()
{
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
    {
        const auto seed = static_cast<unsigned>(::getpid()) ^ static_cast<unsigned>(std::time(nullptr));
        for (std::size_t i = 0; i < sizeof random; ++i)
            random[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix;
    for (unsigned char byte : random)
        suffix += Letters[byte % (sizeof Letters - 1)];
    return suffix;
}

// The hidden temporary name of a save of Target: ".NAME.stravio-XXXXXX" in its directory.
std::string TempPrefix(const std::string &Target)
{
    return "." + std::filesystem::path(Target).filename().string() + TempInfix;
}

// Removes the temporary files of earlier saves of Target that were killed between naming and renaming them.
// A save in progress holds a lock on its file, so only those whose writer is gone are removed.
void RemoveStrayTemporaries(const std::string &Directory, const std::string &Target)
{
    const std::string prefix = TempPrefix(Target);
    DIR *dir = ::opendir(Directory.c_str());
    if (dir == nullptr)
        return;
    while (const dirent *entry = ::readdir(dir))
    {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = Directory + "/" + std::string(name);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;

        struct stat info
        {
        };

        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

bool ReadOnly(const std::string &Target, const struct stat &Info)
{
    // The user's own protection holds for every save, root's included.
    return (Info.st_mode & 0222) == 0 || ::access(Target.c_str(), W_OK) != 0;
}

std::string DirectoryOf(const std::string &Target)
{
    std::string directory = std::filesystem::path(Target).parent_path().string();
    return directory.empty() ? "." : directory;
}
} // namespace

std::string SystemReason(int Error)
{
    return std::strerror(Error);
}

void SetReadLimit(std::uint64_t Bytes)
{
    GReadLimit = Bytes;
}

std::uint64_t ReadLimit()
{
    return GReadLimit;
}

void SetFileIOFaultHook(std::function<void(const char *Step)> Hook)
{
    GFaultHook = std::move(Hook);
}

std::string ReadFileBytes(const std::string &FileName)
{
    const int named = NamedDescriptor(FileName);
    int fd = named >= 0 ? DuplicateDescriptor(named) : ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw EFOpenError(FileName, SystemReason(errno));

    struct stat info
    {
    };

    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode))
    {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw EFOpenError(FileName, SystemReason(error));
    }
    std::string bytes;
    std::size_t filled = 0;
    bool overflow = false;
    bool ok = false;
    try
    {
        std::uint64_t limit = GReadLimit;
        if (S_ISREG(info.st_mode))
        {
            // By its size, and a little past it for a file that grows while it is read.
            limit = std::max<std::uint64_t>(limit, static_cast<std::uint64_t>(info.st_size));
            StartRegularFile(fd, static_cast<std::size_t>(info.st_size), bytes, filled);
        }
        ok = ReadUpTo(fd, bytes, filled, limit, overflow);
    }
    catch (const std::bad_alloc &)
    {
        ::close(fd);
        throw EFNoMemoryError(FileName);
    }
    catch (const std::length_error &)
    {
        ::close(fd);
        throw EFNoMemoryError(FileName);
    }
    const int error = errno;
    ::close(fd);
    if (!ok)
        throw EFOpenError(FileName, SystemReason(error));
    if (overflow)
        throw EFTooLargeError(FileName);
    return bytes;
}

TAtomicFile::TAtomicFile(std::string FileName)
    : FFileName(std::move(FileName))
{
    if (const int named = NamedDescriptor(FFileName); named >= 0)
    {
        FFd = DuplicateDescriptor(named);
        if (FFd < 0)
            throw EFCreateError(FFileName, SystemReason(errno));
        FInPlace = true;
        return;
    }

    struct stat info
    {
    };

    // A pipe, a terminal or a device is opened by the name given, which the system follows itself: a link
    // into /proc/self/fd names a pipe that no path leads to.
    if (::stat(FFileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    {
        if (S_ISDIR(info.st_mode))
            throw EFCreateError(FFileName, SystemReason(EISDIR));
        Step("open");
        FFd = ::open(FFileName.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (FFd < 0)
            throw EFCreateError(FFileName, SystemReason(errno));
        FInPlace = true;
        return;
    }
    FTarget = ResolveLinks(FFileName);
    bool exists = ::stat(FTarget.c_str(), &info) == 0;
    if (exists && ReadOnly(FTarget, info))
        throw EFReadOnlyError(FFileName);
    const std::string directory = DirectoryOf(FTarget);
    RemoveStrayTemporaries(directory, FTarget);
    OpenTemporary(directory);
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

void TAtomicFile::OpenTemporary(const std::string &Directory)
{
    Step("open");
    FFd = ::open(Directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (FFd >= 0)
    {
        FUnnamed = true;
        return;
    }
    // Not every file system has unnamed files: a hidden one then, locked so that no other save takes it for a
    // stray while this one runs.
    std::string pattern = Directory + "/" + TempPrefix(FTarget) + "XXXXXX";
    FFd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (FFd < 0)
        throw EFCreateError(FFileName, SystemReason(errno));
    FTempName = pattern;
    ::flock(FFd, LOCK_EX);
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
            // In runs, so that a large text's first pages are on their way to the disk while the rest is
            // still being copied.
            for (std::size_t at = 0; at < Bytes.size(); at += WriteBackRun)
                WriteOut(Bytes.substr(at, WriteBackRun));
            return;
        }
    }
    FBuffer.append(Bytes);
}

void TAtomicFile::Flush()
{
    if (!FBuffer.empty())
        WriteOut(FBuffer);
    FBuffer.clear();
}

void TAtomicFile::WriteOut(std::string_view Bytes)
{
    if (!WriteAll(FFd, Bytes))
        Fail(errno);
    FWritten += Bytes.size();
    // A large file's pages start on their way to the disk while the rest is written, so that the fsync at
    // the end waits for the last of them only. It is a request: a system that ignores it loses nothing.
    if (!FInPlace && FWritten - FWriteBackFrom >= WriteBackRun)
    {
        ::sync_file_range(FFd,
                          static_cast<off_t>(FWriteBackFrom),
                          static_cast<off_t>(FWritten - FWriteBackFrom),
                          SYNC_FILE_RANGE_WRITE);
        FWriteBackFrom = FWritten;
    }
}

void TAtomicFile::Fail(int Error)
{
    throw EFCreateError(FFileName, SystemReason(Error));
}

void TAtomicFile::Commit()
{
    Flush();
    if (FInPlace)
    {
        FCommitted = true;
        int fd = FFd;
        FFd = -1;
        if (::close(fd) != 0)
            Fail(errno);
        return;
    }
    Step("fsync");
    if (::fsync(FFd) != 0)
        Fail(errno);
    const std::string directory = DirectoryOf(FTarget);
    if (FUnnamed)
    {
        // Named only now that it is complete; the lock keeps the next save from taking it for a stray in the
        // instant before the rename.
        ::flock(FFd, LOCK_EX);
        const std::string fdPath = "/proc/self/fd/" + std::to_string(FFd);
        for (int attempt = 0; FTempName.empty(); ++attempt)
        {
            // linkat creates the name, and fails when it is taken.
            const std::string name = directory + "/" + TempPrefix(FTarget) + RandomSuffix();
            Step("link");
            if (::linkat(AT_FDCWD, fdPath.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                FTempName = name;
            else if (errno != EEXIST || attempt > 100)
                Fail(errno);
        }
    }
    Step("rename");
    if (::rename(FTempName.c_str(), FTarget.c_str()) != 0)
        Fail(errno);
    FCommitted = true;
    int fd = FFd;
    FFd = -1;
    Step("close");
    ::close(fd);
    // Make the rename itself durable.
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        Step("fsync-directory");
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

void TAtomicFile::DropReplacedCache() const
{
    if (FInPlace)
        return;
    const int fd = ::open(FTarget.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool IsReadOnlyFile(const std::string &FileName)
{
    const std::string target = ResolveLinks(FileName);

    struct stat info
    {
    };

    return ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ReadOnly(target, info);
}

void WriteFileAtomically(const std::string &FileName, std::string_view Bytes)
{
    TAtomicFile file(FileName);
    file.Write(Bytes);
    file.Commit();
}
