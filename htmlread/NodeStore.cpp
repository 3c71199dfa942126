// Storage for the tree of one parse.
#include "htmlread/NodeStore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/LargeBlocks.h"

namespace
{
constexpr std::size_t Alignment = alignof(std::max_align_t);

std::size_t RoundUp(std::size_t Size)
{
    return (Size + Alignment - 1) & ~(Alignment - 1);
}
} // namespace

void TNodeStore::NewBlock(std::size_t AtLeast)
{
    // Blocks grow with the document, so a small one costs little and a large one few allocations; past the
    // large-block size they come in whole multiples of it. What is left of the previous block is not reused:
    // at most one large request's worth.
    std::size_t size = std::max(FBlockSize, RoundUp(AtLeast));
    if (size > LargeBlockSize)
        size = (size + LargeBlockSize - 1) / LargeBlockSize * LargeBlockSize;
    FBlocks.reserve(FBlocks.size() + 1);
    FBlocks.push_back({AllocateBlock(size), size});
    FNext = FBlocks.back().Data;
    FEnd = FNext + size;
    if (FBlockSize < LargeBlockSize)
        FBlockSize *= 2;
}

void *TNodeStore::Allocate(std::size_t Size, std::size_t Align)
{
    // Blocks start aligned for anything; nodes and lists ask for no more than their own alignment.
    const std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(FNext)) & (Align - 1);
    if (static_cast<std::size_t>(FEnd - FNext) < pad + Size)
        NewBlock(Size);
    else
        FNext += pad;
    void *at = FNext;
    FNext += Size;
    return at;
}

void **TNodeStore::PointerArray(std::size_t Capacity)
{
    void **&free = FFreeArrays[static_cast<std::size_t>(std::countr_zero(Capacity))];
    if (free != nullptr)
    {
        void **array = free;
        free = static_cast<void **>(array[0]);
        return array;
    }
    return static_cast<void **>(Allocate(Capacity * sizeof(void *), alignof(void *)));
}

void TNodeStore::Recycle(void **Array, std::size_t Capacity)
{
    void **&free = FFreeArrays[static_cast<std::size_t>(std::countr_zero(Capacity))];
    Array[0] = free;
    free = Array;
}

TNodeStore::~TNodeStore()
{
    Release();
}

void TNodeStore::Release()
{
    for (const TBlock &block : FBlocks)
        FreeBlock(block.Data, block.Size);
    FBlocks.clear();
    FNext = FEnd = nullptr;
    FBlockSize = 16 * 1024;
    FFreeArrays.fill(nullptr);
}
