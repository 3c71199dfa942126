// Work on a large text or buffer shared out among a few threads: passes over a file of a hundred megabytes
// are bound by what one core can read of memory, and several cores read more.
#pragma once

#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

// From how many bytes on a pass is worth sharing out.
inline constexpr std::size_t InPartsFrom = 4 << 20;
// How many parts a shared pass is cut into.
inline constexpr std::size_t PartCount = 4;

// Where part Index of PartCount begins in Size bytes (Size itself for Index PartCount).
inline std::size_t PartStart(std::size_t Size, std::size_t Index)
{
    return Size / PartCount * Index + (Index == PartCount ? Size % PartCount : 0);
}

// Runs Part(Index) for every Index below PartCount, all but the first on threads of their own (on this one
// when no thread can be had), and returns once all have. Part must not throw.
template <class TPart>
void InParts(const TPart &Part)
{
    std::vector<std::thread> helpers;
    helpers.reserve(PartCount);
    for (std::size_t index = 1; index < PartCount; ++index)
    {
        try
        {
            helpers.emplace_back(Part, index);
        }
        catch (const std::system_error &)
        {
            Part(index);
        }
    }
    Part(std::size_t{0});
    for (std::thread &helper : helpers)
        helper.join();
}

// InParts for a test of the whole: true when Part(Index) came out true for every part.
template <class TPart>
bool InEveryPart(const TPart &Part)
{
    std::atomic<bool> every{true};
    InParts(
        [&](std::size_t Index)
        {
            if (!Part(Index))
                every = false;
        });
    return every;
}
