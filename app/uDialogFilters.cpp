// File-dialog filters in Qt's form.
#include "app/uDialogFilters.h"

#include <vector>

#include "common/StringFns.h"

namespace
{

std::vector<std::string> Split(const std::string &Text, char Separator)
{
    std::vector<std::string> Parts;
    std::size_t Start = 0;
    for (;;)
    {
        const std::size_t End = Text.find(Separator, Start);
        Parts.push_back(Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
        if (End == std::string::npos)
            return Parts;
        Start = End + 1;
    }
}

} // namespace

std::string QtFileFilter(const std::string &BarFilter)
{
    const std::vector<std::string> Parts = Split(BarFilter, '|');
    std::string Out;
    for (std::size_t I = 0; I + 1 < Parts.size(); I += 2)
    {
        std::string Description(TrimSpaces(Parts[I]));
        const std::size_t Open = Description.rfind('(');
        if (Open != std::string::npos && Description.back() == ')')
            Description = std::string(TrimSpaces(std::string_view(Description).substr(0, Open)));
        std::string Patterns;
        for (const std::string &Pattern : Split(Parts[I + 1], ';'))
        {
            std::string Clean(TrimSpaces(Pattern));
            if (Clean == "*.*")
                Clean = "*";
            if (Clean.empty())
                continue;
            Patterns += (Patterns.empty() ? "" : " ") + Clean;
        }
        Out += (Out.empty() ? "" : ";;") + Description + " (" + Patterns + ")";
    }
    return Out;
}
