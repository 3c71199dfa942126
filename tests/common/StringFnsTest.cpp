// Tests of the shared text routines.
#include "common/StringFns.h"

#include <gtest/gtest.h>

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

TEST(ShellOpenTest, HookSeesTargetAndNothingIsReported)
{
    std::vector<std::string> seen;
    SetShellOpenHook([&](const std::string &target) { seen.push_back(target); });
    ShellOpen("/no/such/file.html");
    ShellOpen("mailto:someone@example.org");
    SetShellOpenHook(nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"/no/such/file.html", "mailto:someone@example.org"}));
}
} // namespace
