// The line list over one buffer.
#include "htmlwrite/TextLines.h"

// The view points into FText, so a later Add or Clear can invalidate it; an Index past the last
// line throws.
std::string_view TTextLines::operator[](std::size_t Index) const
{
    std::size_t start = FStarts.at(Index);
    std::size_t end = Index + 1 < FStarts.size() ? FStarts[Index + 1] : FText.size();
    return std::string_view(FText).substr(start, end - start - 2);
}

void TTextLines::Clear()
{
    FText.clear();
    FText.shrink_to_fit();
    FStarts.clear();
    FStarts.shrink_to_fit();
}

void TTextLines::Reserve(std::size_t Bytes, std::size_t Lines)
{
    FText.reserve(Bytes);
    FStarts.reserve(Lines);
}

void TTextLines::Add(std::string_view Line)
{
    // Taken before the append, while the size is still the new line's offset.
    FStarts.push_back(FText.size());
    FText.append(Line);
    FText.append("\r\n");
}

void TTextLines::AddText(std::string_view Text)
{
    std::size_t pos = 0;
    while (pos < Text.size())
    {
        std::size_t end = pos;
        while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n')
            ++end;
        if (end == Text.size())
        {
            Add(Text.substr(pos));
            return;
        }
        Add(Text.substr(pos, end - pos));
        // CR LF counts as one break, so "a\r\n\nb" gives "a", "" and "b"; a break at the very end
        // adds no empty line.
        pos = end + (Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n' ? 2 : 1);
    }
}

std::vector<std::string> TTextLines::ToVector() const
{
    std::vector<std::string> lines;
    lines.reserve(Count());
    for (std::size_t i = 0; i < Count(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}
