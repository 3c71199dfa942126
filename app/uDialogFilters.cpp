// File-dialog filters in Qt's form.
#include "app/uDialogFilters.h"

#include <vector>

#include "common/StringFns.h"

namespace
{

// Keeps empty parts: "a||b" gives "a", "" and "b", and an empty text gives one empty part.
// Positions thus stay paired for the caller.
std::vector<std::string> Split(const std::string &Text, char Separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t end = Text.find(Separator, start);
        parts.push_back(Text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

std::string QtFileFilter(const std::string &BarFilter)
{
    const std::vector<std::string> parts = Split(BarFilter, '|');
    std::string out;
    // Takes description and patterns in pairs; a last description without patterns is dropped.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        std::string description(TrimSpaces(parts[i]));
        // Searching from the end removes only the last parenthesis, and only if it closes the
        // text: "Files (old) (*.a)" keeps "Files (old)".
        const std::size_t open = description.rfind('(');
        if (open != std::string::npos && description.back() == ')')
            description = std::string(TrimSpaces(std::string_view(description).substr(0, open)));
        std::string patterns;
        for (const std::string &pattern : Split(parts[i + 1], ';'))
        {
            std::string clean(TrimSpaces(pattern));
            if (clean == "*.*")
                clean = "*";
            // Skips the empty piece that a trailing ";" leaves, which would otherwise add a stray
            // blank.
            if (clean.empty())
                continue;
            patterns += (patterns.empty() ? "" : " ") + clean;
        }
        out += (out.empty() ? "" : ";;") + description + " (" + patterns + ")";
    }
    return out;
}
