// stravio check, as the program runs it: the check is a helper program of its own, which this one becomes.
// The check needs Qt's network module, and loading that would cost every other command its start-up.
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "cli/uCliCommands.h"
#include "common/Errors.h"
#include "platform/uProgramPath.h"

namespace
{
// Beside the program in a build tree, in the installed tree's helper directory otherwise. Only ever by the
// program's own place: a program whose place is unknown runs no helper found from the current directory.
std::string CheckProgram()
{
    const std::string dir = ProgramDir();
    if (dir.front() != '/')
    {
        throw std::runtime_error(
            "the link check's helper program cannot be found: this program's own place is unknown");
    }
    std::error_code ec;
    const std::string beside = dir + "stravio-check";
    if (std::filesystem::exists(beside, ec))
        return beside;
    return std::filesystem::path(dir + STRAVIO_HELPERS_FROM_BIN + "/stravio-check").lexically_normal().string();
}
} // namespace

int CheckCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    const std::string program = CheckProgram();
    std::vector<std::string> words{program};
    words.insert(words.end(), Args.begin(), Args.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // What this process still holds for its streams goes out before the helper takes them over.
    Out.flush();
    Err.flush();
    ::execv(program.c_str(), argv.data());
    throw EFOpenError(program, SystemReason(errno));
}
