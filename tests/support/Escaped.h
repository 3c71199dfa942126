// Line ends shown in a one-line text, for the tests' indented dumps.
#pragma once

#include <string>
#include <string_view>

// S with every CR and LF written as \r and \n, so that a dump keeps one line per node.
inline std::string Escaped(std::string_view S)
{
    std::string out;
    for (char c : S)
    {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}
