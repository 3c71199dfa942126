// Text in 16 bytes: the texts of a link record (address, title, notes). A large link file holds millions of
// them, most of them short; a std::string takes twice the room for each.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// Up to 15 characters lie in the object itself, longer texts on the heap, exactly as long as they are (short
// ones packed in blocks shared with the texts made around them, see BulkBlocks). Reads as a std::string_view,
// followed by a NUL as a std::string's; a std::string is made only when asked for (str()).
class TCompactString
{
public:
    TCompactString() noexcept
    {
        SetEmpty();
    }

    explicit TCompactString(std::string_view Text)
    {
        Init(Text);
    }

    TCompactString(const TCompactString &Other)
    {
        Init(Other.view());
    }

    TCompactString(TCompactString &&Other) noexcept
    {
        std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
        Other.SetEmpty();
    }

    ~TCompactString()
    {
        Free();
    }

    TCompactString &operator=(const TCompactString &Other)
    {
        return *this = Other.view();
    }

    TCompactString &operator=(TCompactString &&Other) noexcept
    {
        if (this != &Other)
        {
            Free();
            std::memcpy(FBytes, Other.FBytes, sizeof FBytes);
            Other.SetEmpty();
        }
        return *this;
    }

    // Text may lie in this string itself: it is copied before the old text goes.
    TCompactString &operator=(std::string_view Text)
    {
        return *this = TCompactString(Text);
    }

    bool empty() const noexcept
    {
        return size() == 0;
    }

    std::size_t size() const noexcept
    {
        if (OnHeap())
        {
            std::uint64_t size;
            std::memcpy(&size, FBytes + 8, sizeof size);
            return static_cast<std::size_t>(size & SizeMask);
        }
        return InPlace - static_cast<unsigned char>(FBytes[InPlace]);
    }

    const char *data() const noexcept
    {
        if (OnHeap())
        {
            const char *data;
            std::memcpy(&data, FBytes, sizeof data);
            return data;
        }
        return FBytes;
    }

    std::string_view view() const noexcept
    {
        return {data(), size()};
    }

    operator std::string_view() const noexcept
    {
        return view();
    }

    std::string str() const
    {
        return std::string(view());
    }

    std::size_t find(std::string_view Text, std::size_t From = 0) const noexcept
    {
        return view().find(Text, From);
    }

    friend bool operator==(const TCompactString &A, const TCompactString &B) noexcept
    {
        return A.view() == B.view();
    }

    friend bool operator==(const TCompactString &A, std::string_view B) noexcept
    {
        return A.view() == B;
    }

    friend std::strong_ordering operator<=>(const TCompactString &A, const TCompactString &B) noexcept
    {
        return A.view() <=> B.view();
    }

    friend std::string operator+(const TCompactString &A, std::string_view B)
    {
        return std::string(A.view()).append(B);
    }

    friend std::string operator+(std::string_view A, const TCompactString &B)
    {
        return std::string(A).append(B.view());
    }

    friend std::string operator+(const TCompactString &A, const TCompactString &B)
    {
        return std::string(A.view()).append(B.view());
    }

    friend std::ostream &operator<<(std::ostream &Out, const TCompactString &Text);

private:
    static constexpr std::size_t InPlace = sizeof(char[16]) - 1;
    // The last byte: for a text in place, how many of its 15 characters are unused, so that a full one ends
    // in a NUL there too; for a text on the heap, this mark (the size takes the bytes below it).
    static constexpr unsigned char HeapMark = 0x80;
    static constexpr std::uint64_t SizeMask = (std::uint64_t(1) << 56) - 1;

    bool OnHeap() const noexcept
    {
        return static_cast<unsigned char>(FBytes[InPlace]) == HeapMark;
    }

    void SetEmpty() noexcept
    {
        std::memset(FBytes, 0, sizeof FBytes);
        FBytes[InPlace] = static_cast<char>(InPlace);
    }

    void Init(std::string_view Text);
    static void *Allocate(std::size_t Bytes);
    void Free() noexcept;

    alignas(8) char FBytes[16];
};

static_assert(sizeof(TCompactString) == 16);
// The heap mark is the top byte of the size's word.
static_assert(std::endian::native == std::endian::little);
