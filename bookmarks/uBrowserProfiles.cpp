// Browser profiles: finding them, reading Firefox's places database and Chromium's Bookmarks file into a flat
// list of entries, and adding that list to the tree only once it has been read whole.
#include "bookmarks/uBrowserProfiles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <stdlib.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/IniText.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"

namespace fs = std::filesystem;

namespace
{
// The [ProfileN] sections of a profiles.ini: Name, Path and IsRelative of each.
void AddFirefoxProfiles(const fs::path &Base, std::vector<TBrowserProfile> &Out)
{
    // The file checks report through ec instead of throwing, so a missing profiles.ini simply adds
    // nothing.
    std::error_code ec;
    if (!fs::is_regular_file(Base / "profiles.ini", ec))
        return;
    std::string text;
    try
    {
        text = ReadFileBytes((Base / "profiles.ini").string());
    }
    catch (const std::exception &)
    {
        return; // an unreadable list lists nothing
    }

    for (const TIniSection &section : ReadIniSections(text, TIniHeaders::Closed))
    {
        std::string_view name, path;
        // A section without IsRelative counts as relative to Base; only the value "0" makes Path
        // stand by itself.
        bool relative = true;
        for (const auto &[key, value] : section.Keys)
        {
            if (key == "Name")
                name = value;
            else if (key == "Path")
                path = value;
            else if (key == "IsRelative")
                relative = value != "0";
        }
        // Sections of other kinds are passed over here, after their keys were read, and so is a
        // profile without a Path, since there would be no directory to read from.
        if (!section.Name.starts_with("Profile") || path.empty())
            continue;
        fs::path dir = relative ? Base / path : fs::path(path);
        // A profile whose directory is gone is not offered. One without a Name is shown under its
        // Path.
        if (fs::is_directory(dir, ec))
            Out.push_back({TBrowserKind::Firefox, "Firefox", std::string(name.empty() ? path : name), dir.string()});
    }
}

// The profiles of a Chromium-family browser: the names in "Local State", or else every profile directory
// that holds a Bookmarks file.
void AddChromiumProfiles(const fs::path &Base, const std::string &Browser, std::vector<TBrowserProfile> &Out)
{
    std::error_code ec;
    if (!fs::is_directory(Base, ec))
        return;
    std::vector<std::pair<std::string, std::string>> named; // directory, name
    try
    {
        // A missing file, broken JSON or an absent key all throw and lead to the directory scan
        // below. Names gathered before a failure stay in the list; if the scan finds the same
        // directory again, FindBrowserProfiles drops the double.
        auto state = nlohmann::json::parse(ReadFileBytes((Base / "Local State").string()));
        for (const auto &[dir, info] : state.at("profile").at("info_cache").items())
            named.emplace_back(dir, info.value("name", dir));
    }
    catch (const std::exception &)
    {
        for (const auto &entry : fs::directory_iterator(Base, ec))
        {
            std::string dir = entry.path().filename().string();
            // Takes "Default" and names such as "Profile 2", but not "System Profile", where the
            // prefix is not at the start. The directory name then serves as the profile's name
            // too.
            if ((dir == "Default" || dir.rfind("Profile ", 0) == 0) && fs::exists(entry.path() / "Bookmarks", ec))
                named.emplace_back(dir, dir);
        }
    }
    // Directory iteration has no fixed order, so sorting keeps the list stable. It is text order:
    // "Profile 10" comes before "Profile 2".
    std::sort(named.begin(), named.end());
    for (const auto &[dir, name] : named)
        if (fs::is_directory(Base / dir, ec))
            Out.push_back({TBrowserKind::Chromium, Browser, name, (Base / dir).string()});
}

// A private directory for the copy of a database, removed with what it holds.
class TPrivateCopy
{
public:
    TPrivateCopy()
    {
        // mkdtemp replaces the six X's inside this string's own buffer and creates the directory
        // for the current user only. Afterwards pattern holds the real path.
        std::string pattern = (fs::temp_directory_path() / "stravio-import-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw EFCreateError(pattern);
        FDir = pattern;
    }

    ~TPrivateCopy()
    {
        // Errors of the removal are dropped, because a destructor must not throw, least of all
        // while a failed import is already unwinding.
        std::error_code ec;
        fs::remove_all(FDir, ec);
    }

    // Copies File and the journal files beside it (a write-ahead log holds the browser's latest changes);
    // returns the copy of File.
    std::string Take(const fs::path &File)
    {
        // The copy keeps its file name, because SQLite finds the journals by name: places.sqlite
        // belongs with places.sqlite-wal in the same directory.
        fs::path copy = FDir / File.filename();
        std::error_code ec;
        fs::copy_file(File, copy, ec);
        if (ec)
            throw EFOpenError(File.string());
        for (const char *suffix : {"-wal", "-journal"})
        {
            fs::path side = File.string() + suffix;
            // A journal that does not exist is normal and skipped. One that exists but cannot be
            // copied is an error, since the database alone could be out of date or inconsistent.
            if (fs::exists(side, ec) && !fs::copy_file(side, copy.string() + suffix, ec))
                throw EFOpenError(side.string());
        }
        return copy.string();
    }

private:
    fs::path FDir;
};

struct TDatabaseCloser
{
    void operator()(sqlite3 *Db) const
    {
        sqlite3_close_v2(Db);
    }
};

struct TStatementCloser
{
    void operator()(sqlite3_stmt *Statement) const
    {
        sqlite3_finalize(Statement);
    }
};

[[noreturn]] void FailPlaces(const std::string &File, int Code)
{
    // SQLite's extended result codes keep the primary code in the low byte: 261 (busy during
    // recovery) & 0xff is 5, SQLITE_BUSY.
    int primary = Code & 0xff;
    // SQLITE_READONLY belongs here because a read-only connection reports it when it would have to
    // write first, for instance to roll back a journal left by an unfinished change.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_READONLY)
        throw EBrowserImportError(
            "Cannot read " + File
            + ": it is locked by a program that is writing to it (close the browser and try again)");
    throw EBrowserImportError("Cannot read " + File + ": it is damaged or not a bookmarks database ("
                              + sqlite3_errstr(Code) + ")");
}

// Recognises the browser's own roots by their fixed GUIDs, not by their stored titles. A null
// result tells ReadFirefoxPlaces to leave out that root with all that is below it.
const char *FirefoxRootName(const std::string &Guid)
{
    if (Guid == "menu________")
        return "Bookmarks Menu";
    if (Guid == "toolbar_____")
        return "Bookmarks Toolbar";
    if (Guid == "unfiled_____")
        return "Other Bookmarks";
    if (Guid == "mobile______")
        return "Mobile Bookmarks";
    return nullptr; // the tags root and anything unknown
}

std::string Text(sqlite3_stmt *Statement, int Column)
{
    // The text is fetched before its byte count, so that the count is that of the UTF-8 form.
    // SQLite owns the buffer only until the next step, hence the copy; an SQL NULL becomes an
    // empty string.
    const unsigned char *text = sqlite3_column_text(Statement, Column);
    return text ? std::string(reinterpret_cast<const char *>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(Statement, Column)))
                : std::string();
}
} // namespace

std::string TBrowserProfile::Label() const
{
    return Browser + ": " + Name;
}

TProfilePlaces TProfilePlaces::FromEnvironment()
{
    TProfilePlaces places;
    places.Home = HomeDir();
    // The leading :: is needed: inside this member function the plain name would find the field
    // ConfigHome, not the function.
    places.ConfigHome = ::ConfigHome();
    return places;
}

std::vector<TBrowserProfile> FindBrowserProfiles(const TProfilePlaces &Places)
{
    std::vector<TBrowserProfile> found;
    // An empty home would turn the path into one relative to the current directory, so the places
    // below it are skipped.
    if (!Places.Home.empty())
        AddFirefoxProfiles(fs::path(Places.Home) / ".mozilla/firefox", found);
    if (!Places.ConfigHome.empty())
    {
        AddFirefoxProfiles(fs::path(Places.ConfigHome) / "mozilla/firefox", found);
        AddChromiumProfiles(fs::path(Places.ConfigHome) / "chromium", "Chromium", found);
        AddChromiumProfiles(fs::path(Places.ConfigHome) / "google-chrome", "Google Chrome", found);
    }
    // Both lists may name the same directory.
    std::set<std::string> seen;
    // Profiles are compared by canonical path, so two routes to one directory through a symbolic
    // link count once. The first one found is kept, which preserves the order of the searches
    // above. If a path cannot be resolved, it is compared as it was listed.
    std::vector<TBrowserProfile> unique;
    for (TBrowserProfile &profile : found)
    {
        std::error_code ec;
        fs::path canonical = fs::weakly_canonical(profile.Dir, ec);
        if (seen.insert(ec ? profile.Dir : canonical.string()).second)
            unique.push_back(std::move(profile));
    }
    return unique;
}

std::vector<TBookmarkEntry> ReadFirefoxPlaces(const std::string &PlacesFile)
{
    // Declared before the database and the statement, so it is destroyed after them: the files are
    // closed before their directory is removed. Reading a copy also keeps SQLite from opening the
    // browser's own file.
    TPrivateCopy copy;
    std::string file = copy.Take(PlacesFile);
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    // Takes ownership before rc is looked at, since SQLite usually hands out a handle even when
    // opening fails, and that handle has to be closed too.
    std::unique_ptr<sqlite3, TDatabaseCloser> db(raw);
    if (rc != SQLITE_OK)
        FailPlaces(PlacesFile, rc);
    sqlite3_stmt *rawStatement = nullptr;
    // The left join keeps folders, which have no row in moz_places and get a NULL url. The
    // ordering delivers the rows of one parent in their position order, which the lists in
    // children rely on.
    rc = sqlite3_prepare_v2(db.get(),
                            "SELECT b.id, b.parent, b.type, b.title, p.url, b.guid FROM moz_bookmarks b "
                            "LEFT JOIN moz_places p ON p.id = b.fk ORDER BY b.parent, b.position",
                            -1,
                            &rawStatement,
                            nullptr);
    std::unique_ptr<sqlite3_stmt, TStatementCloser> statement(rawStatement);
    if (rc != SQLITE_OK)
        FailPlaces(PlacesFile, rc);

    struct TRow
    {
        int Type;
        std::string Title, URL, Guid;
    };

    std::vector<TRow> rows;
    std::unordered_map<sqlite3_int64, std::vector<std::size_t>> children; // by parent id, in position order
    std::unordered_map<sqlite3_int64, std::size_t> byId;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
    {
        sqlite3_int64 id = sqlite3_column_int64(statement.get(), 0);
        sqlite3_int64 parent = sqlite3_column_int64(statement.get(), 1);
        // Both maps store the index the row is about to get, so they must be filled before the
        // push_back.
        byId[id] = rows.size();
        children[parent].push_back(rows.size());
        rows.push_back({sqlite3_column_int(statement.get(), 2),
                        Text(statement.get(), 3),
                        Text(statement.get(), 4),
                        Text(statement.get(), 5)});
    }
    // Any end other than SQLITE_DONE means the rows are incomplete, so the import fails instead of
    // returning part of the bookmarks.
    if (rc != SQLITE_DONE)
        FailPlaces(PlacesFile, rc);

    // The root's children are the browser's own roots; the walk below them keeps pre-order with a stack.
    std::vector<TBookmarkEntry> entries;
    auto rootId = std::find_if(
        byId.begin(), byId.end(), [&](const auto &Pair) { return rows[Pair.second].Guid == "root________"; });
    if (rootId == byId.end())
        throw EBrowserImportError("Cannot read " + PlacesFile + ": it holds no bookmark roots");
    // The reverse of byId: it gives the database id for a row index, which childrenOf needs to
    // look up that row's children.
    std::vector<sqlite3_int64> ids(rows.size());
    for (const auto &[id, index] : byId)
        ids[index] = id;

    struct TFrame
    {
        const std::vector<std::size_t> *Rows;
        std::size_t Next;
        int Entry; // the folder entry these rows go under
    };

    std::vector<TFrame> stack;
    std::vector<bool> visited(rows.size()); // a damaged database may make a folder its own ancestor
    // Static, so that the reference childrenOf returns for a row without children, and the pointer
    // a frame keeps to it, stay valid.
    static const std::vector<std::size_t> None;
    auto childrenOf = [&](std::size_t Row) -> const std::vector<std::size_t> &
    {
        auto found = children.find(ids[Row]);
        return found == children.end() ? None : found->second;
    };
    for (std::size_t root : childrenOf(rootId->second))
    {
        const char *name = FirefoxRootName(rows[root].Guid);
        // An empty mobile root is left out, while the other known roots become folders even when
        // they are empty.
        if (!name || (rows[root].Guid == "mobile______" && childrenOf(root).empty()))
            continue;
        entries.push_back({-1, true, name, {}});
        stack.push_back({&childrenOf(root), 0, static_cast<int>(entries.size() - 1)});
        // Entries come out with each folder before its contents. A root holding folder A with link
        // x, followed by link y, gives entries 0 root (parent -1), 1 A (0), 2 x (1), 3 y (0).
        while (!stack.empty())
        {
            TFrame &top = stack.back();
            if (top.Next == top.Rows->size())
            {
                stack.pop_back();
                continue;
            }
            // Next is advanced before a subfolder is pushed, so that the walk resumes behind it
            // once the subfolder's frame is popped.
            std::size_t row = (*top.Rows)[top.Next++];
            if (visited[row])
                continue;
            visited[row] = true;
            // Copied out, because push_back on the stack may move the frames and leave top
            // dangling.
            int parent = top.Entry;
            TRow &item = rows[row];
            // Type 2 is a folder and type 1 a bookmark; rows of other types, such as separators,
            // are dropped.
            if (item.Type == 2)
            {
                entries.push_back({parent, true, std::move(item.Title), {}});
                stack.push_back({&childrenOf(row), 0, static_cast<int>(entries.size() - 1)});
            }
            else if (item.Type == 1 && !item.URL.empty() && item.URL.rfind("place:", 0) != 0)
            {
                // An untitled bookmark is named by its address. URL is only copied here, because
                // the next line still moves it into the entry.
                std::string title = item.Title.empty() ? item.URL : std::move(item.Title);
                entries.push_back({parent, false, std::move(title), std::move(item.URL)});
            }
        }
    }
    return entries;
}

std::vector<TBookmarkEntry> ReadChromiumBookmarks(const std::string &BookmarksFile)
{
    nlohmann::json document;
    try
    {
        // Only parse errors are reworded here; a failure to read the file passes to the caller as
        // it is.
        document = nlohmann::json::parse(ReadFileBytes(BookmarksFile));
    }
    catch (const nlohmann::json::exception &error)
    {
        throw EBrowserImportError("Cannot read " + BookmarksFile + ": it is damaged (" + error.what() + ")");
    }
    // Points into document, as the frames below do, so document has to stay alive and unchanged
    // during the walk.
    const nlohmann::json *roots = document.is_object() && document.contains("roots") ? &document["roots"] : nullptr;
    if (!roots || !roots->is_object())
        throw EBrowserImportError("Cannot read " + BookmarksFile + ": it holds no bookmark roots");

    struct TFrame
    {
        const nlohmann::json *Children;
        std::size_t Next;
        int Entry;
    };

    std::vector<TBookmarkEntry> entries;
    const std::pair<const char *, const char *> rootNames[] = {
        {"bookmark_bar", "Bookmarks bar"}, {"other", "Other bookmarks"}, {"synced", "Mobile bookmarks"}};
    // Covers the whole walk: a folder without "children" or a value of the wrong type throws from
    // the JSON library. The entries collected so far are then discarded with the exception.
    try
    {
        for (const auto &[key, defaultName] : rootNames)
        {
            if (!roots->contains(key))
                continue;
            const nlohmann::json &root = (*roots)[key];
            const nlohmann::json &children = root.at("children");
            if (std::string(key) == "synced" && children.empty())
                continue;
            entries.push_back({-1, true, root.value("name", std::string(defaultName)), {}});
            // The same stack walk as for Firefox, but without a visited list, since parsed JSON is
            // a tree and cannot contain itself.
            std::vector<TFrame> stack{{&children, 0, static_cast<int>(entries.size() - 1)}};
            while (!stack.empty())
            {
                TFrame &top = stack.back();
                if (top.Next == top.Children->size())
                {
                    stack.pop_back();
                    continue;
                }
                const nlohmann::json &node = (*top.Children)[top.Next++];
                int parent = top.Entry;
                // A node without a type gets an empty one, matches neither branch and is skipped.
                std::string type = node.value("type", "");
                if (type == "folder")
                {
                    entries.push_back({parent, true, node.value("name", ""), {}});
                    stack.push_back({&node.at("children"), 0, static_cast<int>(entries.size() - 1)});
                }
                else if (type == "url")
                {
                    std::string url = node.value("url", "");
                    if (url.empty())
                        continue;
                    std::string title = node.value("name", "");
                    // As with Firefox, a link without a name takes its address as the title.
                    entries.push_back({parent, false, title.empty() ? url : title, url});
                }
            }
        }
    }
    catch (const nlohmann::json::exception &error)
    {
        throw EBrowserImportError("Cannot read " + BookmarksFile + ": it is damaged (" + error.what() + ")");
    }
    return entries;
}

std::vector<TBookmarkEntry> ReadBrowserBookmarks(const TBrowserProfile &Profile)
{
    fs::path dir(Profile.Dir);
    if (Profile.Kind == TBrowserKind::Firefox)
        return ReadFirefoxPlaces((dir / "places.sqlite").string());
    return ReadChromiumBookmarks((dir / "Bookmarks").string());
}

TLinkTreeNode *AddBookmarkEntries(const std::vector<TBookmarkEntry> &Entries,
                                  const std::string &Caption,
                                  TLinkTree &Tree,
                                  TLinkTreeNode *Parent)
{
    TTreeUpdate update(Tree);
    auto folderRecord = std::make_shared<TZQURLLink>();
    folderRecord->Title = Caption;
    TLinkTreeNode *folder = Tree.AddChild(Parent, Caption, folderRecord);
    folder->SetImages(true);
    // Runs parallel to Entries: nodes[i] is the node made for Entries[i]. An entry's Parent must
    // therefore be a smaller index than its own, which both readers ensure by adding a folder
    // before its contents.
    std::vector<TLinkTreeNode *> nodes;
    nodes.reserve(Entries.size());
    for (const TBookmarkEntry &entry : Entries)
    {
        auto record = std::make_shared<TZQURLLink>();
        record->Title = entry.Title;
        record->URL = entry.URL;
        // Only a link whose address passes IsReaderWebAddress gets lkSameWindow; folders and all
        // other links get lkLocalFile.
        record->Kind = !entry.Folder && IsReaderWebAddress(entry.URL) ? lkSameWindow : lkLocalFile;
        // Parent -1 hangs the entry directly under the new import folder, while 3 hangs it under
        // nodes[3].
        TLinkTreeNode *node = Tree.AddChild(
            entry.Parent < 0 ? folder : nodes[static_cast<std::size_t>(entry.Parent)], entry.Title, record);
        // The images are set from the entry's flag, not from its children, so that an empty folder
        // still shows as a folder.
        node->SetImages(entry.Folder);
        nodes.push_back(node);
    }
    return folder;
}

TLinkTreeNode *ImportBrowserProfile(const TBrowserProfile &Profile, TLinkTree &Tree, TLinkTreeNode *Parent)
{
    // The argument is evaluated before the call, so an exception while reading leaves the tree
    // untouched, without even the import folder.
    return AddBookmarkEntries(ReadBrowserBookmarks(Profile), Profile.Label(), Tree, Parent);
}
