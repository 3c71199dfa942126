// UTF-8 to Windows-1252 on the way to disk: the fast path for Latin-1 letters and the general path agree on
// every neighbour of that path, malformed sequences included.
#include "htmlwrite/Win1252File.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/RowName.h"

namespace
{

struct TConversionCase
{
    const char *Name;
    const char *Utf8;
    const char *AsHTML;   // with TUnmappable::HTMLReference
    const char *AsScript; // with TUnmappable::ScriptEscape
};

const TConversionCase ConversionCases[] = {
    {"LatinSmallLetter", "caf\xC3\xA9s", "caf\xE9s", "caf\xE9s"},
    {"NoBreakSpace", "a\xC2\xA0z", "a\xA0z", "a\xA0z"},
    {"LastLatin1Letter", "\xC3\xBF", "\xFF", "\xFF"},
    {"FirstLatin1Letter", "\xC3\x80", "\xC0", "\xC0"},
    {"UndefinedByteKeepsItsNumber", "\xC2\x81", "\x81", "\x81"},
    {"C1ControlWin1252Lacks", "\xC2\x80", "&#128;", "\\u0080"},
    {"EuroSign", "\xE2\x82\xAC", "\x80", "\x80"},
    {"CharacterWin1252Lacks", "\xE4\xB8\xAD", "&#20013;", "\\u4E2D"},
    {"LeadByteAtTheEnd", "ab\xC3", "ab&#65533;", "ab\\uFFFD"},
    {"LeadByteBeforeASCII", "\xC3(", "&#65533;(", "\\uFFFD("},
    {"OverlongLead", "\xC1\xA9", "&#65533;&#65533;", "\\uFFFD\\uFFFD"},
};

class ConversionTest : public testing::TestWithParam<TConversionCase>
{
};

TEST_P(ConversionTest, MapsEveryCharacterAsTheFileStoresIt)
{
    std::string html, script;
    AppendAsWin1252(html, GetParam().Utf8, TUnmappable::HTMLReference);
    AppendAsWin1252(script, GetParam().Utf8, TUnmappable::ScriptEscape);
    EXPECT_EQ(html, GetParam().AsHTML);
    EXPECT_EQ(script, GetParam().AsScript);
}

INSTANTIATE_TEST_SUITE_P(Win1252File, ConversionTest, testing::ValuesIn(ConversionCases), TRowName());

} // namespace
