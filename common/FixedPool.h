// A pool of equal-sized objects carved from large blocks: millions of small nodes without an allocation
// each, and their memory back in one piece once the last of them is gone.
#pragma once

#include <cstddef>
#include <vector>

class TFixedPool
{
public:
    // Size: the size of one object; rounded up to keep every object aligned to Alignment (a power of two, at
    // most that of any fundamental type).
    explicit TFixedPool(std::size_t Size, std::size_t Alignment = alignof(std::max_align_t));
    ~TFixedPool();
    TFixedPool(const TFixedPool &) = delete;
    TFixedPool &operator=(const TFixedPool &) = delete;

    // Room for one object; std::bad_alloc when there is none.
    void *Allocate();
    // Takes back an object that Allocate gave; when it was the last one out, every block goes back.
    void Free(void *Object) noexcept;

    std::size_t Live() const
    {
        return FLive;
    }

private:
    struct TBlock
    {
        std::byte *Data;
        std::size_t Size;
    };

    void NewBlock();
    void Release() noexcept;

    std::size_t FSize;
    std::vector<TBlock> FBlocks;
    std::byte *FNext = nullptr;
    std::byte *FEnd = nullptr;
    void *FFree = nullptr; // freed objects, chained through their first word
    std::size_t FLive = 0;
    std::size_t FBlockSize;
};
