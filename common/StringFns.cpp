// Small text routines shared across the editor.
#include "common/StringFns.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/InParts.h"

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

bool StartsWithNoCase(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && EqualsNoCase(Text.substr(0, Prefix.size()), Prefix);
}

bool EndsWithNoCase(std::string_view Text, std::string_view Suffix)
{
    return Text.size() >= Suffix.size() && EqualsNoCase(Text.substr(Text.size() - Suffix.size()), Suffix);
}

int CompareNoCase(std::string_view A, std::string_view B)
{
    const std::size_t common = std::min(A.size(), B.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const auto a = static_cast<unsigned char>(AsciiLower(A[i]));
        const auto b = static_cast<unsigned char>(AsciiLower(B[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
}

void SortNoCase(std::vector<std::string> &Names)
{
    std::sort(Names.begin(),
              Names.end(),
              [](const std::string &A, const std::string &B)
              {
                  const int order = CompareNoCase(A, B);
                  return order != 0 ? order < 0 : A < B;
              });
}

void SortUniqueNoCase(std::vector<std::string> &Names)
{
    std::sort(
        Names.begin(), Names.end(), [](const std::string &A, const std::string &B) { return CompareNoCase(A, B) < 0; });
    Names.erase(std::unique(Names.begin(), Names.end(), EqualsNoCase), Names.end());
}

namespace
{
// The top bit of every byte of Word that equals the byte repeated in Pattern, and no other bit: the sum of
// a byte's low seven bits and 0x7F carries into its top bit unless they are all zero, and never into the
// next byte.
std::uint64_t BytesEqual(std::uint64_t Word, std::uint64_t Pattern)
{
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = Word ^ Pattern;
    return ~(((x & Low7) + Low7) | x | Low7);
}

// Whether every LF of Text has a CR right before it and every CR an LF right after it, the byte before Text
// being a CR when AfterCR.
bool BreaksPaired(std::string_view Text, bool AfterCR)
{
    // Eight bytes at a time, or sixteen where the processor compares them at once: each byte's LF mark must be
    // the mark of a CR in the byte before it, the last byte of one word being the byte before the first of the
    // next. A file of short lines is looked at without a call per line.
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i crs = _mm_set1_epi8('\r');
    const __m128i lfs = _mm_set1_epi8('\n');
    unsigned crBefore = AfterCR ? 1 : 0;
    for (; Text.size() - at >= 16; at += 16)
    {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Text.data() + at));
        const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, crs)));
        const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lfs)));
        if (lf != (((cr << 1) | crBefore) & 0xFFFFu))
            return false;
        crBefore = cr >> 15;
    }
    AfterCR = crBefore != 0;
#endif
    constexpr std::uint64_t CRs = 0x0D0D0D0D0D0D0D0Du;
    constexpr std::uint64_t LFs = 0x0A0A0A0A0A0A0A0Au;
    std::uint64_t carried = AfterCR ? 0x80 : 0; // the mark of a CR in the byte before, moved to the first byte
    for (; Text.size() - at >= 8; at += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, Text.data() + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        const std::uint64_t cr = BytesEqual(word, CRs);
        if (BytesEqual(word, LFs) != ((cr << 8) | carried))
            return false;
        carried = cr >> 56;
    }
    bool afterCR = carried != 0;
    for (; at < Text.size(); ++at)
    {
        if ((Text[at] == '\n') != afterCR)
            return false;
        afterCR = Text[at] == '\r';
    }
    return true;
}
} // namespace

bool LinesEndInCRLF(std::string_view Text)
{
    // The last line ends in CR LF too; an LF there has its CR, and the check of pairs sees to the rest.
    if (!Text.empty() && Text.back() != '\n')
        return false;
    if (Text.size() < InPartsFrom)
        return BreaksPaired(Text, false);
    return InEveryPart(
        [&](std::size_t Index)
        {
            const std::size_t begin = PartStart(Text.size(), Index);
            const std::string_view part = Text.substr(begin, PartStart(Text.size(), Index + 1) - begin);
            return BreaksPaired(part, begin > 0 && Text[begin - 1] == '\r');
        });
}

std::string_view TrimSpaces(std::string_view Text)
{
    const std::size_t first = Text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return Text.substr(first, Text.find_last_not_of(' ') - first + 1);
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
