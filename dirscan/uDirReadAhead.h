// Directory listings read whole, and helpers that read the listings below a directory ahead of a walk.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

// One directory's entries as the system reported them, in its order, "." and ".." included.
struct TDirListing
{
    // Why the directory could not be opened; 0 when it was.
    int Error = 0;
    // Whether its device and inode are known. A directory that opens but cannot be examined is not read.
    bool HasId = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    // The system's records, back to back; a read error ends them where it happened.
    std::vector<char> Records;

    // Calls Step(const dirent64 &) for every entry other than "." and "..", in order, until it returns false.
    template <typename TStep>
    void ForEach(TStep &&Step) const
    {
        for (std::size_t at = 0; at < Records.size();)
        {
            const auto *entry = reinterpret_cast<const dirent64 *>(Records.data() + at);
            at += entry->d_reclen;
            const char *n = entry->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            if (!Step(*entry))
                return;
        }
    }
};

// Opens Dir and reads every entry of it.
TDirListing ReadDirListing(const std::string &Dir);

// Helper threads that read, ahead of a walk, the listings of the directories below the one it starts from,
// so that the walk finds most listings read when it enters them. Only entries that the system reports as
// directories are read ahead (a symbolic link to one is left to the walk), each directory once, and no deeper
// than the levels asked for; anything not read ahead the walk reads itself. The walk alone decides what it
// enters and in what order, so a walk with read-ahead reports what one without it would, apart from changes
// made to the file system while it runs.
class TDirReadAhead
{
public:
    // A directory the walk may enter, and what the read-ahead knows of it.
    class TSlot
    {
    public:
        // The listing, read by a helper or now by the caller, whichever comes first. Called once, by the walk.
        const TDirListing &Take();
        // The walk enters none of this directory's subdirectories.
        void SkipChildren();
        // The slot of the Index-th entry of the listing that the system reports as a directory, or none when
        // its subdirectories were not read ahead. Valid once the listing is taken.
        TSlot *Child(std::size_t Index);
        // Frees the listing's records once the walk is done with them.
        void Release();

    private:
        friend class TDirReadAhead;

        enum : int
        {
            Waiting,
            Reading,
            Done,
            Skipped,
        };

        std::atomic<int> FState{Waiting};
        TDirReadAhead *FOwner = nullptr;
        std::string FPath;
        int FLevels = 0; // how many levels below this directory are read ahead
        TDirListing FListing;
        std::unique_ptr<TSlot[]> FChildren;
        std::size_t FChildCount = 0;
    };

    // Levels below Dir (ending in "/") are read ahead, 0 for none.
    TDirReadAhead(const std::string &Dir, int Levels);
    ~TDirReadAhead();
    TDirReadAhead(const TDirReadAhead &) = delete;
    TDirReadAhead &operator=(const TDirReadAhead &) = delete;

    // The walk does not enter Slot's directory (none for one not read ahead): it is not read if it has not
    // been already.
    static void Skip(TSlot *Slot);

    // The slot of Dir itself.
    TSlot *Root()
    {
        return &FRoot;
    }

private:
    struct TIdHash
    {
        std::size_t operator()(const std::pair<dev_t, ino_t> &Id) const
        {
            return std::hash<ino_t>()(Id.second) ^ (std::hash<dev_t>()(Id.first) << 1);
        }
    };

    void Read(TSlot &Slot);
    void Help(std::stop_token Stop);

    TSlot FRoot;
    std::mutex FLock;
    std::condition_variable_any FQueued;
    // Slots still to read, the next on top: a walk in the order of the listings finds them read soonest.
    std::vector<TSlot *> FQueue;
    std::unordered_set<std::pair<dev_t, ino_t>, TIdHash> FSeen;
    std::vector<std::jthread> FHelpers;
};
