// Room for small objects made in bulk, carved from shared blocks.
#include "common/BulkBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Room not handed out, or freed, stays unreadable, so a use after free or past an object still shows.
#define BULK_POISON(At, Size) ASAN_POISON_MEMORY_REGION(At, Size)
#define BULK_UNPOISON(At, Size) ASAN_UNPOISON_MEMORY_REGION(At, Size)
#else
#define BULK_POISON(At, Size) ((void)(At), (void)(Size))
#define BULK_UNPOISON(At, Size) ((void)(At), (void)(Size))
#endif

namespace
{
// Blocks are aligned to their size, so an object finds its block from its own address. Small enough that
// the heap makes them from its own room (with the alignment's slack) rather than mapping each apart.
constexpr std::size_t BlockSize = 32 * 1024;

// At the start of every block: how many of its objects live. The thread carving the block counts what it
// hands out on its own and adds that when it moves on, so until then the count only falls below zero, and
// whoever brings it back to zero afterwards frees the block.
struct THeader
{
    std::atomic<std::int64_t> Live{0};
};

constexpr std::size_t HeaderRoom =
    (sizeof(THeader) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

THeader *BlockOf(void *Object)
{
    return reinterpret_cast<THeader *>(reinterpret_cast<std::uintptr_t>(Object) & ~std::uintptr_t(BlockSize - 1));
}

void Release(THeader *Block) noexcept
{
    Block->~THeader();
    BULK_UNPOISON(Block, BlockSize);
    std::free(Block);
}

// The block a thread carves from.
class TCarver
{
public:
    ~TCarver()
    {
        Retire();
    }

    void *Carve(std::size_t Size, std::size_t Alignment)
    {
        std::byte *at = Aligned(Alignment);
        if (FBlock == nullptr || static_cast<std::size_t>(FEnd - at) < Size)
        {
            NewBlock();
            at = Aligned(Alignment);
        }
        FNext = at + Size;
        ++FHanded;
        BULK_UNPOISON(at, Size);
        return at;
    }

private:
    std::byte *Aligned(std::size_t Alignment) const
    {
        const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(FNext);
        return reinterpret_cast<std::byte *>((next + Alignment - 1) & ~std::uintptr_t(Alignment - 1));
    }

    void NewBlock()
    {
        void *room = std::aligned_alloc(BlockSize, BlockSize);
        if (room == nullptr)
            throw std::bad_alloc();
        Retire();
        FBlock = new (room) THeader;
        FHanded = 0;
        FNext = static_cast<std::byte *>(room) + HeaderRoom;
        FEnd = static_cast<std::byte *>(room) + BlockSize;
        BULK_POISON(FNext, BlockSize - HeaderRoom);
    }

    // Hands the count over: the block goes as soon as its last object does, or now when all are gone.
    void Retire() noexcept
    {
        if (FBlock == nullptr)
            return;
        THeader *block = FBlock;
        FBlock = nullptr;
        FNext = FEnd = nullptr;
        if (block->Live.fetch_add(FHanded, std::memory_order_acq_rel) + FHanded == 0)
            Release(block);
    }

    THeader *FBlock = nullptr;
    std::byte *FNext = nullptr;
    std::byte *FEnd = nullptr;
    std::int64_t FHanded = 0;
};

thread_local TCarver Carver;
} // namespace

void *BulkBlocks::Allocate(std::size_t Size, std::size_t Alignment)
{
    if (Size > LargestObject || Alignment > alignof(std::max_align_t))
        throw std::bad_alloc();
    return Carver.Carve(Size, Alignment);
}

void BulkBlocks::Free(void *Object, std::size_t Size) noexcept
{
    THeader *block = BlockOf(Object);
    BULK_POISON(Object, Size);
    if (block->Live.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Release(block);
}
