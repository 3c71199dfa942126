// Tests of reading INI texts: lines, sections and keys, and the two rules for headers.
#include "common/IniText.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/RowName.h"

namespace
{
// Each section as "[Name]" ("[Name" when it had no closing bracket), each key as "Key|Value".
std::string Dump(std::string_view Text, TIniHeaders Headers)
{
    std::string out;
    for (const TIniSection &section : ReadIniSections(Text, Headers))
    {
        out += "[" + std::string(section.Name) + (section.Closed ? "]" : "") + "\n";
        for (const TIniKey &key : section.Keys)
            out += std::string(key.Key) + "|" + std::string(key.Value) + "\n";
    }
    return out;
}

struct TIniCase
{
    const char *Name;
    std::string_view Text;
    std::string_view Closed; // as a browser's profile list is read
    std::string_view Open;   // as a shortcut file is read
};

const TIniCase IniCases[] = {
    {"KeysBeforeTheFirstSectionAreLeftOut", "A=1\n[S]\nB=2\n", "[S]\nB|2\n", "[S]\nB|2\n"},
    {"LineEndsAndIndentsTrimmed", "  [S]\r\n\tKey=v \t\r\n", "[S]\nKey|v\n", "[S]\nKey|v\n"},
    {"NothingTrimmedAroundTheEquals", "[S]\nKey = a=b\n", "[S]\nKey | a=b\n", "[S]\nKey | a=b\n"},
    {"LinesWithoutEqualsLeftOut", "[S]\njunk\n\nK=\n", "[S]\nK|\n", "[S]\nK|\n"},
    {"EmptyHeaderOpensOnlyAnOpenSection", "[S]\n[]\nK=v\n", "[S]\nK|v\n", "[S]\n[]\nK|v\n"},
    {"UnclosedHeaderOpensOnlyAnOpenSection", "[S]\n[T=x\nK=v\n", "[S]\n[T|x\nK|v\n", "[S]\n[T=x\nK|v\n"},
    {"ClosingBracketMidLine", "[S]x\nK=v\n", "", "[S]x\nK|v\n"},
    {"NoFinalLineBreak", "[S]\nK=v", "[S]\nK|v\n", "[S]\nK|v\n"},
};

class IniTextTest : public testing::TestWithParam<TIniCase>
{
};

TEST_P(IniTextTest, ReadsSectionsAndKeys)
{
    EXPECT_EQ(Dump(GetParam().Text, TIniHeaders::Closed), GetParam().Closed);
    EXPECT_EQ(Dump(GetParam().Text, TIniHeaders::Open), GetParam().Open);
}

INSTANTIATE_TEST_SUITE_P(Cases, IniTextTest, testing::ValuesIn(IniCases), TRowName());
} // namespace
