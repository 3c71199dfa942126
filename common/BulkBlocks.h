// Room for small objects made in bulk that mostly die together, such as the records of a file read: carved
// in turn from blocks shared by the objects made just before and after, without an allocation each.
#pragma once

#include <cstddef>

// Each thread carves from a block of its own; an object may be freed on any thread. Freed room is not used
// again: a block goes back whole once every object carved from it is gone, so a few long-lived objects
// among many freed ones keep their blocks alive.
namespace BulkBlocks
{
// Objects larger than this come from the heap as usual.
inline constexpr std::size_t LargestObject = 1024;

// Room for Size bytes aligned to Alignment (at most that of any fundamental type); std::bad_alloc when there
// is none.
void *Allocate(std::size_t Size, std::size_t Alignment);
// Gives back an object that Allocate gave with the same Size.
void Free(void *Object, std::size_t Size) noexcept;
} // namespace BulkBlocks

// An allocator over BulkBlocks, for std::allocate_shared: the object and its counts in one piece of a block.
template <class T>
class TBulkAllocator
{
public:
    using value_type = T;

    TBulkAllocator() noexcept = default;

    template <class U>
    TBulkAllocator(const TBulkAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t Count)
    {
        static_assert(sizeof(T) <= BulkBlocks::LargestObject, "for small objects");
        if (Count != 1)
            return static_cast<T *>(::operator new(Count * sizeof(T)));
        return static_cast<T *>(BulkBlocks::Allocate(sizeof(T), alignof(T)));
    }

    void deallocate(T *Object, std::size_t Count) noexcept
    {
        if (Count != 1)
            ::operator delete(Object);
        else
            BulkBlocks::Free(Object, sizeof(T));
    }

    template <class U>
    bool operator==(const TBulkAllocator<U> &) const noexcept
    {
        return true;
    }
};
