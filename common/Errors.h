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
