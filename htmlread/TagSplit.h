// The rule by which SplitTag cuts the inside of a start tag into items, for callers with storage of their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace TagSplitDetail
{
// The characters with a rule of their own; runs of any other are copied in one go.
constexpr std::array<bool, 256> MakeSpecials()
{
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view(" \t\r\n\"'="))
        t[c] = true;
    return t;
}

inline constexpr std::array<bool, 256> Specials = MakeSpecials();
} // namespace TagSplitDetail

// Writes the items of TagText one after another into Out, which has room for TagText.size() characters, and
// calls OnItem with each non-empty one as it ends (the name first): quotes group and are dropped, blanks
// after "=" are skipped, a bare line feed joins the words beside it. Returns how many characters it wrote.
// Out may be TagText's own first character: the items never get ahead of what they are made from.
template <class F>
std::size_t SplitTagInto(std::string_view TagText, char *Out, F &&OnItem)
{
    std::string_view t = TagText;
    if (t.size() > 1 && t.front() == '<')
        t.remove_prefix(1);
    if (t.size() > 1 && t.back() == '>')
        t.remove_suffix(1);

    char *write = Out;
    char *item = Out;
    std::size_t spanStart = 0;
    bool inDouble = false;
    bool inSingle = false;
    auto copy = [&](std::size_t End)
    {
        if (End > spanStart)
        {
            // Split in place, a tag's first words are already where they belong.
            if (write != t.data() + spanStart)
                std::memmove(write, t.data() + spanStart, End - spanStart);
            write += End - spanStart;
        }
    };
    auto closeSpan = [&](std::size_t At)
    {
        copy(At);
        spanStart = At + 1;
    };
    auto endItem = [&]
    {
        if (write != item)
            OnItem(std::string_view(item, static_cast<std::size_t>(write - item)));
        item = write;
    };

    const std::size_t n = t.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const bool quoted = inDouble || inSingle;
        if (quoted)
        {
            // Within quotes only the closing quote counts.
            i = std::min(t.find(inDouble ? '"' : '\'', i), n);
        }
        else
        {
            while (i < n && !TagSplitDetail::Specials[static_cast<unsigned char>(t[i])])
                ++i;
        }
        if (i == n)
            break;
        switch (t[i])
        {
        case ' ':
        case '\t':
        case '\r':
            if (!quoted)
            {
                closeSpan(i);
                endItem();
            }
            break;
        case '\n':
            // Dropped, but the item goes on: a bare line feed joins the words on either side.
            if (!quoted)
                closeSpan(i);
            break;
        case '"':
            if (!inSingle)
            {
                inDouble = !inDouble;
                closeSpan(i);
            }
            break;
        case '\'':
            if (!inDouble)
            {
                inSingle = !inSingle;
                closeSpan(i);
            }
            break;
        case '=':
            if (!quoted)
            {
                copy(i + 1);
                std::size_t j = i + 1;
                while (j < n && (t[j] == ' ' || t[j] == '\t' || t[j] == '\r' || t[j] == '\n'))
                    ++j;
                spanStart = j;
                i = j - 1;
            }
            break;
        default:
            break;
        }
    }
    if (spanStart < n)
        copy(n);
    endItem();
    return static_cast<std::size_t>(write - Out);
}
