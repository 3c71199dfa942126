// A node's list (its children, its attribute lines): in storage that the parser lends, or on the heap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

// While the parser builds a tree, every list lies in the parser's store and costs no allocation of its own;
// a list that grows or is assigned from outside moves to the heap. Lent storage is never freed here.
template <class T>
class TNodeArray
{
public:
    TNodeArray() noexcept = default;

    TNodeArray(std::initializer_list<T> Items)
    {
        AssignCopy(Items.begin(), Items.size());
    }

    TNodeArray(const TNodeArray &Other)
    {
        AssignCopy(Other.FData, Other.FSize);
    }

    TNodeArray(TNodeArray &&Other) noexcept
    {
        Swap(Other);
    }

    ~TNodeArray()
    {
        Reset();
    }

    TNodeArray &operator=(const TNodeArray &Other)
    {
        TNodeArray copy(Other);
        Swap(copy);
        return *this;
    }

    TNodeArray &operator=(TNodeArray &&Other) noexcept
    {
        Swap(Other);
        return *this;
    }

    TNodeArray &operator=(std::initializer_list<T> Items)
    {
        TNodeArray copy(Items);
        Swap(copy);
        return *this;
    }

    std::size_t size() const noexcept
    {
        return FSize;
    }

    bool empty() const noexcept
    {
        return FSize == 0;
    }

    T *data() noexcept
    {
        return FData;
    }

    const T *data() const noexcept
    {
        return FData;
    }

    T *begin() noexcept
    {
        return FData;
    }

    T *end() noexcept
    {
        return FData + FSize;
    }

    const T *begin() const noexcept
    {
        return FData;
    }

    const T *end() const noexcept
    {
        return FData + FSize;
    }

    T &operator[](std::size_t Index) noexcept
    {
        return FData[Index];
    }

    const T &operator[](std::size_t Index) const noexcept
    {
        return FData[Index];
    }

    T &back() noexcept
    {
        return FData[FSize - 1];
    }

    void push_back(T Item)
    {
        if (FSize == Capacity())
            MoveTo(Allocate(FSize < 2 ? 4 : 2 * std::size_t(FSize)), false);
        new (FData + FSize) T(std::move(Item));
        ++FSize;
    }

    void insert(std::size_t Index, T Item)
    {
        push_back(std::move(Item));
        std::rotate(FData + Index, FData + FSize - 1, FData + FSize);
    }

    void erase(std::size_t Index)
    {
        std::move(FData + Index + 1, FData + FSize, FData + Index);
        --FSize;
        FData[FSize].~T();
    }

    // Destroys the items; lent storage is let go, the heap's kept for reuse.
    void clear() noexcept
    {
        std::destroy_n(FData, FSize);
        FSize = 0;
        if (Lent())
        {
            FData = nullptr;
            FCapacity = 0;
        }
    }

    std::uint32_t Capacity() const noexcept
    {
        return FCapacity & ~LentBit;
    }

    bool Lent() const noexcept
    {
        return (FCapacity & LentBit) != 0;
    }

    // Moves the items into Storage, which has room for Capacity of them and outlives the list. The storage
    // left behind is freed when it was the heap's; lent storage is the lender's to reuse.
    void MoveToLent(T *Storage, std::size_t Capacity)
    {
        MoveTo({Storage, Capacity}, true);
    }

    // Appends without growing: the caller has made sure there is room.
    void AppendInPlace(T Item)
    {
        new (FData + FSize) T(std::move(Item));
        ++FSize;
    }

private:
    static constexpr std::uint32_t LentBit = 0x80000000u;

    struct TBlock
    {
        T *Data;
        std::size_t Capacity;
    };

    static TBlock Allocate(std::size_t Capacity)
    {
        if (Capacity >= LentBit)
            throw std::length_error("node list too long");
        return {static_cast<T *>(::operator new(Capacity * sizeof(T))), Capacity};
    }

    void MoveTo(TBlock Block, bool Lend)
    {
        if (Block.Capacity >= LentBit)
            throw std::length_error("node list too long");
        std::uninitialized_move_n(FData, FSize, Block.Data);
        std::destroy_n(FData, FSize);
        if (FData && !Lent())
            ::operator delete(FData);
        FData = Block.Data;
        FCapacity = static_cast<std::uint32_t>(Block.Capacity) | (Lend ? LentBit : 0);
    }

    void AssignCopy(const T *Items, std::size_t Count)
    {
        if (Count == 0)
            return;
        TBlock block = Allocate(Count);
        try
        {
            std::uninitialized_copy_n(Items, Count, block.Data);
        }
        catch (...)
        {
            ::operator delete(block.Data);
            throw;
        }
        FData = block.Data;
        FSize = static_cast<std::uint32_t>(Count);
        FCapacity = static_cast<std::uint32_t>(Count);
    }

    void Reset() noexcept
    {
        std::destroy_n(FData, FSize);
        if (FData && !Lent())
            ::operator delete(FData);
        FData = nullptr;
        FSize = 0;
        FCapacity = 0;
    }

    void Swap(TNodeArray &Other) noexcept
    {
        std::swap(FData, Other.FData);
        std::swap(FSize, Other.FSize);
        std::swap(FCapacity, Other.FCapacity);
    }

    T *FData = nullptr;
    std::uint32_t FSize = 0;
    std::uint32_t FCapacity = 0; // LentBit set when the storage is lent
};
