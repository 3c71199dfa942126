// Small text routines shared across the editor: searches, left part, replace-all and the shell open.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Position (from 1) of the last occurrence of Pattern in Text, overlapping occurrences included; 0 if none.
std::size_t LastPos(std::string_view Pattern, std::string_view Text);

// Position (from 1) of the first occurrence of Pattern in Text; 0 if none or when Pattern is empty.
std::size_t PosIn(std::string_view Text, std::string_view Pattern);

// The first Count characters of Text (all of it when Count is larger, nothing when it is 0 or less).
std::string LeftPart(std::string_view Text, long long Count);

// Text with every occurrence of Pattern replaced; the replacement is never searched again.
std::string ReplaceAll(std::string_view Text, std::string_view Pattern, std::string_view Replacement);

// ASCII letter case only, whatever the locale: tag names, extensions and shortcut keys compare this way.
inline char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// The value of a hexadecimal digit (either case), or -1 for any other character.
inline int HexDigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

std::string AsciiLowerCopy(std::string_view Text);
bool EqualsNoCase(std::string_view A, std::string_view B);
bool StartsWithNoCase(std::string_view Text, std::string_view Prefix);
bool EndsWithNoCase(std::string_view Text, std::string_view Suffix);

// Below zero, zero or above zero as A sorts before, with or after B when ASCII case is ignored: bytes compared
// as unsigned, a text before any longer text it begins.
int CompareNoCase(std::string_view A, std::string_view B);

// Sorts Names without regard to ASCII case; names that differ only in case keep one fixed order among
// themselves (by their bytes), so that a listing comes out the same every time.
void SortNoCase(std::vector<std::string> &Names);

// Sorts Names without regard to ASCII case and keeps one name of each group that differs only in case: a
// store whose names are case-blind lists each once.
void SortUniqueNoCase(std::vector<std::string> &Names);

// Text without its blanks at either end. A blank is a space or an ASCII control character (any byte up to
// 0x20): addresses, titles and notes are trimmed so. Inline, since readers trim every link they meet.
inline std::string_view TrimBlanks(std::string_view Text)
{
    while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ')
        Text.remove_prefix(1);
    while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ')
        Text.remove_suffix(1);
    return Text;
}

// Whether every line already ends in CR LF, the last one too (or the text is empty): every CR has an LF right
// after it and every LF a CR right before it.
bool LinesEndInCRLF(std::string_view Text);

// Text without its spaces at either end; tabs and other control characters stay.
std::string_view TrimSpaces(std::string_view Text);

// Path with a "/" at its end, added when it has none: how directories are handed between the parts.
std::string WithTrailingSlash(std::string Path);

// Opens a file, web address or mailto: link with the user's default program, without waiting and without
// reporting anything.
void ShellOpen(const std::string &Target);

// Tests see the targets instead of starting programs; an empty hook restores the real shell open.
using TShellOpenHook = std::function<void(const std::string &)>;
void SetShellOpenHook(TShellOpenHook Hook);
