// The text of a parsed node: a view of storage that outlives the node, or a copy of its own.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// The parser hands out views into its own store, so reading a document costs no allocation per node;
// anything assigned from outside is copied, so a node never points into a buffer its caller may free.
// Reads like a std::string_view and converts to std::string where one is wanted.
class TNodeText
{
public:
    TNodeText() noexcept = default;

    TNodeText(std::string_view S)
    {
        CopyFrom(S);
    }

    TNodeText(const std::string &S)
    {
        CopyFrom(S);
    }

    TNodeText(const char *S)
    {
        CopyFrom(S);
    }

    TNodeText(const TNodeText &Other)
    {
        CopyFrom(Other.View());
    }

    TNodeText(TNodeText &&Other) noexcept
        : FData(Other.FData)
        , FSize(Other.FSize)
    {
        Other.FData = "";
        Other.FSize = 0;
    }

    ~TNodeText()
    {
        Release();
    }

    TNodeText &operator=(const TNodeText &Other)
    {
        return *this = Other.View();
    }

    TNodeText &operator=(TNodeText &&Other) noexcept
    {
        Swap(Other);
        return *this;
    }

    TNodeText &operator=(std::string_view S)
    {
        TNodeText copy(S); // first, since S may lie in this text
        Swap(copy);
        return *this;
    }

    TNodeText &operator=(const std::string &S)
    {
        return *this = std::string_view(S);
    }

    TNodeText &operator=(const char *S)
    {
        return *this = std::string_view(S);
    }

    // A text that only views S; S must outlive it.
    static TNodeText Borrow(std::string_view S) noexcept
    {
        TNodeText t;
        t.FData = S.data();
        t.FSize = S.size();
        return t;
    }

    std::string_view View() const noexcept
    {
        return {FData, size()};
    }

    operator std::string_view() const noexcept
    {
        return View();
    }

    operator std::string() const
    {
        return std::string(View());
    }

    std::size_t size() const noexcept
    {
        return FSize & ~OwnedBit;
    }

    bool empty() const noexcept
    {
        return size() == 0;
    }

    const char *data() const noexcept
    {
        return FData;
    }

    const char *begin() const noexcept
    {
        return FData;
    }

    const char *end() const noexcept
    {
        return FData + size();
    }

    char operator[](std::size_t Index) const noexcept
    {
        return FData[Index];
    }

    void clear() noexcept
    {
        Release();
        FData = "";
        FSize = 0;
    }

    void Swap(TNodeText &Other) noexcept
    {
        std::swap(FData, Other.FData);
        std::swap(FSize, Other.FSize);
    }

    friend bool operator==(const TNodeText &A, const TNodeText &B) noexcept
    {
        return A.View() == B.View();
    }

    friend bool operator==(const TNodeText &A, std::string_view B) noexcept
    {
        return A.View() == B;
    }

    friend bool operator==(const TNodeText &A, const std::string &B) noexcept
    {
        return A.View() == B;
    }

    friend bool operator==(const TNodeText &A, const char *B) noexcept
    {
        return A.View() == B;
    }

    friend std::string operator+(const TNodeText &A, std::string_view B);
    friend std::string operator+(std::string_view A, const TNodeText &B);
    friend std::ostream &operator<<(std::ostream &Out, const TNodeText &Text);

private:
    // Set in FSize when the characters are this text's own.
    static constexpr std::size_t OwnedBit = ~(~std::size_t(0) >> 1);

    void CopyFrom(std::string_view S);

    void Release() noexcept
    {
        if (FSize & OwnedBit)
            delete[] FData;
    }

    const char *FData = "";
    std::size_t FSize = 0;
};
