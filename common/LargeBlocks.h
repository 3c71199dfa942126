// Memory for the arenas that hold large documents: big blocks come straight from the kernel, aligned to huge
// pages, and go back to it whole.
#pragma once

#include <cstddef>

// Blocks of this size or more are mapped on their own.
inline constexpr std::size_t LargeBlockSize = 2 * 1024 * 1024;

// Room for Size bytes, aligned for any fundamental type, not cleared; std::bad_alloc when there is none.
std::byte *AllocateBlock(std::size_t Size);
// Gives back a block that AllocateBlock made with the same Size.
void FreeBlock(std::byte *Block, std::size_t Size) noexcept;
