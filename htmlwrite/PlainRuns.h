// Finding where a run of bytes that need no escaping ends, eight bytes at a time: the writer's texts are mostly
// such runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace PlainRuns
{
constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t Highs = 0x8080808080808080ULL;

// Nonzero when some byte of Word is C. (The bit it sets may be off by a byte; only zero or not counts.)
constexpr std::uint64_t HasByte(std::uint64_t Word, unsigned char C)
{
    const std::uint64_t x = Word ^ (Ones * C);
    return (x - Ones) & ~x & Highs;
}

// Nonzero when some byte of Word is below N (N at most 0x80) or has its high bit set.
constexpr std::uint64_t HasBelowOrHigh(std::uint64_t Word, unsigned char N)
{
    return ((Word - Ones * N) | Word) & Highs;
}

// The end of the run of Plain bytes that starts at Pos. Stops(Word) is nonzero when a word of eight bytes
// may hold a byte that is not plain; such a word is then looked at byte by byte.
template <class TStops>
std::size_t RunEnd(std::string_view Text, std::size_t Pos, const std::array<bool, 256> &Plain, TStops Stops)
{
    for (std::uint64_t word; Pos + 8 <= Text.size(); Pos += 8)
    {
        std::memcpy(&word, Text.data() + Pos, 8);
        if (Stops(word))
            break;
    }
    while (Pos < Text.size() && Plain[static_cast<unsigned char>(Text[Pos])])
        ++Pos;
    return Pos;
}
} // namespace PlainRuns
