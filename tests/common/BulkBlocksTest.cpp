// Room for objects made in bulk: carved from shared blocks, freed on any thread, blocks given back whole.
#include "common/BulkBlocks.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
struct TItem
{
    std::uint64_t Words[19]; // the size of a shared link record with its counts
};

TEST(BulkBlocks, ObjectsAreDistinctAlignedAndKeepTheirBytesAcrossManyBlocks)
{
    std::vector<void *> objects;
    for (std::size_t size : {std::size_t(1), std::size_t(24), sizeof(TItem), BulkBlocks::LargestObject})
    {
        for (int i = 0; i < 20000; ++i)
        {
            void *object = BulkBlocks::Allocate(size, alignof(std::max_align_t));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(object) % alignof(std::max_align_t), 0u);
            std::memset(object, static_cast<int>(objects.size() & 0xFF), size);
            objects.push_back(object);
        }
    }
    EXPECT_EQ(std::set<void *>(objects.begin(), objects.end()).size(), objects.size());
    std::size_t n = 0;
    for (std::size_t size : {std::size_t(1), std::size_t(24), sizeof(TItem), BulkBlocks::LargestObject})
    {
        for (int i = 0; i < 20000; ++i, ++n)
        {
            const auto *bytes = static_cast<const unsigned char *>(objects[n]);
            ASSERT_EQ(bytes[0], n & 0xFF);
            ASSERT_EQ(bytes[size - 1], n & 0xFF);
            BulkBlocks::Free(objects[n], size);
        }
    }
}

TEST(BulkBlocks, ObjectsOutliveTheirNeighboursAndLargerOnesAreRefused)
{
    // Every other object freed: the rest keep their blocks and their bytes (the sanitizer build also checks
    // that the freed ones are not read and that every block goes back at the end).
    std::vector<TItem *> kept;
    for (int i = 0; i < 5000; ++i)
    {
        auto *item = static_cast<TItem *>(BulkBlocks::Allocate(sizeof(TItem), alignof(TItem)));
        item->Words[0] = static_cast<std::uint64_t>(i);
        if (i % 2 == 0)
            BulkBlocks::Free(item, sizeof(TItem));
        else
            kept.push_back(item);
    }
    for (std::size_t i = 0; i < kept.size(); ++i)
    {
        EXPECT_EQ(kept[i]->Words[0], 2 * i + 1);
        BulkBlocks::Free(kept[i], sizeof(TItem));
    }
    EXPECT_THROW(BulkBlocks::Allocate(BulkBlocks::LargestObject + 1, 8), std::bad_alloc);
}

TEST(BulkBlocks, SharedObjectsMadeOnOneThreadAreFreedOnOthersWhileMoreAreMade)
{
    std::vector<std::shared_ptr<TItem>> made;
    for (int i = 0; i < 20000; ++i)
    {
        made.push_back(std::allocate_shared<TItem>(TBulkAllocator<TItem>()));
        made.back()->Words[0] = static_cast<std::uint64_t>(i);
    }
    std::weak_ptr<TItem> watched = made[100];
    std::vector<std::shared_ptr<TItem>> first(made.begin(), made.begin() + 10000);
    std::vector<std::shared_ptr<TItem>> second(made.begin() + 10000, made.end());
    made.clear();
    // Two threads free half each while this one goes on making objects in the same blocks' successors.
    std::thread one([list = std::move(first)]() mutable { list.clear(); });
    std::thread two(
        [list = std::move(second)]() mutable
        {
            while (!list.empty())
                list.pop_back();
        });
    std::vector<std::shared_ptr<TItem>> more;
    for (int i = 0; i < 20000; ++i)
        more.push_back(std::allocate_shared<TItem>(TBulkAllocator<TItem>()));
    one.join();
    two.join();
    EXPECT_TRUE(watched.expired());
    // A thread that made objects and ended leaves them usable; they go once the last is freed here.
    std::vector<std::shared_ptr<TItem>> fromThread;
    std::thread maker(
        [&]
        {
            for (int i = 0; i < 3000; ++i)
            {
                fromThread.push_back(std::allocate_shared<TItem>(TBulkAllocator<TItem>()));
                fromThread.back()->Words[18] = static_cast<std::uint64_t>(i);
            }
        });
    maker.join();
    for (std::size_t i = 0; i < fromThread.size(); ++i)
        ASSERT_EQ(fromThread[i]->Words[18], i);
}
} // namespace
