// Tests of the UTF-8 and Windows-1252 conversions and the charset rule.
#include "common/TextCodec.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextCodecTest, Win1252MapsHighBytesLikeBrowsers)
{
    EXPECT_EQ(Win1252ToUtf8("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(Win1252ToUtf8("\x80"), "\xE2\x82\xAC"); // euro sign
    EXPECT_EQ(Win1252ToUtf8("\x8C"), "\xC5\x92");     // OE ligature
    EXPECT_EQ(Win1252ToUtf8("\x81"), "\xC2\x81");     // undefined byte keeps its number
    EXPECT_EQ(CodePointToWin1252(0x20AC), 0x80);
    EXPECT_EQ(CodePointToWin1252(0xE9), 0xE9);
    EXPECT_EQ(CodePointToWin1252(0x4E2D), -1);
    EXPECT_EQ(CodePointToWin1252(0x81), 0x81);
}

TEST(TextCodecTest, EveryByteRoundTrips)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(CodePointToWin1252(Win1252ToCodePoint(static_cast<unsigned char>(byte))), byte) << byte;
}

TEST(TextCodecTest, Utf8DecodingAndEncoding)
{
    std::string text;
    for (char32_t c : {U'A', U'\u00E9', U'\u4E2D', U'\U0001F600'})
        AppendUtf8(text, c);
    std::size_t pos = 0;
    EXPECT_EQ(NextCodePoint(text, pos), U'A');
    EXPECT_EQ(NextCodePoint(text, pos), U'\u00E9');
    EXPECT_EQ(NextCodePoint(text, pos), U'\u4E2D');
    EXPECT_EQ(NextCodePoint(text, pos), U'\U0001F600');
    EXPECT_EQ(pos, text.size());
    std::string bad = "\xC0\xAF"; // overlong
    pos = 0;
    EXPECT_EQ(NextCodePoint(bad, pos), U'\uFFFD');
    EXPECT_EQ(pos, 1u);
}

struct TCharsetCase
{
    const char *Name;
    std::string Bytes;
    TCharset Expected;
};

const TCharsetCase CharsetCases[] = {
    {"Bom", "\xEF\xBB\xBFplain", TCharset::Utf8},
    {"MetaCharset", "<html><META http-equiv=Content-Type content=\"text/html; charset=UTF-8\">x", TCharset::Utf8},
    {"MetaCharsetAttribute", "<meta charset='utf-8'>\xE9", TCharset::Utf8},
    {"ValidMultiByte", "Caf\xC3\xA9", TCharset::Utf8},
    {"PlainAscii", "<html>abc</html>", TCharset::Windows1252},
    {"LatinByte", "Caf\xE9", TCharset::Windows1252},
    {"OtherMetaCharset", "<meta charset=windows-1252>Caf\xE9", TCharset::Windows1252},
};

class CharsetTest : public testing::TestWithParam<TCharsetCase>
{
};

TEST_P(CharsetTest, Detects)
{
    EXPECT_EQ(DetectCharset(GetParam().Bytes), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         CharsetTest,
                         testing::ValuesIn(CharsetCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST(TextCodecTest, DecodeFileTextDropsBomAndConverts)
{
    EXPECT_EQ(DecodeFileText("\xEF\xBB\xBF"
                             "Caf\xC3\xA9"),
              "Caf\xC3\xA9");
    EXPECT_EQ(DecodeFileText("Caf\xE9"), "Caf\xC3\xA9");
    EXPECT_EQ(DecodeFileText("Caf\xC3\xA9"), "Caf\xC3\xA9");
    // Declared UTF-8 with a stray byte: the stray byte becomes U+FFFD, nothing else changes.
    EXPECT_EQ(DecodeFileText("<meta charset=utf-8>\xFF"), "<meta charset=utf-8>\xEF\xBF\xBD");
    // ASCII alone, with or without a declaration, and a byte-order mark before nothing else.
    EXPECT_EQ(DecodeFileText("<p>plain &amp; simple</p>\r\n"), "<p>plain &amp; simple</p>\r\n");
    EXPECT_EQ(DecodeFileText("<meta charset=utf-8>x"), "<meta charset=utf-8>x");
    EXPECT_EQ(DecodeFileText("\xEF\xBB\xBF"), "");
}
} // namespace
