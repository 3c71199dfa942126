// Reading directory listings whole, and the helpers that read them ahead of a walk.
#include "dirscan/uDirReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Reading a directory is nearly all time in the system, which reads different directories in parallel; past
// a handful of helpers the walk that takes the listings is what sets the pace.
constexpr unsigned MaxHelpers = 6;

unsigned HelperCount()
{
    return std::clamp(std::thread::hardware_concurrency(), 2u, MaxHelpers + 1) - 1;
}
} // namespace

TDirListing ReadDirListing(const std::string &Dir)
{
    TDirListing listing;
    int fd = open(Dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        listing.Error = errno;
        return listing;
    }
    struct stat st;
    if (fstat(fd, &st) == 0)
    {
        listing.HasId = true;
        listing.Dev = st.st_dev;
        listing.Ino = st.st_ino;
        // Records are 8-byte aligned within a read, so appending whole reads keeps every record aligned.
        alignas(dirent64) char buffer[32768];
        for (;;)
        {
            ssize_t got = getdents64(fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            listing.Records.insert(listing.Records.end(), buffer, buffer + got);
        }
    }
    close(fd);
    return listing;
}

// --- TDirReadAhead::TSlot ----------------------------------------------------------------------------------

const TDirListing &TDirReadAhead::TSlot::Take()
{
    int state = Waiting;
    if (FState.compare_exchange_strong(state, Reading, std::memory_order_acquire))
        FOwner->Read(*this);
    else
        while ((state = FState.load(std::memory_order_acquire)) != Done)
            FState.wait(state, std::memory_order_acquire);
    return FListing;
}

void TDirReadAhead::TSlot::SkipChildren()
{
    for (std::size_t i = 0; i < FChildCount; ++i)
        Skip(&FChildren[i]);
}

TDirReadAhead::TSlot *TDirReadAhead::TSlot::Child(std::size_t Index)
{
    return Index < FChildCount ? &FChildren[Index] : nullptr;
}

void TDirReadAhead::TSlot::Release()
{
    std::vector<char>().swap(FListing.Records);
}

// --- TDirReadAhead -----------------------------------------------------------------------------------------

TDirReadAhead::TDirReadAhead(const std::string &Dir, int Levels)
{
    FRoot.FOwner = this;
    FRoot.FPath = Dir;
    FRoot.FLevels = Levels;
}

void TDirReadAhead::Skip(TSlot *Slot)
{
    int state = TSlot::Waiting;
    if (Slot)
        Slot->FState.compare_exchange_strong(state, TSlot::Skipped, std::memory_order_relaxed);
}

TDirReadAhead::~TDirReadAhead()
{
    // Every helper is told first, so that they finish their last listings together.
    for (std::jthread &helper : FHelpers)
        helper.request_stop();
}

// Reads Slot's listing, gives it slots for its subdirectories when they are to be read ahead, and queues
// them for the helpers.
void TDirReadAhead::Read(TSlot &Slot)
{
    Slot.FListing = ReadDirListing(Slot.FPath);
    const TDirListing &listing = Slot.FListing;
    bool fresh = false;
    if (Slot.FLevels > 0 && listing.HasId)
    {
        std::lock_guard lock(FLock);
        fresh = FSeen.emplace(listing.Dev, listing.Ino).second;
    }
    if (fresh)
    {
        std::size_t count = 0;
        listing.ForEach([&](const dirent64 &Entry) { return count += Entry.d_type == DT_DIR, true; });
        if (count > 0)
        {
            Slot.FChildren = std::make_unique<TSlot[]>(count);
            Slot.FChildCount = count;
            std::size_t next = 0;
            listing.ForEach(
                [&](const dirent64 &Entry)
                {
                    if (Entry.d_type != DT_DIR)
                        return true;
                    TSlot &child = Slot.FChildren[next++];
                    child.FOwner = this;
                    child.FPath.reserve(Slot.FPath.size() + std::strlen(Entry.d_name) + 1);
                    child.FPath.append(Slot.FPath).append(Entry.d_name).push_back('/');
                    child.FLevels = Slot.FLevels - 1;
                    return true;
                });
        }
    }
    // The children are whole before the walk can see them.
    TSlot *children = Slot.FChildren.get();
    std::size_t count = Slot.FChildCount;
    Slot.FState.store(TSlot::Done, std::memory_order_release);
    Slot.FState.notify_all();
    if (count == 0)
        return;
    {
        std::lock_guard lock(FLock);
        for (std::size_t i = count; i-- > 0;)
            FQueue.push_back(&children[i]);
        if (FHelpers.empty())
            for (unsigned i = HelperCount(); i > 0; --i)
                FHelpers.emplace_back([this](std::stop_token Stop) { Help(Stop); });
    }
    FQueued.notify_all();
}

void TDirReadAhead::Help(std::stop_token Stop)
{
    for (;;)
    {
        TSlot *slot = nullptr;
        {
            std::unique_lock lock(FLock);
            // A stopped wait still answers true while slots are queued.
            if (!FQueued.wait(lock, Stop, [this] { return !FQueue.empty(); }) || Stop.stop_requested())
                return;
            slot = FQueue.back();
            FQueue.pop_back();
        }
        int state = TSlot::Waiting;
        if (slot->FState.compare_exchange_strong(state, TSlot::Reading, std::memory_order_acquire))
            Read(*slot);
    }
}
