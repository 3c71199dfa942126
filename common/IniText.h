// Reading INI texts (a browser's profile list, shortcut files): their [sections] and key=value lines.
#pragma once

#include <string_view>
#include <vector>

struct TIniKey
{
    std::string_view Key;   // everything before the line's first "="
    std::string_view Value; // everything after it
};

struct TIniSection
{
    std::string_view Name; // the header without its "[" and without one closing "]"
    bool Closed = false;   // whether the header ended in "]"
    std::vector<TIniKey> Keys;
};

// Which lines open a section. The two readers of the field disagree on a header without its closing "]":
enum class TIniHeaders
{
    Closed, // only "[name]" with a name of one character or more; "[" lines else are ordinary lines
    Open,   // every line that begins with "["
};

// The sections of Text in the order of the text, viewing into Text. Lines end at LF; a CR, spaces and tabs
// at a line's end and spaces and tabs at its start are not part of it. An ordinary line with "=" is a key of
// the section above it; one without "=", and keys above the first section, are left out. Nothing else is
// trimmed: "Key = value" has the key "Key " and the value " value".
std::vector<TIniSection> ReadIniSections(std::string_view Text, TIniHeaders Headers);
