// Text in 16 bytes: in place up to 15 characters, on the heap beyond, the same text either way.
#include "common/CompactString.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// Either side of the place's size, and either side of the largest text that lies in a shared block.
const std::size_t Lengths[] = {0, 1, 14, 15, 16, 17, 1022, 1023, 1024, 5000};

std::string TextOf(std::size_t Length)
{
    std::string text(Length, ' ');
    for (std::size_t i = 0; i < Length; ++i)
        text[i] = static_cast<char>('a' + i % 26);
    return text;
}

TEST(CompactString, HoldsEveryLengthWithItsEndingNul)
{
    for (const std::size_t length : Lengths)
    {
        const std::string text = TextOf(length);
        const TCompactString made(text);
        EXPECT_EQ(made.size(), length);
        EXPECT_EQ(made.empty(), length == 0);
        EXPECT_EQ(made.view(), text) << length;
        EXPECT_EQ(made.data()[length], '\0') << length;
        EXPECT_EQ(made.str(), text);
    }
}

TEST(CompactString, CopiesMovesAndAssignmentsKeepTheirOwnText)
{
    for (const std::size_t length : Lengths)
    {
        const std::string text = TextOf(length);
        TCompactString original(text);
        TCompactString copy(original);
        TCompactString moved(std::move(copy));
        EXPECT_EQ(moved, original) << length;
        EXPECT_TRUE(copy.empty()) << length; // a moved-from string is empty, not sharing the text
        copy = moved;
        moved = "x";
        EXPECT_EQ(copy.view(), text) << length;
        EXPECT_EQ(moved.view(), "x");

        // Assigned from a part of itself, and to itself.
        TCompactString self(text);
        self = self.view().substr(length / 2);
        EXPECT_EQ(self.view(), text.substr(length / 2)) << length;
        const TCompactString &same = self;
        self = same;
        EXPECT_EQ(self.view(), text.substr(length / 2)) << length;
        self = std::string();
        EXPECT_TRUE(self.empty());
    }
}

TEST(CompactString, ComparesAsItsText)
{
    const TCompactString a("apple");
    const TCompactString b(TextOf(40));
    EXPECT_TRUE(a == "apple");
    EXPECT_TRUE(a == std::string("apple"));
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < TCompactString("apricot"));
    EXPECT_TRUE(b < a); // "abcd..." before "apple"
    EXPECT_EQ(a + "!", "apple!");
    EXPECT_EQ("<" + a, "<apple");
    EXPECT_EQ(a + b, "apple" + TextOf(40));
    EXPECT_EQ(b.find("xyz"), 23u);
}

TEST(CompactString, MadeOnOneThreadAndFreedOnAnother)
{
    std::vector<TCompactString> made;
    std::thread(
        [&]
        {
            for (int i = 0; i < 10000; ++i)
                made.emplace_back(TextOf(static_cast<std::size_t>(16 + i % 100)));
        })
        .join();
    EXPECT_EQ(made[9999].view(), TextOf(16 + 9999 % 100));
    made.clear(); // here, not on the thread that made them: the sanitizer builds check the blocks' counts
}
} // namespace
