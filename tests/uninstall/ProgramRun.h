// Runs one of the built programs as a real process, in a directory and environment of the test's choosing.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

struct TProgramResult
{
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadText(const std::string &File)
{
    std::ifstream in(File, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string BuiltProgram(const std::string &Name)
{
    const char *dir = std::getenv("STRAVIO_BIN_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + Name;
}

// Env: "NAME=value" entries set for the run, "NAME" entries removed. No display is ever passed on, so that no
// message box waits for a click. ExtraFd: a descriptor number left open (and inheritable) in the child.
inline TProgramResult RunProgram(const std::string &Program,
                                 const std::vector<std::string> &Args,
                                 const std::string &WorkDir,
                                 const std::vector<std::string> &Env = {},
                                 int ExtraFd = -1)
{
    const std::string outFile = WorkDir + "/.stdout", errFile = WorkDir + "/.stderr";
    const pid_t child = fork();
    if (child == 0)
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto &e : Env)
        {
            const auto eq = e.find('=');
            if (eq == std::string::npos)
            {
                unsetenv(e.c_str());
            }
            else
            {
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
        }
        if (chdir(WorkDir.c_str()) != 0)
        {
            _exit(126);
        }
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (ExtraFd >= 0)
        {
            dup2(null, ExtraFd);
        }
        std::vector<char *> argv{const_cast<char *>(Program.c_str())};
        for (const auto &a : Args)
        {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(Program.c_str(), argv.data());
        _exit(127);
    }
    TProgramResult result;
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    {
        result.ExitCode = WEXITSTATUS(status);
    }
    result.Out = ReadText(outFile);
    result.Err = ReadText(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}
