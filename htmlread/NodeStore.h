// Storage for the tree of one parse: nodes and their lists, carved from large blocks and given back
// all at once.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

class TNodeStore
{
public:
    TNodeStore() = default;
    ~TNodeStore();
    TNodeStore(const TNodeStore &) = delete;
    TNodeStore &operator=(const TNodeStore &) = delete;

    // Room for Size bytes aligned to Align (a power of two, at most that of any fundamental type).
    void *Allocate(std::size_t Size, std::size_t Align = alignof(std::max_align_t));

    template <class T>
    T *Make()
    {
        return new (Allocate(sizeof(T), alignof(T))) T;
    }

    // An array of Capacity pointers (a power of two), reusing one that Recycle gave back.
    void **PointerArray(std::size_t Capacity);
    void Recycle(void **Array, std::size_t Capacity);

    // Gives every block back; whatever was made in the store must have been destroyed.
    void Release();

private:
    void NewBlock(std::size_t AtLeast);

    struct TBlock
    {
        std::byte *Data;
        std::size_t Size;
    };

    std::vector<TBlock> FBlocks;
    std::byte *FNext = nullptr;
    std::byte *FEnd = nullptr;
    std::size_t FBlockSize = 16 * 1024;
    // Arrays given back, by the power of two of their capacity, chained through their first entry.
    std::array<void **, 8 * sizeof(std::size_t)> FFreeArrays{};
};
