// Tests of the UTF-8 and Windows-1252 conversions and the charset rule.
#include "common/TextCodec.h"

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "common/InParts.h"
#include "tests/support/RowName.h"

namespace
{
// Where the sequences of "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" begin.
bool IsSequenceStart(std::size_t Offset)
{
    return Offset == 0 || Offset == 1 || Offset == 3 || Offset == 6;
}

// A large text is checked in parts at once. Whatever byte of a sequence a cut falls on, the verdict is the
// one of the whole: well-formed text of two- to four-byte characters shifted by up to three bytes so that the
// cuts fall on each, then ill-formed bytes at and around every cut, and at the start.
TEST(TextCodecTest, ALargeTextCheckedInPartsIsJudgedAsAWhole)
{
    std::string sequences;
    while (sequences.size() < InPartsFrom + 64)
        sequences += "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (std::size_t shift = 0; shift < 4; ++shift)
    {
        std::string text = std::string(shift, 'x') + sequences;
        bool multiByte = false;
        EXPECT_TRUE(IsValidUtf8(text, &multiByte)) << shift;
        EXPECT_TRUE(multiByte);
        for (std::size_t part = 1; part < PartCount; ++part)
        {
            const std::size_t cut = PartStart(text.size(), part);
            for (std::size_t at = cut - 2; at <= cut + 2; ++at)
            {
                for (char bad : {'\x80', '\xC3', '\xF8'})
                {
                    const char good = std::exchange(text[at], bad);
                    // The whole is as good as the few sequences around the byte, which the check on one
                    // thread judges: from the start of the sequence that held it, two rounds of the pattern.
                    std::size_t start = at;
                    while (start >= shift && !IsSequenceStart((start - shift) % 10))
                        --start;
                    EXPECT_EQ(IsValidUtf8(text), IsValidUtf8(std::string_view(text).substr(start, 20)))
                        << shift << " " << at << " " << int(bad);
                    text[at] = good;
                }
            }
        }
    }
    const std::string ascii(InPartsFrom + 5, 'a');
    bool multiByte = true;
    EXPECT_TRUE(IsValidUtf8(ascii, &multiByte));
    EXPECT_FALSE(multiByte);
    EXPECT_FALSE(IsValidUtf8("\x80" + ascii));
    EXPECT_FALSE(IsValidUtf8(ascii + "\xC3"));
}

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

INSTANTIATE_TEST_SUITE_P(Cases, CharsetTest, testing::ValuesIn(CharsetCases), TRowName());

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

namespace
{
// Pages that name their character set, and a UTF-16 file with its byte-order mark: read as browsers read
// them. Before, all of these came out as Windows-1252, and the UTF-16 file as an empty tree.
struct TNamedCase
{
    const char *Name;
    std::string Bytes;
    std::string Text;
    std::string Warning;
};

const TNamedCase NamedCases[] = {
    {"Utf16LittleEndian", std::string("\xFF\xFE<\0a\0>\0\xE9\0", 10), "<a>\u00E9", ""},
    {"Utf16BigEndian", std::string("\xFE\xFF\0<\0a\0>\x4E\x2D", 10), "<a>\u4E2D", ""},
    {"Koi8rByMetaCharset", "<meta charset=\"koi8-r\">\xF0\xD2\xC9\xD7\xC5\xD4", "<meta charset=\"koi8-r\">Привет", ""},
    {"Windows1251ByHttpEquiv",
     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\xCF\xF0\xE8\xE2\xE5\xF2",
     "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">Привет",
     ""},
    {"Latin2", "<meta charset=ISO-8859-2>\xA3\xF3\x64\xBC", "<meta charset=ISO-8859-2>Łódź", ""},
    {"ShiftJis", "<meta charset=shift_jis>\x93\xFA\x96\x7B", "<meta charset=shift_jis>日本", ""},
    {"Gb2312", "<meta charset=gb2312>\xD6\xD0\xCE\xC4", "<meta charset=gb2312>中文", ""},
    // Browsers read the Latin-1 names as Windows-1252, whatever the bytes.
    {"Latin1NameIsWindows1252", "<meta charset=iso-8859-1>\x80 \xC3\xA9", "<meta charset=iso-8859-1>€ Ã©", ""},
    {"ByteThatDoesNotConvert", "<meta charset=shift_jis>\x93", "<meta charset=shift_jis>\uFFFD", ""},
    // A name with a NUL in it that the system's converter still reads as UTF-8, and which lets a code point
    // beyond Unicode through: mended, not kept.
    {"ConvertedTextIsMended",
     std::string("<meta charset=\"utf-8\0\">a\xF4\x90\x80\x80z", 29),
     std::string("<meta charset=\"utf-8\0\">a\uFFFD\uFFFD\uFFFD\uFFFDz", 37),
     ""},
    {"UnknownNameFallsBackWithAWarning",
     "<meta charset=x-unheard-of>Caf\xE9",
     "<meta charset=x-unheard-of>Café",
     "Unknown character set \"x-unheard-of\": read as Windows-1252"},
    {"UnknownNameOnUtf8",
     "<meta charset=x-unheard-of>Caf\xC3\xA9",
     "<meta charset=x-unheard-of>Café",
     "Unknown character set \"x-unheard-of\": read as UTF-8"},
};

class NamedCharsetTest : public testing::TestWithParam<TNamedCase>
{
};

TEST_P(NamedCharsetTest, Decodes)
{
    std::string warning;
    EXPECT_EQ(DecodeFileText(GetParam().Bytes, &warning), GetParam().Text);
    EXPECT_EQ(warning, GetParam().Warning);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamedCharsetTest, testing::ValuesIn(NamedCases), TRowName());
} // namespace
