// UTF-8 to Windows-1252 on the way to disk.
#include "htmlwrite/Win1252File.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/TextCodec.h"

void AppendScriptEscape(std::string &Out, char32_t CodePoint)
{
    static const char Hex[] = "0123456789ABCDEF";
    auto unit = [&Out](unsigned Value)
    {
        Out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            Out += Hex[(Value >> shift) & 0xF];
    };
    if (CodePoint > 0xFFFF)
    {
        CodePoint -= 0x10000;
        unit(0xD800 + (CodePoint >> 10));
        unit(0xDC00 + (CodePoint & 0x3FF));
    }
    else
        unit(CodePoint);
}

void AppendAsWin1252(std::string &Out, std::string_view Utf8, TUnmappable How)
{
    std::size_t pos = 0;
    while (pos < Utf8.size())
    {
        std::size_t run = pos;
        // Eight bytes at a time while none has its high bit set.
        for (std::uint64_t word; run + 8 <= Utf8.size(); run += 8)
        {
            std::memcpy(&word, Utf8.data() + run, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        while (run < Utf8.size() && static_cast<unsigned char>(Utf8[run]) < 0x80)
            ++run;
        if (run > pos)
        {
            Out.append(Utf8.substr(pos, run - pos));
            pos = run;
            continue;
        }
        // Latin-1 letters, the most common high characters, are two bytes that map straight onto one.
        const auto lead = static_cast<unsigned char>(Utf8[pos]);
        if ((lead == 0xC2 || lead == 0xC3) && pos + 1 < Utf8.size())
        {
            const auto next = static_cast<unsigned char>(Utf8[pos + 1]);
            const unsigned latin1 = (lead == 0xC3 ? 0x40u : 0u) + next;
            if (next >= 0x80 && next <= 0xBF && latin1 >= 0xA0)
            {
                Out += static_cast<char>(latin1);
                pos += 2;
                continue;
            }
        }
        char32_t cp = NextCodePoint(Utf8, pos);
        int mapped = CodePointToWin1252(cp);
        if (mapped >= 0)
            Out += static_cast<char>(mapped);
        else if (How == TUnmappable::HTMLReference)
            Out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
        else
            AppendScriptEscape(Out, cp);
    }
}

namespace
{
// Converted bytes go to the file in pieces of this size, which the file writes without copying them again.
constexpr std::size_t ChunkSize = 64 * 1024;
} // namespace

TWin1252FileWriter::TWin1252FileWriter(const std::string &FileName, TUnmappable How)
    : FFile(FileName)
    , FHow(How)
{
    FChunk.reserve(ChunkSize + 1024);
}

void TWin1252FileWriter::Append(std::string_view Utf8)
{
    AppendAsWin1252(FChunk, Utf8, FHow);
    if (FChunk.size() >= ChunkSize)
    {
        FFile.Write(FChunk);
        FChunk.clear();
    }
}

void TWin1252FileWriter::AppendBytes(std::string_view Win1252)
{
    FChunk.append(Win1252);
    if (FChunk.size() >= ChunkSize)
    {
        FFile.Write(FChunk);
        FChunk.clear();
    }
}

void TWin1252FileWriter::Commit()
{
    FFile.Write(FChunk);
    FChunk.clear();
    FFile.Commit();
}

void WriteWin1252File(const std::string &FileName, std::string_view Utf8, TUnmappable How)
{
    TWin1252FileWriter file(FileName, How);
    std::size_t pos = 0;
    while (pos < Utf8.size())
    {
        // Cut before a byte that continues a sequence, so no character is split between pieces.
        std::size_t end = std::min(Utf8.size(), pos + ChunkSize);
        for (int back = 0;
             back < 3 && end < Utf8.size() && end > pos + 1 && (static_cast<unsigned char>(Utf8[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        file.Append(Utf8.substr(pos, end - pos));
        pos = end;
    }
    file.Commit();
}
