// The directory scanner's walk over opendir/readdir, its extension test and its file information.
#include "dirscan/uZQDirScan.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include <sys/stat.h>

#include "common/StringFns.h"

namespace
{
// What one entry is. Only symbolic links, and entries whose type the file system does not report, cost a
// stat; a directory reached that way also yields its identity for the cycle check.
struct TEntryKind
{
    std::uint32_t Attributes = 0;
    bool HasId = false;
    bool Dangling = false; // a symbolic link that leads nowhere
    dev_t Dev = 0;
    ino_t Ino = 0;
};

TEntryKind KindOf(const std::string &Dir, const dirent64 &Entry)
{
    TEntryKind kind;
    if (Entry.d_name[0] == '.')
        kind.Attributes |= faHidden;
    unsigned char type = Entry.d_type;
    struct stat st;
    std::string path;
    if (type == DT_UNKNOWN || type == DT_LNK)
        path.append(Dir).append(Entry.d_name);
    if (type == DT_UNKNOWN)
    {
        if (lstat(path.c_str(), &st) != 0)
            return kind;
        type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        if (type == DT_DIR)
        {
            kind.Attributes |= faDirectory;
            kind.HasId = true;
            kind.Dev = st.st_dev;
            kind.Ino = st.st_ino;
            return kind;
        }
    }
    if (type == DT_DIR)
    {
        kind.Attributes |= faDirectory;
    }
    else if (type == DT_LNK)
    {
        kind.Attributes |= faSymLink;
        // A link is what it leads to; a link that leads nowhere is no file at all.
        if (stat(path.c_str(), &st) != 0)
            kind.Dangling = true;
        else if (S_ISDIR(st.st_mode))
        {
            kind.Attributes |= faDirectory;
            kind.HasId = true;
            kind.Dev = st.st_dev;
            kind.Ino = st.st_ino;
        }
    }
    return kind;
}
} // namespace

// --- TSearchRecClass ---------------------------------------------------------------------------------------

void TSearchRecClass::Examine() const
{
    if (FExamined)
        return;
    FExamined = true;
    struct stat st;
    if (stat(FullName.c_str(), &st) == 0 || lstat(FullName.c_str(), &st) == 0)
    {
        FTime = static_cast<std::int64_t>(st.st_mtime);
        FSize = static_cast<std::uint64_t>(st.st_size);
    }
}

std::int64_t TSearchRecClass::Time() const
{
    Examine();
    return FTime;
}

std::uint64_t TSearchRecClass::Size() const
{
    Examine();
    return FSize;
}

// --- TZQDirScan: properties --------------------------------------------------------------------------------

void TZQDirScan::SetLevels(int Levels)
{
    FLevels = std::clamp(Levels, MinLevels, MaxLevels);
}

void TZQDirScan::SetAcceptedFiles(const std::vector<std::string> &List)
{
    FAcceptedFiles = List;
    FExtensions.clear();
    FAcceptAll = false;
    for (std::string &line : FAcceptedFiles)
    {
        if (line.find('.') == std::string::npos)
            line.insert(line.begin(), '.');
        if (line.find('*') != std::string::npos)
            FAcceptAll = true;
        FExtensions.push_back(AsciiLowerCopy(line));
    }
}

// --- TZQDirScan: tests on names and directories ------------------------------------------------------------

bool TZQDirScan::IsAccepted(std::string_view FileName) const
{
    if (FAcceptAll)
        return true;
    std::size_t dot = FileName.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? FileName : FileName.substr(dot);
    return std::any_of(
        FExtensions.begin(), FExtensions.end(), [&](const std::string &Line) { return EqualsNoCase(Line, extension); });
}

bool TZQDirScan::HasContent(const std::string &Dir) const
{
    bool found = false;
    ReadDirListing(Dir).ForEach(
        [&](const dirent64 &Entry)
        {
            if (Entry.d_name[0] == '.')
                return true;
            const TEntryKind kind = KindOf(Dir, Entry);
            found = (kind.Attributes & faDirectory) || (!kind.Dangling && IsAccepted(Entry.d_name));
            return !found;
        });
    return found;
}

TSearchRecClass TZQDirScan::MakeFileInfo(const TSearchRec &Entry, const std::string &Path) const
{
    TSearchRecClass info;
    info.Attributes = Entry.Attributes;
    info.Name = Entry.Name;
    info.FullName = Path;
    if (!(Entry.Attributes & faDirectory))
        info.FullName += Entry.Name;
    return info;
}

int TZQDirScan::ShellIconIndex(const std::string &FileName) const
{
    return FShellIconHook ? FShellIconHook(FileName) : ImgLink;
}

// --- TZQDirScan: the walk ----------------------------------------------------------------------------------

// The walk recurses once per directory level; Levels caps that depth at MaxLevels.
void TZQDirScan::ScanDir(const std::string &Dir, int &FilesFound)
{
    TDirReadAhead::TSlot *slot = std::exchange(FEntering, nullptr);
    std::optional<TDirReadAhead> ahead;
    if (FWalkPath.empty())
    {
        // A new walk: the directories below are read ahead as deep as it may go.
        FWalked.clear();
        ahead.emplace(Dir, FRecursiveScan ? DepthLimit() - FDepth - 1 : 0);
        slot = ahead->Root();
    }
    int count = 0;
    {
        TDirListing own;
        const TDirListing &listing = slot ? slot->Take() : (own = ReadDirListing(Dir));
        if (listing.Error != 0 && OnDirError)
            OnDirError(this, Dir, listing.Error);
        if (listing.HasId)
        {
            TDirId id{listing.Dev, listing.Ino};
            // Reached again through a bind mount or the like: finished as empty rather than walked twice.
            bool again = !FWalked.insert(id).second;
            FWalkPath.push_back(id);

            struct TPop
            {
                std::vector<TDirId> &Path;

                ~TPop()
                {
                    Path.pop_back();
                }
            } pop{FWalkPath};

            if (again)
            {
                if (slot)
                    slot->SkipChildren();
            }
            else
            {
                std::string fullName;
                std::size_t subdirs = 0; // entries reported as directories so far, which is how their slots go
                listing.ForEach(
                    [&](const dirent64 &Entry)
                    {
                        TDirReadAhead::TSlot *child = slot && Entry.d_type == DT_DIR ? slot->Child(subdirs++) : nullptr;
                        ScanEntry(Dir, Entry, child, count, fullName);
                        return true;
                    });
            }
        }
        if (slot)
            slot->Release();
    }
    EndDir(Dir, true, count);
    if (OnDirEnd)
        OnDirEnd(this, Dir, count);
    FilesFound = count;
}

// One entry of Dir; FullName is room for the path of a file.
void TZQDirScan::ScanEntry(
    const std::string &Dir, const dirent64 &Entry, TDirReadAhead::TSlot *Slot, int &Count, std::string &FullName)
{
    TEntryKind kind = KindOf(Dir, Entry);
    std::string_view name(Entry.d_name);
    if (kind.Attributes & faDirectory)
    {
        // A link back to a directory being walked would repeat the walk without end, and links that fan out to
        // one directory would multiply it: each directory is walked once per scan.
        if (kind.HasId && FWalked.count(TDirId{kind.Dev, kind.Ino}) != 0)
            TDirReadAhead::Skip(Slot);
        else
            ScanSubDir(Dir, name, kind.Attributes, Count, Slot);
        return;
    }
    if (kind.Dangling)
        return;
    FullName.assign(Dir).append(name);
    if (!IsAccepted(FullName))
        return;
    // A file that the handler refuses is still one found.
    ++Count;
    bool canAdd = true;
    if (OnFileFound)
        OnFileFound(this, FullName, canAdd);
    if (canAdd)
    {
        AddFile(Dir, name, TSearchRec{name, kind.Attributes});
        if (OnFileAdded)
            OnFileAdded(this, FullName);
    }
}

// A directory that the handler refuses is left out whole: not added, not walked, no end step, depth kept. A
// directory that is added but not descended into ends with a count of 0, since none of its files was looked
// at.
void TZQDirScan::ScanSubDir(
    const std::string &Dir, std::string_view Name, std::uint32_t Attributes, int &Count, TDirReadAhead::TSlot *Slot)
{
    std::string path;
    path.reserve(Dir.size() + Name.size() + 1);
    path.append(Dir).append(Name).push_back('/');
    bool canAdd = FDepth < DepthLimit();
    if (OnDirFound)
        OnDirFound(this, path, canAdd);
    if (!canAdd)
    {
        TDirReadAhead::Skip(Slot);
        return;
    }
    AddDir(path, TSearchRec{Name, Attributes});
    if (OnDirAdded)
        OnDirAdded(this, path);
    if (FRecursiveScan && FDepth < DepthLimit())
    {
        int found = 0;
        // Handed to the walk of this directory only: an override that walks it otherwise leaves none behind.
        FEntering = Slot;
        ScanDir(path, found);
        FEntering = nullptr;
        Count += found;
        return;
    }
    TDirReadAhead::Skip(Slot);
    EndDir(path, true, 0);
    if (OnDirEnd)
        OnDirEnd(this, path, 0);
}

void TZQDirScan::AddFile(const std::string &, std::string_view, const TSearchRec &) {}

void TZQDirScan::AddDir(const std::string &, const TSearchRec &)
{
    if (FRecursiveScan)
        FDepth = std::max(FDepth + 1, 0);
}

void TZQDirScan::EndDir(const std::string &, bool Descended, int)
{
    if (Descended && FRecursiveScan)
        --FDepth;
}

void TZQDirScan::ResetScan()
{
    FDepth = 1;
}

void TZQDirScan::Scan(const std::string &Dir)
{
    ResetScan();
    int found = 0;
    ScanDir(Dir, found);
}
