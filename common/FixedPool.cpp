// A pool of equal-sized objects carved from large blocks.
#include "common/FixedPool.h"

#include <algorithm>
#include <cstring>

#include "common/LargeBlocks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A freed object stays unreadable until it is handed out again, so a use after free still shows.
#define POOL_POISON(At, Size) ASAN_POISON_MEMORY_REGION(At, Size)
#define POOL_UNPOISON(At, Size) ASAN_UNPOISON_MEMORY_REGION(At, Size)
#else
#define POOL_POISON(At, Size) ((void)(At), (void)(Size))
#define POOL_UNPOISON(At, Size) ((void)(At), (void)(Size))
#endif

namespace
{
constexpr std::size_t FirstBlock = 16 * 1024;

// Size rounded up to a multiple of Alignment, with room for the link of the free list at least.
std::size_t SlotSize(std::size_t Size, std::size_t Alignment)
{
    const std::size_t align = std::max(Alignment, alignof(void *));
    return (std::max(Size, sizeof(void *)) + align - 1) / align * align;
}
} // namespace

TFixedPool::TFixedPool(std::size_t Size, std::size_t Alignment)
    : FSize(SlotSize(Size, Alignment))
    , FBlockSize(std::max(FirstBlock, FSize))
{
}

TFixedPool::~TFixedPool()
{
    Release();
}

void TFixedPool::NewBlock()
{
    // Blocks double up to the large-block size, so a small tree costs little and a large one few allocations.
    FBlocks.reserve(FBlocks.size() + 1);
    std::byte *block = AllocateBlock(FBlockSize);
    FBlocks.push_back({block, FBlockSize});
    FNext = block;
    FEnd = block + FBlockSize;
    if (FBlockSize < LargeBlockSize)
        FBlockSize = std::max(FBlockSize * 2, FSize);
}

void *TFixedPool::Allocate()
{
    void *object;
    if (FFree != nullptr)
    {
        object = FFree;
        POOL_UNPOISON(object, FSize);
        std::memcpy(&FFree, object, sizeof FFree);
    }
    else
    {
        if (static_cast<std::size_t>(FEnd - FNext) < FSize)
            NewBlock();
        object = FNext;
        FNext += FSize;
    }
    ++FLive;
    return object;
}

void TFixedPool::Free(void *Object) noexcept
{
    if (Object == nullptr)
        return;
    std::memcpy(Object, &FFree, sizeof FFree);
    POOL_POISON(Object, FSize);
    FFree = Object;
    if (--FLive == 0)
        Release();
}

void TFixedPool::Release() noexcept
{
    for (const TBlock &block : FBlocks)
    {
        POOL_UNPOISON(block.Data, block.Size);
        FreeBlock(block.Data, block.Size);
    }
    FBlocks.clear();
    FNext = FEnd = nullptr;
    FFree = nullptr;
    FBlockSize = std::max(FirstBlock, FSize);
}
