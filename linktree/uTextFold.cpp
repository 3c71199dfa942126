// Folding through ICU: simple case folding, canonical decomposition, and the nonspacing marks dropped.
#include "linktree/uTextFold.h"

#include <array>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include "common/StringFns.h"

namespace
{
const UNormalizer2 *Decomposer()
{
    static const UNormalizer2 *nfd = []
    {
        UErrorCode error = U_ZERO_ERROR;
        return unorm2_getNFDInstance(&error);
    }();
    return nfd;
}

void AppendCodePoint(UChar32 C, std::string &Out)
{
    std::uint8_t buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<std::uint32_t>(C), error);
    if (!error)
        Out.append(reinterpret_cast<const char *>(buffer), static_cast<std::size_t>(length));
}

void AppendFoldedCodePoint(UChar32 C, std::string &Out)
{
    C = u_foldCase(C, U_FOLD_CASE_DEFAULT);
    if (C < 0x80)
    {
        Out.push_back(static_cast<char>(C));
        return;
    }
    UChar decomposed[32];
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = unorm2_getDecomposition(Decomposer(), C, decomposed, 32, &error);
    // A decomposition is well-formed UTF-16, so its code points are taken out in one call (at most one per unit).
    UChar32 parts[32];
    std::int32_t count = 0;
    if (length >= 0 && U_SUCCESS(error))
        u_strToUTF32(parts, 32, &count, decomposed, length, &error);
    if (length < 0 || U_FAILURE(error))
    {
        if (u_charType(C) != U_NON_SPACING_MARK)
            AppendCodePoint(C, Out);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        if (u_charType(parts[i]) != U_NON_SPACING_MARK)
            AppendCodePoint(u_foldCase(parts[i], U_FOLD_CASE_DEFAULT), Out);
    }
}

// The folded form of every code point written in two bytes (Latin letters with accents, Greek, Cyrillic,
// Hebrew, Arabic), worked out once: captions are full of them, and a look-up costs far less than ICU's calls.
class TTwoByteFolds
{
public:
    static constexpr UChar32 First = 0x80;
    static constexpr UChar32 End = 0x800;

    TTwoByteFolds()
    {
        for (UChar32 c = First; c < End; ++c)
        {
            FStarts[static_cast<std::size_t>(c - First)] = FText.size();
            AppendFoldedCodePoint(c, FText);
        }
        FStarts.back() = FText.size();
    }

    std::string_view Of(UChar32 C) const
    {
        const auto at = static_cast<std::size_t>(C - First);
        return std::string_view(FText).substr(FStarts[at], FStarts[at + 1] - FStarts[at]);
    }

private:
    std::string FText;
    std::array<std::size_t, End - First + 1> FStarts{};
};

const TTwoByteFolds &TwoByteFolds()
{
    static const TTwoByteFolds folds;
    return folds;
}
} // namespace

void AppendFolded(std::string_view Text, std::string &Out)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(Text.data());
    auto length = static_cast<std::int32_t>(Text.size());
    for (std::int32_t i = 0; i < length;)
    {
        // Runs of ASCII are copied whole and lowered in place: most of any link file is ASCII.
        std::int32_t run = i;
        while (run < length && bytes[run] < 0x80)
            ++run;
        if (run > i)
        {
            std::size_t from = Out.size();
            Out.append(Text.data() + i, static_cast<std::size_t>(run - i));
            for (std::size_t k = from; k < Out.size(); ++k)
                Out[k] = AsciiLower(Out[k]);
            i = run;
            continue;
        }
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= TTwoByteFolds::First && c < TTwoByteFolds::End)
            Out += TwoByteFolds().Of(c);
        else
            AppendFoldedCodePoint(c < 0 ? 0xFFFD : c, Out);
    }
}

std::string FoldText(std::string_view Text)
{
    std::string out;
    out.reserve(Text.size());
    AppendFolded(Text, out);
    return out;
}
