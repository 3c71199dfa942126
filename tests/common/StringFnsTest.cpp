// Tests of the shared text routines.
#include "common/StringFns.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "common/InParts.h"
#include "tests/support/RowName.h"

namespace
{
struct TLastPosCase
{
    const char *Name;
    const char *Pattern;
    const char *Text;
    std::size_t Expected;
};

const TLastPosCase LastPosCases[] = {
    {"DotsAtFiveAndNine", ".", "abcd.fgh.jk", 9},
    {"NoDot", ".", "abcdef", 0},
    {"OverlappingRun", "aa", "aaa", 2},
    {"EmptyPattern", "", "abc", 0},
    {"PatternLongerThanText", "abcd", "abc", 0},
    {"WholeText", "abc", "abc", 1},
};

class LastPosTest : public testing::TestWithParam<TLastPosCase>
{
};

TEST_P(LastPosTest, FindsLastOccurrence)
{
    EXPECT_EQ(LastPos(GetParam().Pattern, GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LastPosTest, testing::ValuesIn(LastPosCases), TRowName());

TEST(PosInTest, CountsFromOneAndZeroWhenAbsent)
{
    EXPECT_EQ(PosIn("hello", "l"), 3u);
    EXPECT_EQ(PosIn("hello", "x"), 0u);
    EXPECT_EQ(PosIn("hello", ""), 0u);
}

TEST(LeftPartTest, ClampsCount)
{
    EXPECT_EQ(LeftPart("hello", 0), "");
    EXPECT_EQ(LeftPart("hello", -3), "");
    EXPECT_EQ(LeftPart("hello", 2), "he");
    EXPECT_EQ(LeftPart("hello", 99), "hello");
}

TEST(ReplaceAllTest, ReplacesEveryOccurrence)
{
    EXPECT_EQ(ReplaceAll("a\\b\\c.htm", "\\", "/"), "a/b/c.htm");
    EXPECT_EQ(ReplaceAll("plain", "\\", "/"), "plain");
    EXPECT_EQ(ReplaceAll("text", "", "x"), "text");
    // The replacement is never searched again.
    EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa");
}

// A long text keeps every character: the old routine kept only 255 on either side of the first occurrence.
TEST(ReplaceAllTest, KeepsLongTextsWhole)
{
    std::string text = std::string(9, 'h') + "\\" + std::string(290, 't') + "\\" + std::string(1000, 'u');
    std::string expected = std::string(9, 'h') + "/" + std::string(290, 't') + "/" + std::string(1000, 'u');
    EXPECT_EQ(ReplaceAll(text, "\\", "/"), expected);
}

// The two trims differ in what they take off: blanks are spaces and every control character, addresses and
// fields are trimmed so; the file-dialog filters take off spaces alone.
struct TTrimCase
{
    const char *Name;
    std::string_view Text;
    std::string_view Blanks;
    std::string_view Spaces;
};

const TTrimCase TrimCases[] = {
    {"SpacesAtBothEnds", "  a b  ", "a b", "a b"},
    {"TabsAndLineBreaks", " \t a\r\n", "a", "\t a\r\n"},
    {"ControlCharacters", "\x01x\x1f", "x", "\x01x\x1f"},
    {"NoBreakSpaceIsNoBlank", "\xC2\xA0x ", "\xC2\xA0x", "\xC2\xA0x"},
    {"OnlyBlanks", " \t ", "", "\t"},
    {"Empty", "", "", ""},
};

class TrimTest : public testing::TestWithParam<TTrimCase>
{
};

TEST_P(TrimTest, TakesOffItsOwnBlanks)
{
    EXPECT_EQ(TrimBlanks(GetParam().Text), GetParam().Blanks);
    EXPECT_EQ(TrimSpaces(GetParam().Text), GetParam().Spaces);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimTest, testing::ValuesIn(TrimCases), TRowName());

TEST(NoCaseTest, FoldsAsciiLettersOnly)
{
    EXPECT_TRUE(EqualsNoCase("Profile", "pROFILE"));
    EXPECT_FALSE(EqualsNoCase("\xC3\x89", "\xC3\xA9")); // "É" and "é": no Unicode folding
    EXPECT_TRUE(StartsWithNoCase("HTTP://x", "http://"));
    EXPECT_FALSE(StartsWithNoCase("htt", "http"));
    EXPECT_TRUE(EndsWithNoCase("Page.URL", ".url"));
    EXPECT_FALSE(EndsWithNoCase("url", ".url"));
    EXPECT_LT(CompareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(CompareNoCase("KEY", "key"), 0);
    EXPECT_LT(CompareNoCase("key", "keys"), 0);
    EXPECT_LT(CompareNoCase("z", "\xC3\xA9"), 0); // bytes compare as unsigned
}

// The favorites list keeps names that differ only in case, in a fixed order; the registry lists one of them.
TEST(NoCaseTest, SortKeepsOrMergesNamesThatDifferInCase)
{
    std::vector<std::string> names{"b", "Ab", "B", "a", "ab", "A"};
    SortNoCase(names);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "Ab", "ab", "B", "b"}));

    std::vector<std::string> keys{"b", "Ab", "B", "a", "ab", "A"};
    SortUniqueNoCase(keys);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(AsciiLowerCopy(keys[0] + "|" + keys[1] + "|" + keys[2]), "a|ab|b");
}

// The definition, a character at a time.
bool EveryLineEndsInCRLF(std::string_view Text)
{
    for (std::size_t at = 0; at < Text.size(); ++at)
    {
        if (Text[at] == '\r' && (at + 1 == Text.size() || Text[at + 1] != '\n'))
            return false;
        if (Text[at] == '\n' && (at == 0 || Text[at - 1] != '\r'))
            return false;
    }
    return Text.empty() || Text.ends_with("\r\n");
}

// The check looks at eight bytes at a time: every text of up to nine characters made of line breaks, a
// letter, and bytes that differ from CR and LF in the top bit alone, so every way a break can sit at or
// across the end of a word and at the end of the text.
TEST(LinesEndInCRLFTest, AgreesWithTheDefinitionOnEveryShortText)
{
    constexpr std::string_view Alphabet = "\r\na\x8D\x8A";
    std::string text;
    std::size_t differ = 0;
    std::function<void()> grow = [&]
    {
        differ += LinesEndInCRLF(text) != EveryLineEndsInCRLF(text);
        if (text.size() == 9)
            return;
        for (char c : Alphabet)
        {
            text.push_back(c);
            grow();
            text.pop_back();
        }
    };
    grow();
    EXPECT_EQ(differ, 0u);
}

// Texts long enough for blocks of sixteen and their words of eight: a CR LF, a lone CR and a lone LF at every
// place, across every block's end and in the bytes left after the last block.
TEST(LinesEndInCRLFTest, AgreesWithTheDefinitionAcrossBlocks)
{
    for (std::size_t size : {31u, 40u, 47u})
    {
        for (std::size_t at = 0; at < size; ++at)
        {
            for (std::string_view breaks : {"\r\n", "\r", "\n"})
            {
                std::string text(size, 'a');
                text.replace(at, std::min(breaks.size(), size - at), breaks.substr(0, size - at));
                text += "\r\n";
                EXPECT_EQ(LinesEndInCRLF(text), EveryLineEndsInCRLF(text)) << size << " " << at << " " << breaks.size();
            }
        }
    }
}

TEST(LinesEndInCRLFTest, ALongTextFailsOnAnyOneBrokenLineEnd)
{
    std::string text;
    for (int line = 0; line < 2000; ++line)
        text += "<dt><a href=\"http://example.org/" + std::to_string(line) + "\">Page</a>\r\n";
    ASSERT_TRUE(LinesEndInCRLF(text));
    for (std::size_t at = 0; at < text.size(); at += 997)
    {
        for (char c : {'\r', '\n'})
        {
            std::string broken = text;
            broken[at] = c;
            EXPECT_EQ(LinesEndInCRLF(broken), EveryLineEndsInCRLF(broken)) << at;
        }
    }
    text.back() = 'x';
    EXPECT_FALSE(LinesEndInCRLF(text));
}

// A large text is checked in parts at once: a line break at, before or after a cut is judged as anywhere else,
// and a CR LF that a cut parts is whole.
TEST(LinesEndInCRLFTest, ALargeTextCheckedInPartsIsJudgedAsAWhole)
{
    // One long line, so that the line breaks below are the only ones around the cuts.
    std::string text = std::string(InPartsFrom + 100, 'x') + "\r\n";
    for (std::size_t part = 1; part < PartCount; ++part)
    {
        const std::size_t cut = PartStart(text.size(), part);
        for (std::size_t at = cut - 2; at <= cut + 1; ++at)
        {
            for (char c : {'\r', '\n'})
            {
                text[at] = c;
                EXPECT_FALSE(LinesEndInCRLF(text)) << at << " " << int(c);
                text[at] = 'x';
            }
        }
        text.replace(cut - 1, 2, "\r\n");
        EXPECT_TRUE(LinesEndInCRLF(text));
        text.replace(cut - 1, 2, "xx");
    }
    EXPECT_TRUE(LinesEndInCRLF(text));
}

TEST(ShellOpenTest, HookSeesTargetAndNothingIsReported)
{
    std::vector<std::string> seen;
    SetShellOpenHook([&](const std::string &Target) { seen.push_back(Target); });
    ShellOpen("/no/such/file.html");
    ShellOpen("mailto:someone@example.org");
    SetShellOpenHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"/no/such/file.html", "mailto:someone@example.org"}));
}
} // namespace
