// Writing the program's UTF-8 text as a Windows-1252 file, replaced atomically.
#pragma once

#include <string>
#include <string_view>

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

// Replaces FileName with the Windows-1252 bytes of Utf8, streamed through an atomic file; EFCreateError
// "Cannot create file %s" when it cannot be written, and the old file is then as it was.
void WriteWin1252File(const std::string &FileName, std::string_view Utf8, TUnmappable How);
