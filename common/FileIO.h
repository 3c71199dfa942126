// Reading whole files and replacing files atomically.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The bytes of a file. A regular file is read by its size; any other file (a device, a pipe) up to the read
// limit. EFOpenError with the system's reason when it cannot be read, EFTooLargeError beyond the limit,
// EFNoMemoryError when memory runs out. /dev/stdin, /dev/fd/N and the like read the descriptor this process
// has.
std::string ReadFileBytes(const std::string &FileName);

// The most bytes read from a file that is not a regular file, and how far a regular file may grow past its size
// while it is read: 1 GiB unless set (the editor and stravio take it from their settings).
void SetReadLimit(std::uint64_t Bytes);
std::uint64_t ReadLimit();

// Writes a file so that a crash or a full disk never leaves it half-written: the bytes go to an unnamed
// temporary file in the target's directory (O_TMPFILE; a hidden ".NAME.stravio-XXXXXX" where the file system
// lacks it), which Commit flushes to disk, names and renames over the target. A temporary file that a killed
// save left behind is removed by the next save of the same file. A symbolic link is followed (the file it
// names is replaced, the link stays); a target that is not a regular file (a pipe, a terminal, /dev/null) is
// written in place, and so is a name that stands for one of this process's descriptors (/dev/stdout,
// /dev/fd/N). A target without write permission is not replaced (EFReadOnlyError). Every other failure
// raises EFCreateError with the target's name and the system's reason, and leaves the old file as it was; a
// writer destroyed without Commit leaves nothing behind.
class TAtomicFile
{
public:
    explicit TAtomicFile(std::string FileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    void Write(std::string_view Bytes);
    void Commit();
    // Has the system drop its cache of the file this one is to replace. The rename of a commit frees the old
    // file's pages otherwise, which for a large file holds the commit up; a writer that is still busy can pay
    // for it on a thread of its own beforehand. The old file itself stays as it is.
    void DropReplacedCache() const;

    const std::string &FileName() const
    {
        return FFileName;
    }

private:
    void Flush();
    void WriteOut(std::string_view Bytes);
    [[noreturn]] void Fail(int Error);
    void OpenTemporary(const std::string &Directory);

    std::string FFileName;
    std::string FTarget;   // the file actually replaced (the link's target for a symbolic link)
    std::string FTempName; // the hidden name of the temporary file, once it has one
    bool FInPlace = false; // a device or pipe, written directly
    bool FUnnamed = false; // the temporary file has no name yet (O_TMPFILE)
    int FFd = -1;
    std::string FBuffer;
    std::uint64_t FWritten = 0;       // bytes in the file so far
    std::uint64_t FWriteBackFrom = 0; // where the bytes not yet sent to the disk begin
    bool FCommitted = false;
};

// True when FileName (or the file its symbolic links name) exists as a regular file that a save would refuse to
// replace: one without any write permission, or one that this user may not write.
bool IsReadOnlyFile(const std::string &FileName);

// Replaces a file with the given bytes through TAtomicFile.
void WriteFileAtomically(const std::string &FileName, std::string_view Bytes);

// Called with the name of each step of a save just before its system call ("open", "write", "fsync", "link",
// "rename", ...); tests kill the process there to show what a crash at that point leaves. None by default.
void SetFileIOFaultHook(std::function<void(const char *Step)> Hook);
