// Conversions between UTF-8 and Windows-1252, and the charset rule for files that are read.
#include "common/TextCodec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <iconv.h>

#include "common/InParts.h"
#include "common/StringFns.h"

namespace
{
// Code points of the bytes 0x80 to 0x9F; the undefined ones keep their own number.
constexpr std::array<char32_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr char32_t Replacement = 0xFFFD;

// Pages name their character set near the top: only this much of a file is searched for the meta tag.
constexpr std::size_t DeclarationReach = 64 * 1024;

// The value of charset= in Tag, from Pos on (quoted or not), or empty.
std::string CharsetIn(std::string_view Tag)
{
    for (std::size_t pos = 0; pos + 7 <= Tag.size(); ++pos)
    {
        if (!StartsWithNoCase(Tag.substr(pos), "charset"))
            continue;
        std::size_t v = pos + 7;
        while (v < Tag.size() && (Tag[v] == ' ' || Tag[v] == '\t'))
            ++v;
        if (v >= Tag.size() || Tag[v] != '=')
            continue;
        ++v;
        while (v < Tag.size() && (Tag[v] == ' ' || Tag[v] == '\t' || Tag[v] == '"' || Tag[v] == '\''))
            ++v;
        std::size_t end = v;
        while (end < Tag.size() && Tag[end] != '"' && Tag[end] != '\'' && Tag[end] != ';' && Tag[end] != ' '
               && Tag[end] != '\t' && Tag[end] != '/' && Tag[end] != '>' && Tag[end] != '\r' && Tag[end] != '\n')
            ++end;
        if (end > v)
            return AsciiLowerCopy(Tag.substr(v, end - v));
    }
    return {};
}

bool IsOneOf(std::string_view Name, std::initializer_list<std::string_view> Names)
{
    for (std::string_view n : Names)
    {
        if (Name == n)
            return true;
    }
    return false;
}

// What a declared name is read as: browsers read the Latin-1 names as Windows-1252 and the Unicode ones of
// a page that is evidently not UTF-16 as UTF-8, and a few names as the larger sets that they stand for.
enum class TDeclared
{
    Utf8,
    Windows1252,
    Other,
};

TDeclared Classify(std::string_view Name)
{
    if (IsOneOf(Name, {"utf-8", "utf8", "unicode-1-1-utf-8", "utf-16", "utf-16le", "utf-16be", "unicode"}))
        return TDeclared::Utf8;
    if (IsOneOf(Name,
                {"windows-1252",
                 "cp1252",
                 "x-cp1252",
                 "iso-8859-1",
                 "iso8859-1",
                 "iso_8859-1",
                 "latin1",
                 "l1",
                 "us-ascii",
                 "ascii",
                 "ansi_x3.4-1968",
                 "ibm819",
                 "cp819",
                 "csisolatin1",
                 "iso-ir-100"}))
        return TDeclared::Windows1252;
    return TDeclared::Other;
}

std::string ConverterName(const std::string &Name)
{
    if (IsOneOf(Name, {"gb2312", "gbk", "x-gbk", "chinese", "csgb2312"}))
        return "GBK";
    if (IsOneOf(Name, {"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "windows-31j", "csshiftjis"}))
        return "CP932";
    if (IsOneOf(Name, {"euc-kr", "ks_c_5601-1987", "korean", "cseuckr"}))
        return "CP949";
    if (IsOneOf(Name, {"iso-8859-9", "latin5", "iso8859-9"}))
        return "CP1254";
    if (IsOneOf(Name, {"tis-620", "iso-8859-11"}))
        return "CP874";
    return Name;
}

// How many bytes from Pos on are ASCII; files are mostly ASCII, so it looks at eight bytes at a time.
std::size_t AsciiRun(std::string_view Bytes, std::size_t Pos)
{
    const std::size_t start = Pos;
    for (; Bytes.size() - Pos >= 8; Pos += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, Bytes.data() + Pos, sizeof word);
        if (word & 0x8080808080808080u)
            break;
    }
    while (Pos < Bytes.size() && static_cast<unsigned char>(Bytes[Pos]) < 0x80)
        ++Pos;
    return Pos - start;
}

// Well-formed UTF-8 with each ill-formed byte replaced by U+FFFD.
std::string MendUtf8(std::string_view Bytes)
{
    std::string out;
    out.reserve(Bytes.size());
    for (std::size_t pos = 0; pos < Bytes.size();)
        AppendUtf8(out, NextCodePoint(Bytes, pos));
    return out;
}

bool HasUtf8Bom(std::string_view Bytes)
{
    return Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF";
}

// Length of the well-formed sequence at Pos and its code point, or 0 when there is none.
std::size_t SequenceAt(std::string_view Text, std::size_t Pos, char32_t &CodePoint)
{
    auto byte = [&](std::size_t I)
    {
        return static_cast<unsigned char>(Text[I]);
    };
    unsigned char lead = byte(Pos);
    if (lead < 0x80)
    {
        CodePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
        return 0;
    if (Text.size() - Pos < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        unsigned char next = byte(Pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    CodePoint = value;
    return length;
}
} // namespace

void AppendUtf8(std::string &Out, char32_t CodePoint)
{
    if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF))
        CodePoint = Replacement;
    if (CodePoint < 0x80)
        Out += static_cast<char>(CodePoint);
    else if (CodePoint < 0x800)
    {
        Out += static_cast<char>(0xC0 | (CodePoint >> 6));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
    else if (CodePoint < 0x10000)
    {
        Out += static_cast<char>(0xE0 | (CodePoint >> 12));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
    else
    {
        Out += static_cast<char>(0xF0 | (CodePoint >> 18));
        Out += static_cast<char>(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (CodePoint & 0x3F));
    }
}

char32_t NextCodePointSlow(std::string_view Text, std::size_t &Pos)
{
    char32_t codePoint = Replacement;
    std::size_t length = SequenceAt(Text, Pos, codePoint);
    if (length == 0)
    {
        ++Pos;
        return Replacement;
    }
    Pos += length;
    return codePoint;
}

char32_t Win1252ToCodePoint(unsigned char Byte)
{
    if (Byte >= 0x80 && Byte <= 0x9F)
        return HighControls[Byte - 0x80];
    return Byte;
}

int HighCodePointToWin1252(char32_t CodePoint)
{
    // The table's characters by code point, looked up by halves instead of one by one.
    static constexpr auto Sorted = []
    {
        std::array<std::pair<char32_t, unsigned char>, HighControls.size()> pairs{};
        for (std::size_t i = 0; i < HighControls.size(); ++i)
            pairs[i] = {HighControls[i], static_cast<unsigned char>(0x80 + i)};
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    }();
    if (CodePoint < 0x80 || (CodePoint >= 0xA0 && CodePoint <= 0xFF))
        return static_cast<int>(CodePoint);
    if (CodePoint > Sorted.back().first) // most characters of other scripts stop here
        return -1;
    const auto found = std::lower_bound(Sorted.begin(),
                                        Sorted.end(),
                                        CodePoint,
                                        [](const std::pair<char32_t, unsigned char> &Entry, char32_t Value)
                                        { return Entry.first < Value; });
    return found != Sorted.end() && found->first == CodePoint ? found->second : -1;
}

std::string Win1252ToUtf8(std::string_view Bytes)
{
    std::string out;
    out.reserve(Bytes.size() + Bytes.size() / 8);
    for (std::size_t pos = 0; pos < Bytes.size(); ++pos)
    {
        const std::size_t run = AsciiRun(Bytes, pos);
        out.append(Bytes.substr(pos, run));
        pos += run;
        if (pos == Bytes.size())
            break;
        AppendUtf8(out, Win1252ToCodePoint(static_cast<unsigned char>(Bytes[pos])));
    }
    return out;
}

namespace
{
// IsValidUtf8 on one thread.
bool IsValidUtf8Run(std::string_view Bytes, bool &MultiByte)
{
    for (std::size_t pos = 0; pos < Bytes.size();)
    {
        pos += AsciiRun(Bytes, pos);
        if (pos == Bytes.size())
            break;
        char32_t codePoint;
        std::size_t length = SequenceAt(Bytes, pos, codePoint);
        if (length == 0)
            return false;
        MultiByte = true;
        pos += length;
    }
    return true;
}

// Where a part that would begin at Pos begins: after the bytes that continue a sequence there, so that no
// sequence is split. Past three of them no sequence can be whole, and the part begins ill-formed.
std::size_t SequenceStart(std::string_view Bytes, std::size_t Pos)
{
    for (int moved = 0; moved < 3 && Pos < Bytes.size() && (static_cast<unsigned char>(Bytes[Pos]) & 0xC0) == 0x80;
         ++moved)
        ++Pos;
    return Pos;
}
} // namespace

bool IsValidUtf8(std::string_view Bytes, bool *HasMultiByte)
{
    bool multiByte = false;
    bool valid = true;
    if (Bytes.size() < InPartsFrom)
        valid = IsValidUtf8Run(Bytes, multiByte);
    else
    {
        std::atomic<bool> anyMultiByte{false};
        valid = InEveryPart(
            [&](std::size_t Index)
            {
                const std::size_t begin = Index == 0 ? 0 : SequenceStart(Bytes, PartStart(Bytes.size(), Index));
                const std::size_t end = SequenceStart(Bytes, PartStart(Bytes.size(), Index + 1));
                bool partMultiByte = false;
                const bool partValid = begin >= end || IsValidUtf8Run(Bytes.substr(begin, end - begin), partMultiByte);
                if (partMultiByte)
                    anyMultiByte = true;
                return partValid;
            });
        multiByte = anyMultiByte;
    }
    if (valid && HasMultiByte)
        *HasMultiByte = multiByte;
    return valid;
}

std::string DeclaredCharset(std::string_view Bytes)
{
    Bytes = Bytes.substr(0, DeclarationReach);
    for (std::size_t at = Bytes.find('<'); at != std::string_view::npos; at = Bytes.find('<', at + 1))
    {
        if (!StartsWithNoCase(Bytes.substr(at + 1), "meta"))
            continue;
        const std::size_t end = Bytes.find('>', at);
        std::string charset =
            CharsetIn(Bytes.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (!charset.empty() || end == std::string_view::npos)
            return charset;
    }
    return {};
}

bool ConvertToUtf8(std::string_view Bytes, const std::string &Charset, std::string &Out)
{
    iconv_t converter = iconv_open("UTF-8", ConverterName(Charset).c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string out;
    out.reserve(Bytes.size() + Bytes.size() / 2 + 16);
    char buffer[16 * 1024];
    char *in = const_cast<char *>(Bytes.data());
    std::size_t inLeft = Bytes.size();
    while (true)
    {
        char *to = buffer;
        std::size_t toLeft = sizeof buffer;
        const std::size_t done = iconv(converter, inLeft > 0 ? &in : nullptr, &inLeft, &to, &toLeft);
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (done != static_cast<std::size_t>(-1))
        {
            if (inLeft == 0)
                break;
            continue;
        }
        if (errno == E2BIG)
            continue;
        // A byte that does not convert, or a sequence that the file cuts short.
        AppendUtf8(out, Replacement);
        if (errno == EINVAL || inLeft <= 1)
            break;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    // A converter may pass on what is not UTF-8 (the system's own UTF-8 one lets code points beyond Unicode
    // through): the text is mended like any other.
    Out = IsValidUtf8(out) ? std::move(out) : MendUtf8(out);
    return true;
}

TCharset DetectCharset(std::string_view Bytes)
{
    if (HasUtf8Bom(Bytes))
        return TCharset::Utf8;
    bool multiByte = false;
    bool valid = IsValidUtf8(Bytes, &multiByte);
    if (valid && multiByte)
        return TCharset::Utf8;
    if (const std::string declared = DeclaredCharset(Bytes); !declared.empty() && Classify(declared) == TDeclared::Utf8)
        return TCharset::Utf8;
    return TCharset::Windows1252;
}

std::string DecodeFileText(std::string Bytes, std::string *Warning)
{
    // The charset rule of DetectCharset, with the one pass over the bytes that it needs also telling whether
    // UTF-8 text needs mending. Text that is kept as it is, is kept in place.
    bool valid;
    if (HasUtf8Bom(Bytes))
    {
        Bytes.erase(0, 3);
        valid = IsValidUtf8(Bytes);
        return valid ? std::move(Bytes) : MendUtf8(Bytes);
    }
    if (Bytes.size() >= 2 && (Bytes.compare(0, 2, "\xFF\xFE") == 0 || Bytes.compare(0, 2, "\xFE\xFF") == 0))
    {
        std::string text;
        ConvertToUtf8(std::string_view(Bytes).substr(2), Bytes[0] == '\xFF' ? "utf-16le" : "utf-16be", text);
        return text;
    }
    bool multiByte = false;
    valid = IsValidUtf8(Bytes, &multiByte);
    const std::string declared = DeclaredCharset(Bytes);
    const TDeclared kind = declared.empty() ? TDeclared::Utf8 : Classify(declared);
    if (kind == TDeclared::Windows1252)
        return valid && !multiByte ? std::move(Bytes) : Win1252ToUtf8(Bytes);
    if (kind == TDeclared::Other)
    {
        std::string text;
        if (ConvertToUtf8(Bytes, declared, text))
            return text;
    }
    // A name no converter knows: the rule for pages that name none.
    const bool utf8 = valid || (!declared.empty() && kind == TDeclared::Utf8);
    if (Warning != nullptr && kind == TDeclared::Other)
        *Warning = "Unknown character set \"" + declared + "\": read as " + (utf8 ? "UTF-8" : "Windows-1252");
    // ASCII alone reads the same in either charset.
    if (valid && !multiByte)
        return Bytes;
    if (!utf8)
        return Win1252ToUtf8(Bytes);
    // UTF-8 by declaration or by content: keep it, mending any ill-formed bytes.
    return valid ? std::move(Bytes) : MendUtf8(Bytes);
}
