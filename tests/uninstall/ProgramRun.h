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
    std::ifstream In(File, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

inline std::string BuiltProgram(const std::string &Name)
{
    const char *Dir = std::getenv("STRAVIO_BIN_DIR");
    return std::string(Dir != nullptr ? Dir : ".") + "/" + Name;
}

// Env: "NAME=value" entries set for the run, "NAME" entries removed. No display is ever passed on, so that no
// message box waits for a click. ExtraFd: a descriptor number left open (and inheritable) in the child.
inline TProgramResult RunProgram(const std::string &Program,
                                 const std::vector<std::string> &Args,
                                 const std::string &WorkDir,
                                 const std::vector<std::string> &Env = {},
                                 int ExtraFd = -1)
{
    const std::string OutFile = WorkDir + "/.stdout", ErrFile = WorkDir + "/.stderr";
    const pid_t Child = fork();
    if (Child == 0)
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        for (const auto &E : Env)
        {
            const auto Eq = E.find('=');
            if (Eq == std::string::npos)
            {
                unsetenv(E.c_str());
            }
            else
            {
                setenv(E.substr(0, Eq).c_str(), E.substr(Eq + 1).c_str(), 1);
            }
        }
        if (chdir(WorkDir.c_str()) != 0)
        {
            _exit(126);
        }
        const int Null = open("/dev/null", O_RDONLY);
        dup2(Null, 0);
        dup2(open(OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        dup2(open(ErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (ExtraFd >= 0)
        {
            dup2(Null, ExtraFd);
        }
        std::vector<char *> Argv{const_cast<char *>(Program.c_str())};
        for (const auto &A : Args)
        {
            Argv.push_back(const_cast<char *>(A.c_str()));
        }
        Argv.push_back(nullptr);
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    TProgramResult Result;
    int Status = 0;
    if (Child > 0 && waitpid(Child, &Status, 0) == Child && WIFEXITED(Status))
    {
        Result.ExitCode = WEXITSTATUS(Status);
    }
    Result.Out = ReadText(OutFile);
    Result.Err = ReadText(ErrFile);
    std::filesystem::remove(OutFile);
    std::filesystem::remove(ErrFile);
    return Result;
}
