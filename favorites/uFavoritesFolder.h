// The favorites folder without a toolkit: listing it, reading and writing shortcut files, and converting
// Netscape-format bookmark files into shortcut files and back.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The user's favorites folder: $XDG_DATA_HOME/stravio/Favorites (~/.local/share when the variable is unset).
std::string DefaultFavoritesFolder();

// Names of the subfolders of Folder that do not begin with ".", in case-insensitive order. Symbolic links to
// folders count as folders. A folder that cannot be read lists nothing.
std::vector<std::string> ListFavoriteFolders(const std::string &Folder);

// Names of the files of Folder ending in ".url" (in any case) that are not folders, in the same order.
std::vector<std::string> ListFavoriteShortcuts(const std::string &Folder);

// The menu caption of a shortcut file name: the name without its last 4 characters, cut to 40 characters
// followed by "..." when longer. Characters, not bytes, are counted.
std::string FavoriteCaption(std::string_view FileName);

// The URL= value of the [InternetShortcut] section of a shortcut file; empty when it cannot be read.
std::string ReadShortcutURL(const std::string &FileName);

// Writes a shortcut file for URL (atomically; EFCreateError on failure).
void WriteShortcut(const std::string &FileName, const std::string &URL);

// A file name for a shortcut titled Title in Folder (ending in "/"): the title made safe as one path
// component, ".url" appended, and " (2)", " (3)" ... inserted when that name is taken.
std::string NewShortcutName(const std::string &Folder, std::string_view Title);

// The browser-version test of the Import and Export entries: the whole leading decimal number of the
// version text is above 4 ("11.0" passes, "4.72", "" and "x" do not).
bool BrowserVersionAbove4(std::string_view Version);

// Counts of what an import created.
struct TImportCounts
{
    int Folders = 0;
    int Shortcuts = 0;
};

// Reads a Netscape-format bookmark file (any HTML page: every anchor with an address, folders from the
// headings of nested definition lists) into Folder as subfolders and shortcut files. Existing files are never
// overwritten. EFOpenError when the file cannot be read.
TImportCounts ImportBookmarkFile(const std::string &BookmarkFile, const std::string &Folder);

// The same from text already in memory (UTF-8).
TImportCounts ImportBookmarks(std::string_view Html, const std::string &Folder);

// The favorites tree of Folder as a Netscape-format bookmark file in UTF-8.
std::string ExportBookmarks(const std::string &Folder);

// Writes ExportBookmarks(Folder) to BookmarkFile atomically (EFCreateError on failure).
void ExportBookmarkFile(const std::string &Folder, const std::string &BookmarkFile);

// The folders a walk has entered, by device and inode, so that a folder linked into itself is walked once.
class TVisitedFolders
{
public:
    // False when Path was entered before or cannot be examined.
    bool Enter(const std::string &Path);

private:
    std::set<std::pair<unsigned long long, unsigned long long>> FSeen;
};
