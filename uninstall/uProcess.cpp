// fork and execv with a close-on-exec pipe that tells the parent whether the exec worked.
#include "uninstall/uProcess.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

std::optional<std::vector<std::string>> SplitCommandLine(std::string_view Line)
{
    std::vector<std::string> Words;
    std::string Word;
    bool InWord = false; // a word has begun, even if it is still empty ('' is a word)
    for (std::size_t I = 0; I < Line.size(); ++I)
    {
        const char C = Line[I];
        if (C == ' ' || C == '\t' || C == '\n')
        {
            if (InWord)
            {
                Words.push_back(std::move(Word));
                Word.clear();
                InWord = false;
            }
        }
        else if (C == '\'')
        {
            const auto End = Line.find('\'', I + 1);
            if (End == std::string_view::npos)
            {
                return std::nullopt;
            }
            Word.append(Line.substr(I + 1, End - I - 1));
            I = End;
            InWord = true;
        }
        else if (C == '"')
        {
            ++I;
            for (; I < Line.size() && Line[I] != '"'; ++I)
            {
                if (Line[I] == '\\' && I + 1 < Line.size())
                {
                    const char Next = Line[I + 1];
                    if (Next == '\n')
                    {
                        ++I;
                        continue;
                    }
                    if (Next == '$' || Next == '`' || Next == '"' || Next == '\\')
                    {
                        ++I;
                    }
                }
                Word += Line[I];
            }
            if (I >= Line.size())
            {
                return std::nullopt;
            }
            InWord = true;
        }
        else if (C == '\\' && I + 1 < Line.size())
        {
            ++I;
            if (Line[I] != '\n')
            {
                Word += Line[I];
                InWord = true;
            }
        }
        else
        {
            Word += C;
            InWord = true;
        }
    }
    if (InWord)
    {
        Words.push_back(std::move(Word));
    }
    return Words;
}

namespace
{

bool IsExecutableFile(const std::string &Path)
{
    struct stat St;
    return stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode) && access(Path.c_str(), X_OK) == 0;
}

std::string SearchPath()
{
    if (const char *Path = getenv("PATH"))
    {
        return Path;
    }
    std::string Default(256, '\0');
    const std::size_t N = confstr(_CS_PATH, Default.data(), Default.size());
    Default.resize(N > 0 ? N - 1 : 0);
    return Default;
}

// The child's side: never returns. The errno of a failure goes up the pipe.
[[noreturn]] void ExecChild(int ReportFd, bool TakeTerminal, const std::string &Program, char *const Argv[])
{
    setpgid(0, 0);
    if (TakeTerminal)
    {
        // A background group may not take the terminal unless it ignores the stop signal for it.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
    }
    // Only standard input, output and error go to the uninstall command; the report pipe closes on exec too.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    {
        const long Max = sysconf(_SC_OPEN_MAX);
        for (long Fd = 3; Fd < (Max > 0 ? Max : 65536); ++Fd)
        {
            if (Fd != ReportFd)
            {
                close(static_cast<int>(Fd));
            }
        }
    }
    execve(Program.c_str(), Argv, environ);
    const int Error = errno;
    while (write(ReportFd, &Error, sizeof Error) < 0 && errno == EINTR)
    {
    }
    _exit(127);
}

} // namespace

std::string FindProgram(const std::string &Word)
{
    if (Word.empty())
    {
        return {};
    }
    if (Word.find('/') != std::string::npos)
    {
        return IsExecutableFile(Word) ? Word : std::string();
    }
    const std::string Path = SearchPath();
    std::size_t Start = 0;
    while (Start <= Path.size())
    {
        std::size_t End = Path.find(':', Start);
        if (End == std::string::npos)
        {
            End = Path.size();
        }
        const std::string Dir = Path.substr(Start, End - Start);
        if (!Dir.empty() && Dir[0] == '/')
        {
            const std::string Candidate = Dir + (Dir.back() == '/' ? "" : "/") + Word;
            if (IsExecutableFile(Candidate))
            {
                return Candidate;
            }
        }
        Start = End + 1;
    }
    return {};
}

std::optional<int> RunProgramAndWait(const std::string &Program, const std::vector<std::string> &Args)
{
    std::vector<char *> Argv;
    for (const auto &A : Args)
    {
        Argv.push_back(const_cast<char *>(A.c_str()));
    }
    Argv.push_back(nullptr);

    int Report[2];
    if (pipe2(Report, O_CLOEXEC) != 0)
    {
        return std::nullopt;
    }
    const bool TakeTerminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
    const pid_t Child = fork();
    if (Child < 0)
    {
        close(Report[0]);
        close(Report[1]);
        return std::nullopt;
    }
    if (Child == 0)
    {
        close(Report[0]);
        ExecChild(Report[1], TakeTerminal, Program, Argv.data());
    }
    // Also here, so that the group exists whichever process runs first.
    setpgid(Child, Child);
    close(Report[1]);
    int ExecError = 0;
    ssize_t Got;
    while ((Got = read(Report[0], &ExecError, sizeof ExecError)) < 0 && errno == EINTR)
    {
    }
    close(Report[0]);

    int Status = 0;
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR)
    {
    }
    if (TakeTerminal)
    {
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
    }
    if (Got != 0)
    {
        return std::nullopt;
    }
    return WIFSIGNALED(Status) ? 128 + WTERMSIG(Status) : WEXITSTATUS(Status);
}
