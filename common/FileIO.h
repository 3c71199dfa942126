// Reading whole files and replacing files atomically.
#pragma once

#include <string>
#include <string_view>

// The bytes of a file; EFOpenError when it cannot be read.
std::string ReadFileBytes(const std::string &FileName);

// Writes a file so that a crash or a full disk never leaves it half-written: the bytes go to a temporary file
// beside the target, which Commit flushes to disk and renames over it. A symbolic link is followed (the file
// it names is replaced, the link stays); a target that is not a regular file (a pipe, a terminal, /dev/null)
// is written in place. Every failure raises EFCreateError with the target's name and leaves the old file as
// it was; a writer destroyed without Commit removes its temporary file.
class TAtomicFile
{
public:
    explicit TAtomicFile(std::string FileName);
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    void Write(std::string_view Bytes);
    void Commit();

    const std::string &FileName() const
    {
        return FFileName;
    }

private:
    void Flush();
    void Fail();

    std::string FFileName;
    std::string FTarget;   // the file actually replaced (the link's target for a symbolic link)
    std::string FTempName; // empty when writing in place
    int FFd = -1;
    std::string FBuffer;
    bool FCommitted = false;
};

// Replaces a file with the given bytes through TAtomicFile.
void WriteFileAtomically(const std::string &FileName, std::string_view Bytes);
