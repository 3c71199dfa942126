// Reading INI texts line by line.
#include "common/IniText.h"

namespace
{
// Walks the text once, line by line: a header line starts a new section, a line with "=" goes to
// the section begun last, and other lines are dropped. The results are views, so the caller's text
// must outlive them.
std::string_view IniLine(std::string_view Line)
{
    while (!Line.empty() && (Line.back() == '\r' || Line.back() == ' ' || Line.back() == '\t'))
        Line.remove_suffix(1);
    while (!Line.empty() && (Line.front() == ' ' || Line.front() == '\t'))
        Line.remove_prefix(1);
    return Line;
}

bool IsHeader(std::string_view Line, TIniHeaders Headers)
{
    if (Line.empty() || Line.front() != '[')
        return false;
    // "[]" is no header under Closed; under Open it gives an empty name.
    return Headers == TIniHeaders::Open || (Line.size() > 2 && Line.back() == ']');
}
} // namespace

std::vector<TIniSection> ReadIniSections(std::string_view Text, TIniHeaders Headers)
{
    std::vector<TIniSection> sections;
    std::size_t start = 0;
    while (start < Text.size())
    {
        std::size_t end = Text.find('\n', start);
        if (end == std::string_view::npos)
            end = Text.size();
        const std::string_view line = IniLine(Text.substr(start, end - start));
        // Without a final LF this lands one past the size, which still ends the loop.
        start = end + 1;
        if (IsHeader(line, Headers))
        {
            TIniSection &section = sections.emplace_back();
            section.Closed = line.size() > 1 && line.back() == ']';
            // "[ab]" keeps 4 - 2 characters, an unclosed "[ab" 3 - 1: "ab" both times.
            section.Name = line.substr(1, line.size() - (section.Closed ? 2 : 1));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (sections.empty() || equals == std::string_view::npos)
            continue;
        // Only the first "=" splits: "a=b=c" has the value "b=c".
        sections.back().Keys.push_back({line.substr(0, equals), line.substr(equals + 1)});
    }
    return sections;
}
