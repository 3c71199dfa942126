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
    // Aligned to a huge page, so that the block can lie on huge pages where the system hands them out by
    // itself: map one huge page more than asked for and trim both ends. No hint asks for them here, since
    // making huge pages on demand can stall a fault for longer than the faults it saves.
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
    return start + head;
}

void FreeBlock(std::byte *Block, std::size_t Size) noexcept
{
    if (Size < LargeBlockSize)
        std::free(Block);
    else
        munmap(Block, Size);
}
