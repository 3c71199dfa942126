// The failures that the user sees, with the system's own messages.
#pragma once

#include <stdexcept>
#include <string>

// A failed operation on a file: the file's name, and the system's reason when there is one.
class EFileError : public std::runtime_error
{
public:
    const std::string &FileName() const
    {
        return FFileName;
    }

    // The system's text for what went wrong ("No space left on device"), empty when none applies.
    const std::string &Reason() const
    {
        return FReason;
    }

protected:
    EFileError(const std::string &Message, std::string FileName, std::string Reason)
        : std::runtime_error(Message)
        , FFileName(std::move(FileName))
        , FReason(std::move(Reason))
    {
    }

    static std::string WithReason(std::string Message, const std::string &Reason)
    {
        return Reason.empty() ? Message : Message + ": " + Reason;
    }

private:
    std::string FFileName;
    std::string FReason;
};

// A file that cannot be read: "Cannot open file %s", and ": reason" when the system gave one.
class EFOpenError : public EFileError
{
public:
    explicit EFOpenError(const std::string &FileName, const std::string &Reason = std::string())
        : EFileError(WithReason("Cannot open file " + FileName, Reason), FileName, Reason)
    {
    }

protected:
    using EFileError::EFileError;
};

// A file that cannot be written: "Cannot create file %s", and ": reason" when the system gave one.
class EFCreateError : public EFileError
{
public:
    explicit EFCreateError(const std::string &FileName, const std::string &Reason = std::string())
        : EFileError(WithReason("Cannot create file " + FileName, Reason), FileName, Reason)
    {
    }

protected:
    using EFileError::EFileError;
};

// A file that the user has made read-only is not replaced: "%s is read-only".
class EFReadOnlyError : public EFCreateError
{
public:
    explicit EFReadOnlyError(const std::string &FileName)
        : EFCreateError(FileName + " is read-only", FileName, "read-only")
    {
    }
};

// A file beyond what is read at once (a device or a file that never ends): "%s is too large".
class EFTooLargeError : public EFOpenError
{
public:
    explicit EFTooLargeError(const std::string &FileName)
        : EFOpenError(FileName + " is too large", FileName, "too large")
    {
    }
};

// A file in which the reader finds no folder and no link (a text or binary file): reading it would empty
// the tree, so it is refused.
class ENoLinksError : public std::runtime_error
{
public:
    explicit ENoLinksError(const std::string &FileName)
        : std::runtime_error(FileName + " holds no links or folders")
    {
    }
};

// Memory ran out while a file was read: "Not enough memory to read %s".
class EFNoMemoryError : public EFOpenError
{
public:
    explicit EFNoMemoryError(const std::string &FileName)
        : EFOpenError("Not enough memory to read " + FileName, FileName, "not enough memory")
    {
    }
};

// The system's text for an error number, as strerror gives it.
std::string SystemReason(int Error);
