// The failures that the user sees, with the system's own messages.
#pragma once

#include <stdexcept>
#include <string>

// A file that cannot be read: "Cannot open file %s".
class EFOpenError : public std::runtime_error
{
public:
    explicit EFOpenError(const std::string &FileName)
        : std::runtime_error("Cannot open file " + FileName)
    {
    }
};

// A file that cannot be written: "Cannot create file %s".
class EFCreateError : public std::runtime_error
{
public:
    explicit EFCreateError(const std::string &FileName)
        : std::runtime_error("Cannot create file " + FileName)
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
