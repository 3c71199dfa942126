// fork and execv with a close-on-exec pipe that tells the parent whether the exec worked.
#include "uninstall/uProcess.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Turns a command line into a running process and its end into an exit code, with no shell
// involved. A caller splits the line into words, resolves the first word to an executable path,
// then passes that path and all the words on to be run. Parent and child share a pipe: silence on
// it means the new program took over, bytes on it mean it did not. When the caller holds the
// terminal, it is lent to the child's process group and taken back after the child has ended.
extern char **environ;

// Scans once from left to right, and quoted and bare pieces that touch join into one word: a'b
// c'"d" gives the single word ab cd. A backslash that is the very last character is kept as an
// ordinary one.
std::optional<std::vector<std::string>> SplitCommandLine(std::string_view Line)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false; // a word has begun, even if it is still empty ('' is a word)
    for (std::size_t i = 0; i < Line.size(); ++i)
    {
        const char c = Line[i];
        if (c == ' ' || c == '\t' || c == '\n')
        {
            if (inWord)
            {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        }
        else if (c == '\'')
        {
            const auto end = Line.find('\'', i + 1);
            if (end == std::string_view::npos)
            {
                return std::nullopt;
            }
            word.append(Line.substr(i + 1, end - i - 1));
            // Rests on the closing quote; the loop's own step then moves past it.
            i = end;
            inWord = true;
        }
        else if (c == '"')
        {
            ++i;
            for (; i < Line.size() && Line[i] != '"'; ++i)
            {
                if (Line[i] == '\\' && i + 1 < Line.size())
                {
                    const char next = Line[i + 1];
                    // Both characters vanish: this step reaches the newline and the loop's step
                    // passes it.
                    if (next == '\n')
                    {
                        ++i;
                        continue;
                    }
                    // Before any other character the backslash stays, so "a\b" keeps all three
                    // characters while "a\\b" loses one backslash.
                    if (next == '$' || next == '`' || next == '"' || next == '\\')
                    {
                        ++i;
                    }
                }
                word += Line[i];
            }
            if (i >= Line.size())
            {
                return std::nullopt;
            }
            inWord = true;
        }
        else if (c == '\\' && i + 1 < Line.size())
        {
            ++i;
            if (Line[i] != '\n')
            {
                word += Line[i];
                inWord = true;
            }
        }
        else
        {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
    {
        words.push_back(std::move(word));
    }
    return words;
}

namespace
{

bool IsExecutableFile(const std::string &Path)
{
    struct stat st;
    return stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(Path.c_str(), X_OK) == 0;
}

std::string SearchPath()
{
    if (const char *path = getenv("PATH"))
    {
        return path;
    }
    std::string defaultPath(256, '\0');
    const std::size_t n = confstr(_CS_PATH, defaultPath.data(), defaultPath.size());
    // confstr counts the terminating null, which must not become part of the last directory's
    // name.
    defaultPath.resize(n > 0 ? n - 1 : 0);
    return defaultPath;
}

// The child's side: never returns. The errno of a failure goes up the pipe.
[[noreturn]] void ExecChild(int ReportFd, bool TakeTerminal, const std::string &Program, char *const Argv[])
{
    setpgid(0, 0);
    if (TakeTerminal)
    {
        // A background group may not take the terminal unless it ignores the stop signal for it.
        signal(SIGTTOU, SIG_IGN);
        // Done before the exec, so the program already owns the terminal when it first reads from
        // it.
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
    }
    // Only standard input, output and error go to the uninstall command; the report pipe closes on exec too.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    {
        const long max = sysconf(_SC_OPEN_MAX);
        for (long fd = 3; fd < (max > 0 ? max : 65536); ++fd)
        {
            // The pipe must survive to carry the errno; it was opened with O_CLOEXEC, so a
            // successful exec still closes it.
            if (fd != ReportFd)
            {
                close(static_cast<int>(fd));
            }
        }
    }
    execve(Program.c_str(), Argv, environ);
    // Reached only when execve failed; saved now because write may change errno.
    const int error = errno;
    while (write(ReportFd, &error, sizeof error) < 0 && errno == EINTR)
    {
    }
    // Skips the exit handlers and stdio buffers copied from the parent, which would otherwise run
    // or be flushed twice.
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
    const std::string path = SearchPath();
    std::size_t start = 0;
    // For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14 ends the loop.
    while (start <= path.size())
    {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos)
        {
            end = path.size();
        }
        const std::string dir = path.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/')
        {
            const std::string candidate = dir + (dir.back() == '/' ? "" : "/") + Word;
            if (IsExecutableFile(candidate))
            {
                return candidate;
            }
        }
        start = end + 1;
    }
    return {};
}

std::optional<int> RunProgramAndWait(const std::string &Program, const std::vector<std::string> &Args)
{
    std::vector<char *> argv;
    for (const auto &a : Args)
    {
        // These pointers borrow from Args, which must stay unchanged until the fork.
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
    {
        return std::nullopt;
    }
    // Asked before the fork, since the child may change the foreground group at once.
    const bool takeTerminal = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp();
    const pid_t child = fork();
    if (child < 0)
    {
        close(report[0]);
        close(report[1]);
        return std::nullopt;
    }
    if (child == 0)
    {
        close(report[0]);
        ExecChild(report[1], takeTerminal, Program, argv.data());
    }
    // Also here, so that the group exists whichever process runs first.
    setpgid(child, child);
    // While the parent holds a write end, the read below could never see end of file.
    close(report[1]);
    int execError = 0;
    ssize_t got;
    // Blocks until the exec closes the pipe (0 bytes) or the child reports an errno.
    while ((got = read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR)
    {
    }
    close(report[0]);

    int status = 0;
    // Also waits after a failed exec, so that no zombie is left.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (takeTerminal)
    {
        // The caller's group is in the background by now, and taking the terminal back would
        // otherwise stop it.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(STDIN_FILENO, getpgrp());
        signal(SIGTTOU, SIG_DFL);
    }
    if (got != 0)
    {
        return std::nullopt;
    }
    // A program ended by signal 15 gives 143.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}
