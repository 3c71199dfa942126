// Text in 16 bytes.
#include "common/CompactString.h"

#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>

#include "common/BulkBlocks.h"

void TCompactString::Init(std::string_view Text)
{
    if (Text.size() <= InPlace)
    {
        SetEmpty();
        std::memcpy(FBytes, Text.data(), Text.size());
        FBytes[InPlace] = static_cast<char>(InPlace - Text.size());
        return;
    }
    if (Text.size() > SizeMask)
        throw std::length_error("The text is too long");
    auto *data = static_cast<char *>(Allocate(Text.size() + 1));
    std::memcpy(data, Text.data(), Text.size());
    data[Text.size()] = '\0';
    const std::uint64_t word = Text.size() | std::uint64_t(HeapMark) << 56;
    std::memcpy(FBytes, &data, sizeof data);
    std::memcpy(FBytes + 8, &word, sizeof word);
}

// Texts are made by the thousand when a file is read and mostly go together: the shorter ones lie packed in
// shared blocks, without a heap allocation's header and rounding each.
void *TCompactString::Allocate(std::size_t Bytes)
{
    if (Bytes <= BulkBlocks::LargestObject)
        return BulkBlocks::Allocate(Bytes, 1);
    void *room = std::malloc(Bytes);
    if (room == nullptr)
        throw std::bad_alloc();
    return room;
}

void TCompactString::Free() noexcept
{
    if (!OnHeap())
        return;
    void *room = const_cast<char *>(data());
    if (const std::size_t bytes = size() + 1; bytes <= BulkBlocks::LargestObject)
        BulkBlocks::Free(room, bytes);
    else
        std::free(room);
}

std::ostream &operator<<(std::ostream &Out, const TCompactString &Text)
{
    return Out << Text.view();
}
