// Memory for the arenas that hold large documents.
#include "common/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

std::byte *AllocateBlock(std::size_t Size)
{
    if (Size < LargeBlockSize)
    {
        void *block = std::malloc(Size);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<std::byte *>(block);
    }
    // A huge page needs an aligned start: map one huge page more than asked for and trim both ends.
    const std::size_t mapped = Size + LargeBlockSize;
    void *at = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        throw std::bad_alloc();
    auto *start = static_cast<std::byte *>(at);
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = (LargeBlockSize - address % LargeBlockSize) % LargeBlockSize;
    if (head > 0)
        munmap(start, head);
    if (mapped - head > Size)
        munmap(start + head + Size, mapped - head - Size);
    // Only a hint: without huge pages the block is ordinary memory.
    madvise(start + head, Size, MADV_HUGEPAGE);
    return start + head;
}

void FreeBlock(std::byte *Block, std::size_t Size) noexcept
{
    if (Size < LargeBlockSize)
        std::free(Block);
    else
        munmap(Block, Size);
}
