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
    for (char c : std::string_view(" \t\r\n\"'="))
        t[static_cast<unsigned char>(c)] = true;
    return t;
}

inline constexpr std::array<bool, 256> Specials = MakeSpecials();

// The blanks that end an item outside quotes. A line feed is not one of them.
inline bool EndsItem(char C)
{
    return C == ' ' || C == '\t' || C == '\r';
}

// Reads the inside of a tag item by item: the tag's name, then each attribute, its name and, after "=", its
// value in one of its forms (quoted with either quote, or bare). Writes each item's characters at Out and
// hands it to OnItem when it ends.
template <class F>
class TTagSplitter
{
public:
    TTagSplitter(std::string_view Tag, char *Out, F &OnItem)
        : FTag(Tag)
        , FWrite(Out)
        , FOnItem(OnItem)
    {
    }

    [[gnu::always_inline]] void Run()
    {
        while (FAt < FTag.size())
        {
            while (FAt < FTag.size() && EndsItem(FTag[FAt]))
                ++FAt;
            Item();
        }
    }

    char *Written() const
    {
        return FWrite;
    }

private:
    // One item, up to a blank outside quotes. Its pieces follow each other without a break: a"b c"d is one
    // item, and so is a name with "=" and a value.
    [[gnu::always_inline]] void Item()
    {
        char *const start = FWrite;
        while (FAt < FTag.size() && !EndsItem(FTag[FAt]))
        {
            switch (FTag[FAt])
            {
            case '"':
            case '\'':
                Quoted();
                break;
            case '=':
                Equals();
                break;
            case '\n':
                ++FAt; // dropped, but the item goes on: a bare line feed joins the words on either side
                break;
            default:
                Bare();
                break;
            }
        }
        if (FWrite != start)
            FOnItem(std::string_view(start, static_cast<std::size_t>(FWrite - start)));
    }

    // A run of characters without a rule of their own, as a name or a bare value is written.
    [[gnu::always_inline]] void Bare()
    {
        std::size_t end = FAt;
        while (end < FTag.size() && !Specials[static_cast<unsigned char>(FTag[end])])
            ++end;
        Copy(end);
    }

    // A quoted run: only its closing quote counts within it, and both quotes are dropped. One that never
    // closes runs to the end of the tag.
    [[gnu::always_inline]] void Quoted()
    {
        const std::size_t close = std::min(FTag.find(FTag[FAt], FAt + 1), FTag.size());
        ++FAt;
        Copy(close);
        if (FAt < FTag.size())
            ++FAt;
    }

    // "=" is kept; the blanks after it are skipped, line feeds too, so that the value follows at once.
    [[gnu::always_inline]] void Equals()
    {
        *FWrite++ = '=';
        ++FAt;
        while (FAt < FTag.size() && (EndsItem(FTag[FAt]) || FTag[FAt] == '\n'))
            ++FAt;
    }

    // Writes the characters up to End and reads on from there.
    [[gnu::always_inline]] void Copy(std::size_t End)
    {
        if (End <= FAt)
            return;
        // Split in place, a tag's first words are already where they belong.
        if (FWrite != FTag.data() + FAt)
            std::memmove(FWrite, FTag.data() + FAt, End - FAt);
        FWrite += End - FAt;
        FAt = End;
    }

    std::string_view FTag;
    std::size_t FAt = 0;
    char *FWrite;
    F &FOnItem;
};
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
    TagSplitDetail::TTagSplitter<F> splitter(t, Out, OnItem);
    splitter.Run();
    return static_cast<std::size_t>(splitter.Written() - Out);
}
