// The directory scanner's walk over opendir/readdir, its extension test and its file information.
#include "dirscan/uZQDirScan.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "common/StringFns.h"

namespace
{
// An open directory search, closed on every way out.
class TDirSearch
{
public:
    explicit TDirSearch(const std::string &Dir)
        : FDir(opendir(Dir.c_str()))
        , FError(FDir ? 0 : errno)
    {
    }

    ~TDirSearch()
    {
        if (FDir)
            closedir(FDir);
    }

    TDirSearch(const TDirSearch &) = delete;
    TDirSearch &operator=(const TDirSearch &) = delete;

    bool Open() const
    {
        return FDir != nullptr;
    }

    int Fd() const
    {
        return dirfd(FDir);
    }

    // Why the directory could not be opened.
    int Error() const
    {
        return FError;
    }

    // The next entry other than "." and "..", or none at the end (a read error ends the search too).
    const dirent *Next()
    {
        while (const dirent *entry = readdir(FDir))
        {
            const char *n = entry->d_name;
            if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
                continue;
            return entry;
        }
        return nullptr;
    }

private:
    DIR *FDir;
    int FError;
};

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

TEntryKind KindOf(int DirFd, const dirent &Entry)
{
    TEntryKind kind;
    if (Entry.d_name[0] == '.')
        kind.Attributes |= faHidden;
    unsigned char type = Entry.d_type;
    struct stat st;
    if (type == DT_UNKNOWN)
    {
        if (fstatat(DirFd, Entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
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
        if (fstatat(DirFd, Entry.d_name, &st, 0) != 0)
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
    TDirSearch search(Dir);
    if (!search.Open())
        return false;
    while (const dirent *entry = search.Next())
    {
        if (entry->d_name[0] == '.')
            continue;
        const TEntryKind kind = KindOf(search.Fd(), *entry);
        if ((kind.Attributes & faDirectory) || (!kind.Dangling && IsAccepted(entry->d_name)))
            return true;
    }
    return false;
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
    int count = 0;
    {
        TDirSearch search(Dir);
        if (!search.Open() && OnDirError)
            OnDirError(this, Dir, search.Error());
        struct stat st;
        if (search.Open() && fstat(search.Fd(), &st) == 0)
        {
            TDirId id{st.st_dev, st.st_ino};
            if (FWalkPath.empty())
                FWalked.clear(); // a new walk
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

            std::string fullName;
            while (!again)
            {
                const dirent *entry = search.Next();
                if (entry == nullptr)
                    break;
                TEntryKind kind = KindOf(search.Fd(), *entry);
                std::string_view name(entry->d_name);
                if (kind.Attributes & faDirectory)
                {
                    // A link back to a directory being walked would repeat the walk without end, and links that
                    // fan out to one directory would multiply it: each directory is walked once per scan.
                    if (kind.HasId && FWalked.count(TDirId{kind.Dev, kind.Ino}) != 0)
                        continue;
                    ScanSubDir(Dir, name, kind.Attributes, count);
                    continue;
                }
                if (kind.Dangling)
                    continue;
                fullName.assign(Dir).append(name);
                if (!IsAccepted(fullName))
                    continue;
                // A file that the handler refuses is still one found.
                ++count;
                bool canAdd = true;
                if (OnFileFound)
                    OnFileFound(this, fullName, canAdd);
                if (canAdd)
                {
                    AddFile(Dir, name, TSearchRec{name, kind.Attributes});
                    if (OnFileAdded)
                        OnFileAdded(this, fullName);
                }
            }
        }
    }
    EndDir(Dir, true, count);
    if (OnDirEnd)
        OnDirEnd(this, Dir, count);
    FilesFound = count;
}

// A directory that the handler refuses is left out whole: not added, not walked, no end step, depth kept. A
// directory that is added but not descended into ends with a count of 0, since none of its files was looked
// at.
void TZQDirScan::ScanSubDir(const std::string &Dir, std::string_view Name, std::uint32_t Attributes, int &Count)
{
    std::string path;
    path.reserve(Dir.size() + Name.size() + 1);
    path.append(Dir).append(Name).push_back('/');
    bool canAdd = FDepth < DepthLimit();
    if (OnDirFound)
        OnDirFound(this, path, canAdd);
    if (!canAdd)
        return;
    AddDir(path, TSearchRec{Name, Attributes});
    if (OnDirAdded)
        OnDirAdded(this, path);
    if (FRecursiveScan && FDepth < DepthLimit())
    {
        int found = 0;
        ScanDir(path, found);
        Count += found;
        return;
    }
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
