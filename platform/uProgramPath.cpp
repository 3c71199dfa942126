// Program location from /proc, user directories from the XDG base directory variables.
#include "platform/uProgramPath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{

std::string BaseDir(const char *Variable, const char *BelowHome)
{
    const char *Value = std::getenv(Variable);
    if (Value != nullptr && Value[0] == '/')
    {
        return Value;
    }
    return HomeDir() + BelowHome;
}

} // namespace

std::string ProgramFile()
{
    std::error_code Ec;
    const auto Path = std::filesystem::read_symlink("/proc/self/exe", Ec);
    return Ec ? std::string() : Path.string();
}

std::string ProgramDir()
{
    const std::string File = ProgramFile();
    const auto Slash = File.rfind('/');
    return Slash == std::string::npos ? std::string("./") : File.substr(0, Slash + 1);
}

bool FilesBesideProgram()
{
    std::error_code Ec;
    return std::filesystem::is_directory(ProgramDir() + "hwtimages", Ec);
}

std::string ProgramFilesDir()
{
    if (FilesBesideProgram())
    {
        return ProgramDir();
    }
    return std::filesystem::path(ProgramDir() + STRAVIO_DATA_FROM_BIN).lexically_normal().string() + "/";
}

std::string ProgramTitle()
{
    std::string Name = std::filesystem::path(ProgramFile()).stem().string();
    return Name.empty() ? std::string("Stravio") : Name;
}

std::string HomeDir()
{
    const char *Home = std::getenv("HOME");
    return Home != nullptr ? Home : "";
}

std::string DataHome()
{
    return BaseDir("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHome()
{
    return BaseDir("XDG_CONFIG_HOME", "/.config");
}
