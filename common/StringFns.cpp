// Small text routines shared across the editor.
#include "common/StringFns.h"

#include <cerrno>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{
std::mutex HookMutex;

TShellOpenHook &Hook()
{
    static TShellOpenHook hook;
    return hook;
}

// Starts xdg-open in its own session with standard input from /dev/null; a detached thread reaps it so
// no zombie is left behind, and nobody waits for it.
void SpawnDetached(const std::string &Target)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string target = Target;
    char program[] = "xdg-open";
    char *argv[] = {program, target.data(), nullptr};
    pid_t opener = 0;
    int failed = posix_spawnp(&opener, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return;
    std::thread(
        [opener]
        {
            int status = 0;
            while (waitpid(opener, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}
} // namespace

std::size_t LastPos(std::string_view Pattern, std::string_view Text)
{
    if (Pattern.empty() || Pattern.size() > Text.size())
        return 0;
    // The last start at which the pattern matches, overlapping matches included.
    for (std::size_t start = Text.size() - Pattern.size() + 1; start-- > 0;)
    {
        if (Text.compare(start, Pattern.size(), Pattern) == 0)
            return start + 1;
    }
    return 0;
}

std::size_t PosIn(std::string_view Text, std::string_view Pattern)
{
    if (Pattern.empty())
        return 0;
    std::size_t found = Text.find(Pattern);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::string LeftPart(std::string_view Text, long long Count)
{
    if (Count <= 0)
        return {};
    return std::string(Text.substr(0, static_cast<std::size_t>(Count)));
}

std::string ReplaceAll(std::string_view Text, std::string_view Pattern, std::string_view Replacement)
{
    if (Pattern.empty())
        return std::string(Text);
    std::string result;
    result.reserve(Text.size());
    std::size_t from = 0;
    for (std::size_t found = Text.find(Pattern); found != std::string_view::npos; found = Text.find(Pattern, from))
    {
        result.append(Text.substr(from, found - from));
        result.append(Replacement);
        from = found + Pattern.size();
    }
    result.append(Text.substr(from));
    return result;
}

std::string AsciiLowerCopy(std::string_view Text)
{
    std::string out(Text);
    for (char &c : out)
        c = AsciiLower(c);
    return out;
}

bool EqualsNoCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
    {
        if (AsciiLower(A[i]) != AsciiLower(B[i]))
            return false;
    }
    return true;
}

std::string WithTrailingSlash(std::string Path)
{
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path;
}

void ShellOpen(const std::string &Target)
{
    TShellOpenHook hook;
    {
        std::lock_guard lock(HookMutex);
        hook = Hook();
    }
    if (hook)
        hook(Target);
    else
        SpawnDetached(Target);
}

void SetShellOpenHook(TShellOpenHook NewHook)
{
    std::lock_guard lock(HookMutex);
    Hook() = std::move(NewHook);
}
