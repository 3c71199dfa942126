// HTML's named character references: every name that browsers know, with the characters it stands for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

struct TNamedReference
{
    std::string_view Name; // without "&" and ";"
    char32_t First;
    char32_t Second; // 0 for the names that stand for one character
    // One of the old names that browsers also read without the ";".
    bool Legacy;
};

// Sorted by name, byte by byte.
extern const TNamedReference NamedReferenceTable[];
extern const std::size_t NamedReferenceCount;

// No name is longer than this, nor an old one longer than LegacyNameLimit.
inline constexpr std::size_t NamedReferenceLimit = 32;
inline constexpr std::size_t LegacyNameLimit = 6;

// The reference named exactly Name (letters are told apart by case), or none.
inline const TNamedReference *FindNamedReference(std::string_view Name)
{
    const TNamedReference *end = NamedReferenceTable + NamedReferenceCount;
    const TNamedReference *it = std::lower_bound(
        NamedReferenceTable, end, Name, [](const TNamedReference &R, std::string_view N) { return R.Name < N; });
    return it != end && it->Name == Name ? it : nullptr;
}

// The old name, read without ";", that is the longest beginning of Text, or none.
inline const TNamedReference *LongestLegacyName(std::string_view Text)
{
    for (std::size_t length = std::min(Text.size(), LegacyNameLimit); length >= 2; --length)
    {
        const TNamedReference *found = FindNamedReference(Text.substr(0, length));
        if (found != nullptr && found->Legacy)
            return found;
    }
    return nullptr;
}
