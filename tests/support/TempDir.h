// A fresh directory under the system's temporary directory for one test, removed with its contents at the end.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include <stdlib.h>

// Owns one directory from construction to destruction, and hands out its path and paths of names
// in it.
class TTempDir
{
public:
    explicit TTempDir(std::string_view Prefix = "stravio-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(Prefix) + "-XXXXXX")).string();
        // mkdtemp overwrites the six X in place, so the buffer must be writable and holds the real
        // path afterwards.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary directory from " + pattern);
        FPath = pattern;
    }

    ~TTempDir()
    {
        // With an error code a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }

    // A copy would remove the directory while the other object still uses it.
    TTempDir(const TTempDir &) = delete;
    TTempDir &operator=(const TTempDir &) = delete;

    const std::string &Path() const
    {
        return FPath;
    }

    std::string operator/(std::string_view Name) const
    {
        return FPath + "/" + std::string(Name);
    }

private:
    std::string FPath;
};
