// Searching text for any of two or three characters, 16 at a time where the machine can: the reader's texts are
// mostly long runs between the few characters it looks for.
#pragma once

#include <bit>
#include <cstddef>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The first position from From on that holds A or B, or the size of S.
inline std::size_t FindEither(std::string_view S, std::size_t From, char A, char B)
{
    const char *p = S.data() + From;
    const char *end = S.data() + S.size();
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(A);
    const __m128i b = _mm_set1_epi8(B);
    for (; end - p >= 16; p += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const auto hits =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
        if (hits != 0)
            return static_cast<std::size_t>(p - S.data()) + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    while (p < end && *p != A && *p != B)
        ++p;
    return static_cast<std::size_t>(p - S.data());
}

// The first position from From on that holds A, B or C, or the size of S.
inline std::size_t FindAny(std::string_view S, std::size_t From, char A, char B, char C)
{
    const char *p = S.data() + From;
    const char *end = S.data() + S.size();
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi8(A);
    const __m128i b = _mm_set1_epi8(B);
    const __m128i c = _mm_set1_epi8(C);
    for (; end - p >= 16; p += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b)), _mm_cmpeq_epi8(v, c));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (hits != 0)
            return static_cast<std::size_t>(p - S.data()) + static_cast<std::size_t>(std::countr_zero(hits));
    }
#endif
    while (p < end && *p != A && *p != B && *p != C)
        ++p;
    return static_cast<std::size_t>(p - S.data());
}
