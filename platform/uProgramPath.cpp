// Program location from /proc, user directories from the XDG base directory variables.
#include "platform/uProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

// A relative or empty value is ignored like an unset one, as the XDG rules ask. BelowHome must
// start with "/", because it is appended to HOME directly.
std::string BaseDir(const char *Variable, const char *BelowHome)
{
    const char *value = std::getenv(Variable);
    if (value != nullptr && value[0] == '/')
    {
        return value;
    }
    return HomeDir() + BelowHome;
}

} // namespace

std::string ProgramFile()
{
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ProgramDir()
{
    const std::string file = ProgramFile();
    const auto slash = file.rfind('/');
    // Keeps the slash, so callers can append a name directly: "/usr/bin/app" gives "/usr/bin/". An
    // unknown program file falls back to the working directory.
    return slash == std::string::npos ? std::string("./") : file.substr(0, slash + 1);
}

bool FilesBesideProgram()
{
    std::error_code ec;
    return std::filesystem::is_directory(ProgramDir() + "hwtimages", ec);
}

std::string ProgramFilesDir()
{
    if (FilesBesideProgram())
    {
        return ProgramDir();
    }
    // lexically_normal folds ".." in the text without touching the disk, so "/usr/bin/../share/x"
    // becomes "/usr/share/x" even if nothing exists there.
    return std::filesystem::path(ProgramDir() + STRAVIO_DATA_FROM_BIN).lexically_normal().string() + "/";
}

std::string ProgramTitle()
{
    std::string name = std::filesystem::path(ProgramFile()).stem().string();
    return name.empty() ? std::string("Stravio") : name;
}

std::string HomeDir()
{
    const char *home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

std::string DataHome()
{
    return BaseDir("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHome()
{
    return BaseDir("XDG_CONFIG_HOME", "/.config");
}
