// UTF-8 to Windows-1252 on the way to disk.
#include "htmlwrite/Win1252File.h"

#include <algorithm>
#include <cstdint>

#include "common/FileIO.h"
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
        while (run < Utf8.size() && static_cast<unsigned char>(Utf8[run]) < 0x80)
            ++run;
        if (run > pos)
        {
            Out.append(Utf8.substr(pos, run - pos));
            pos = run;
            continue;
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

void WriteWin1252File(const std::string &FileName, std::string_view Utf8, TUnmappable How)
{
    constexpr std::size_t ChunkSize = 64 * 1024;
    TAtomicFile file(FileName);
    std::string chunk;
    chunk.reserve(ChunkSize + 64);
    std::size_t pos = 0;
    while (pos < Utf8.size())
    {
        // Cut before a byte that continues a sequence, so no character is split between chunks.
        std::size_t end = std::min(Utf8.size(), pos + ChunkSize);
        for (int back = 0;
             back < 3 && end < Utf8.size() && end > pos + 1 && (static_cast<unsigned char>(Utf8[end]) & 0xC0) == 0x80;
             ++back)
            --end;
        chunk.clear();
        AppendAsWin1252(chunk, Utf8.substr(pos, end - pos), How);
        file.Write(chunk);
        pos = end;
    }
    file.Commit();
}
