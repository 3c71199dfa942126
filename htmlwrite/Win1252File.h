// Writing the program's UTF-8 text as a Windows-1252 file, replaced atomically.
#pragma once

#include <string>
#include <string_view>

#include "common/FileIO.h"

// How a character that Windows-1252 lacks is written.
enum class TUnmappable
{
    HTMLReference, // &#20013;
    ScriptEscape,  // \u4E2D, a surrogate pair above U+FFFF
};

// Appends a character as a script escape: \\uXXXX, a surrogate pair above U+FFFF.
void AppendScriptEscape(std::string &Out, char32_t CodePoint);

// Appends the Windows-1252 bytes of Utf8 to Out.
void AppendAsWin1252(std::string &Out, std::string_view Utf8, TUnmappable How);

// Streams UTF-8 text into a file as Windows-1252 bytes, converted as it comes, through an atomic file, so no
// copy of the whole text is ever held. EFCreateError "Cannot create file %s" when the file cannot be made or
// written; the old file is then as it was.
class TWin1252FileWriter
{
public:
    TWin1252FileWriter(const std::string &FileName, TUnmappable How);

    // Utf8 holds whole characters.
    void Append(std::string_view Utf8);
    // Bytes that are Windows-1252 already, written as they are.
    void AppendBytes(std::string_view Win1252);
    void Commit();

    // See TAtomicFile::DropReplacedCache.
    void DropReplacedCache() const
    {
        FFile.DropReplacedCache();
    }

private:
    TAtomicFile FFile;
    TUnmappable FHow;
    std::string FChunk;
};

// Replaces FileName with the Windows-1252 bytes of Utf8 through TWin1252FileWriter.
void WriteWin1252File(const std::string &FileName, std::string_view Utf8, TUnmappable How);
