// The object pool behind the link tree's nodes, and the large blocks behind the arenas.
#include "common/FixedPool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "common/LargeBlocks.h"

namespace
{
constexpr std::size_t ObjectSize = 120;

TEST(FixedPool, ObjectsAreDistinctAlignedAndWritableAcrossManyBlocks)
{
    TFixedPool pool(ObjectSize);
    std::vector<void *> objects;
    // Enough objects to fill blocks of every size up to a huge page, and several of those.
    for (int i = 0; i < 100000; ++i)
    {
        void *object = pool.Allocate();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(object) % alignof(std::max_align_t), 0u);
        std::memset(object, i & 0xFF, ObjectSize);
        objects.push_back(object);
    }
    EXPECT_EQ(std::set<void *>(objects.begin(), objects.end()).size(), objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        const auto *bytes = static_cast<const unsigned char *>(objects[i]);
        ASSERT_EQ(bytes[0], i & 0xFF);
        ASSERT_EQ(bytes[ObjectSize - 1], i & 0xFF);
    }
    EXPECT_EQ(pool.Live(), objects.size());
    for (void *object : objects)
        pool.Free(object);
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(FixedPool, ObjectsOfASmallerAlignmentArePackedToIt)
{
    // 120 bytes aligned to 8 take 120 bytes each, not the 128 that the strictest alignment would give them.
    TFixedPool pool(ObjectSize, 8);
    auto *first = static_cast<std::byte *>(pool.Allocate());
    auto *second = static_cast<std::byte *>(pool.Allocate());
    EXPECT_EQ(second - first, static_cast<std::ptrdiff_t>(ObjectSize));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 8, 0u);
    TFixedPool tiny(1, 1);
    auto *a = static_cast<std::byte *>(tiny.Allocate());
    auto *b = static_cast<std::byte *>(tiny.Allocate());
    EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(sizeof(void *))); // room for the free list's link
    pool.Free(first);
    pool.Free(second);
    tiny.Free(a);
    tiny.Free(b);
}

TEST(FixedPool, FreedRoomIsHandedOutAgainWhileOthersLive)
{
    TFixedPool pool(ObjectSize);
    void *keep = pool.Allocate();
    void *first = pool.Allocate();
    void *second = pool.Allocate();
    pool.Free(first);
    pool.Free(second);
    // Last freed, first reused.
    EXPECT_EQ(pool.Allocate(), second);
    EXPECT_EQ(pool.Allocate(), first);
    EXPECT_NE(pool.Allocate(), keep);
    EXPECT_EQ(pool.Live(), 4u);
}

TEST(FixedPool, StartsAfreshOnceTheLastObjectIsGone)
{
    TFixedPool pool(ObjectSize);
    std::vector<void *> objects;
    for (int i = 0; i < 50000; ++i)
        objects.push_back(pool.Allocate());
    for (void *object : objects)
        pool.Free(object);
    // Every block went back with the last object; the pool works as new.
    void *object = pool.Allocate();
    std::memset(object, 0xAB, ObjectSize);
    EXPECT_EQ(pool.Live(), 1u);
    pool.Free(object);
    pool.Free(nullptr);
    EXPECT_EQ(pool.Live(), 0u);
}

TEST(LargeBlocks, BlocksOfEverySizeAreAlignedAndWritable)
{
    for (std::size_t size : {std::size_t(64), std::size_t(16 * 1024), LargeBlockSize, 3 * LargeBlockSize + 4096})
    {
        std::byte *block = AllocateBlock(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
        if (size >= LargeBlockSize)
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % LargeBlockSize, 0u) << size;
        }
        std::memset(block, 0x5A, size);
        EXPECT_EQ(block[size - 1], std::byte{0x5A});
        FreeBlock(block, size);
    }
}
} // namespace
