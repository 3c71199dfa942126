// The directory scanner: a depth-first walk that reports subdirectories and accepted files, with hooks at
// every step for subclasses that build something from the walk.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "dirscan/uDirReadAhead.h"
#include "linktree/uLinkTree.h"

class TZQDirScan;

// Attribute bits of a directory entry.
enum TSearchAttr : std::uint32_t
{
    faHidden = 0x02,    // the name begins with "."
    faDirectory = 0x10, // a directory, or a symbolic link to one
    faSymLink = 0x400,  // the entry itself is a symbolic link
};

// What the directory search knows of one entry while the walk stands on it. The name points into the
// search's own buffer and is valid only during the step that receives it.
struct TSearchRec
{
    std::string_view Name;
    std::uint32_t Attributes = 0;
};

// The file information a subclass keeps for an added entry. Time and size come from the file system when
// first asked for, so the walk itself needs no per-entry stat.
class TSearchRecClass
{
public:
    std::uint32_t Attributes = 0;
    std::string Name;
    // For a directory the path handed in (ending in "/"), for a file the directory path and the name.
    std::string FullName;

    // Last modification, in seconds since the epoch; 0 when the entry cannot be examined.
    std::int64_t Time() const;
    // Size in bytes; 0 when the entry cannot be examined.
    std::uint64_t Size() const;

private:
    void Examine() const;
    mutable bool FExamined = false;
    mutable std::int64_t FTime = 0;
    mutable std::uint64_t FSize = 0;
};

using TZQDirFoundEvent = std::function<void(TZQDirScan *Sender, const std::string &DirName, bool &CanAdd)>;
using TZQDirAddedEvent = std::function<void(TZQDirScan *Sender, const std::string &DirName)>;
using TZQFileFoundEvent = std::function<void(TZQDirScan *Sender, const std::string &FileName, bool &CanAdd)>;
using TZQFileAddedEvent = std::function<void(TZQDirScan *Sender, const std::string &FileName)>;
using TZQDirEndEvent = std::function<void(TZQDirScan *Sender, const std::string &DirName, int FilesFound)>;
using TZQDirErrorEvent = std::function<void(TZQDirScan *Sender, const std::string &DirName, int Error)>;

// The GUI's icon source: the icon index of a file in the tree's image list.
using TShellIconHook = std::function<int(const std::string &FileName)>;

class TZQDirScan
{
public:
    static constexpr int MinLevels = 2;
    static constexpr int MaxLevels = 15;

    TZQDirScan() = default;
    virtual ~TZQDirScan() = default;
    TZQDirScan(const TZQDirScan &) = delete;
    TZQDirScan &operator=(const TZQDirScan &) = delete;

    // --- Properties --------------------------------------------------------------------------------------

    int Levels() const
    {
        return FLevels;
    }

    // Clamped to MinLevels .. MaxLevels.
    void SetLevels(int Levels);

    bool RecursiveScan() const
    {
        return FRecursiveScan;
    }

    void SetRecursiveScan(bool Recursive)
    {
        FRecursiveScan = Recursive;
    }

    // Kept for the settings that carry it; the walk does not read it.
    bool CompleteData() const
    {
        return FCompleteData;
    }

    void SetCompleteData(bool Complete)
    {
        FCompleteData = Complete;
    }

    const std::vector<std::string> &AcceptedFiles() const
    {
        return FAcceptedFiles;
    }

    // Copies the lines; a line without any "." gets one in front, so "HTM" becomes ".HTM".
    void SetAcceptedFiles(const std::vector<std::string> &List);

    // Without a hook every file gets the plain link index.
    void SetShellIconHook(TShellIconHook Hook)
    {
        FShellIconHook = std::move(Hook);
    }

    // The image indexes of a closed and of an open folder.
    void SetFolderIcons(int Closed, int Open)
    {
        FClosedFolderIcon = Closed;
        FOpenFolderIcon = Open;
    }

    int ClosedFolderIcon() const
    {
        return FClosedFolderIcon;
    }

    int OpenFolderIcon() const
    {
        return FOpenFolderIcon;
    }

    // --- Events (skipped when empty) ---------------------------------------------------------------------

    TZQDirFoundEvent OnDirFound;
    TZQDirAddedEvent OnDirAdded;
    TZQFileFoundEvent OnFileFound;
    TZQFileAddedEvent OnFileAdded;
    TZQDirEndEvent OnDirEnd;
    // A directory that cannot be read, with the system's error number; the walk goes on without it.
    TZQDirErrorEvent OnDirError;

    // --- Operations --------------------------------------------------------------------------------------

    // Whether FileName's extension (from its last ".", or the whole name when it has none) is listed, or a
    // line holds "*". Letter case does not matter.
    bool IsAccepted(std::string_view FileName) const;
    // Whether Dir (ending in "/") holds a subdirectory or an accepted file, hidden entries left out.
    bool HasContent(const std::string &Dir) const;
    TSearchRecClass MakeFileInfo(const TSearchRec &Entry, const std::string &Path) const;
    int ShellIconIndex(const std::string &FileName) const;

    virtual void PruneCurrent() {}

    // Walks Dir (ending in "/"); FilesFound becomes the number of accepted files found in it and in every
    // subdirectory descended into.
    virtual void ScanDir(const std::string &Dir, int &FilesFound);
    virtual void AddFile(const std::string &Dir, std::string_view Name, const TSearchRec &Entry);
    virtual void AddDir(const std::string &Path, const TSearchRec &Entry);
    virtual void EndDir(const std::string &Path, bool Descended, int FilesFound);
    virtual void ResetScan();
    // Walks the tree under Dir (ending in "/") from depth 1.
    virtual void Scan(const std::string &Dir);

protected:
    int Depth() const
    {
        return FDepth;
    }

    void SetDepth(int Depth)
    {
        FDepth = Depth;
    }

    // A scan that starts below depth 1 moves the depth limit by the same amount, so that Levels counts from
    // wherever the scan starts.
    void SetLevelOffset(int Offset)
    {
        FLevelOffset = Offset;
    }

    int DepthLimit() const
    {
        return FLevels + FLevelOffset;
    }

private:
    using TDirId = std::pair<dev_t, ino_t>;
    void ScanEntry(
        const std::string &Dir, const dirent64 &Entry, TDirReadAhead::TSlot *Slot, int &Count, std::string &FullName);
    void ScanSubDir(const std::string &Dir,
                    std::string_view Name,
                    std::uint32_t Attributes,
                    int &Count,
                    TDirReadAhead::TSlot *Slot);

    int FLevels = MaxLevels;
    int FLevelOffset = 0;
    int FDepth = 0;
    bool FRecursiveScan = false;
    bool FCompleteData = false;
    std::vector<std::string> FAcceptedFiles;
    // Derived from the list: lower-case extensions, and whether a "*" line accepts every file.
    std::vector<std::string> FExtensions;
    bool FAcceptAll = false;
    TShellIconHook FShellIconHook;
    int FClosedFolderIcon = ImgClosedFolder;
    int FOpenFolderIcon = ImgOpenFolder;
    // The directories being walked, outermost first: a link back to one of them is not followed.
    std::vector<TDirId> FWalkPath;
    // Every directory the current walk has entered, by device and inode.
    std::set<TDirId> FWalked;
    // Where the listing read ahead of the directory that the walk is about to enter waits.
    TDirReadAhead::TSlot *FEntering = nullptr;
};
