// Conversions between UTF-8 (the program's own text) and Windows-1252 (the files'), and the charset rule
// for files that are read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF become U+FFFD.
void AppendUtf8(std::string &Out, char32_t CodePoint);

// NextCodePoint for any sequence; NextCodePoint itself decodes ASCII and two-byte sequences (Latin letters,
// the bulk of what the encoders meet) in place.
char32_t NextCodePointSlow(std::string_view Text, std::size_t &Pos);

// Decodes the code point that starts at Pos and moves Pos past it. A byte that does not start a valid
// sequence decodes as U+FFFD and moves Pos by one.
inline char32_t NextCodePoint(std::string_view Text, std::size_t &Pos)
{
    const auto lead = static_cast<unsigned char>(Text[Pos]);
    if (lead < 0x80)
    {
        ++Pos;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF && Pos + 1 < Text.size())
    {
        const auto next = static_cast<unsigned char>(Text[Pos + 1]);
        if ((next & 0xC0) == 0x80)
        {
            Pos += 2;
            return (char32_t{lead & 0x1Fu} << 6) | (next & 0x3Fu);
        }
    }
    return NextCodePointSlow(Text, Pos);
}

// The character of a Windows-1252 byte. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same number, as browsers do.
char32_t Win1252ToCodePoint(unsigned char Byte);

// CodePointToWin1252 for any character; CodePointToWin1252 itself answers ASCII and Latin-1 in place.
int HighCodePointToWin1252(char32_t CodePoint);

// The Windows-1252 byte of a character, or -1 when the code page lacks it.
inline int CodePointToWin1252(char32_t CodePoint)
{
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<int>(CodePoint);
    return HighCodePointToWin1252(CodePoint);
}

std::string Win1252ToUtf8(std::string_view Bytes);

// True when Bytes is well-formed UTF-8; HasMultiByte (when given) tells whether any sequence is longer than
// one byte.
bool IsValidUtf8(std::string_view Bytes, bool *HasMultiByte = nullptr);

enum class TCharset
{
    Utf8,
    Windows1252,
};

// A UTF-8 byte-order mark, a charset=utf-8 declaration in a meta tag, or valid UTF-8 holding at least one
// multi-byte sequence mean UTF-8; anything else is Windows-1252.
TCharset DetectCharset(std::string_view Bytes);

// The character set that a page names in a meta tag (charset=, or http-equiv's content), lower-cased, as
// written; empty when none of its first tags names one.
std::string DeclaredCharset(std::string_view Bytes);

// Bytes in the named character set (any name the system's converters know) as UTF-8; bytes that do not
// convert become U+FFFD. False, with Out untouched, when the name is unknown.
bool ConvertToUtf8(std::string_view Bytes, const std::string &Charset, std::string &Out);

// The text of a file's bytes as UTF-8, without a byte-order mark, in the character set that a byte-order
// mark (UTF-8, UTF-16) or a meta tag names; a page that names none, or names one no converter knows, is
// read by the charset rule, and the unknown name is told in Warning (when given). Bytes that need no
// conversion become the text in place, so a caller done with them moves them in.
std::string DecodeFileText(std::string Bytes, std::string *Warning = nullptr);
