// The text of a parsed node.
#include "htmlread/NodeText.h"

#include <cstring>
#include <ostream>

// Only constructors call this: it overwrites FData without releasing it, and an empty S leaves the
// unowned default "" in place.
void TNodeText::CopyFrom(std::string_view S)
{
    if (S.empty())
        return;
    char *own = new char[S.size()];
    std::memcpy(own, S.data(), S.size());
    FData = own;
    FSize = S.size() | OwnedBit;
}

std::string operator+(const TNodeText &A, std::string_view B)
{
    std::string out;
    // Room for both parts is reserved up front, so neither append has to regrow the string.
    out.reserve(A.size() + B.size());
    out.append(A.View()).append(B);
    return out;
}

std::string operator+(std::string_view A, const TNodeText &B)
{
    std::string out;
    out.reserve(A.size() + B.size());
    out.append(A).append(B.View());
    return out;
}

std::ostream &operator<<(std::ostream &Out, const TNodeText &Text)
{
    return Out << Text.View();
}
