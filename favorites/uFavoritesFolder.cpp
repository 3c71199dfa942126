// The favorites folder without a toolkit: listing, shortcut files and Netscape-format bookmark files.
#include "favorites/uFavoritesFolder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <set>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "common/IniText.h"
#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/HTMLParser.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "platform/uProgramPath.h"

namespace
{

// Lists a directory tree of .url files, derives names, captions and addresses from it, and
// converts that tree to and from bookmark HTML. ListFolder does the directory reading; the folder
// and shortcut listings hand it different filters, and the export walks the tree with both. An
// import goes from parser nodes through SafeName to MakeFolder or WriteShortcut, and
// NewShortcutName looks for a free name right before each write. Both conversions keep explicit
// stacks, so deep nesting does not use up the call stack. No state outlives a call except the set
// in a TVisitedFolders, which belongs to its caller.
enum class TEntryKind
{
    Folder,
    File,
    Other
};

// The directory entry's own type settles plain folders and files without a system call. Links and
// unknown types need stat, which follows a link, so a link to a folder is a Folder and a dangling
// link is Other. Folder must end in "/" because the name is appended directly.
TEntryKind KindOf(const std::string &Folder, const dirent &Entry)
{
    if (Entry.d_type == DT_DIR)
        return TEntryKind::Folder;
    if (Entry.d_type == DT_REG)
        return TEntryKind::File;
    if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN)
        return TEntryKind::Other;
    struct stat info;
    if (::stat((Folder + Entry.d_name).c_str(), &info) != 0)
        return TEntryKind::Other;
    if (S_ISDIR(info.st_mode))
        return TEntryKind::Folder;
    return S_ISREG(info.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

template <typename Accept>
std::vector<std::string> ListFolder(const std::string &FolderName, Accept Wanted)
{
    std::vector<std::string> names;
    const std::string folder = WithTrailingSlash(FolderName);
    std::unique_ptr<DIR, int (*)(DIR *)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir.get()))
    {
        // This view points into storage that the next readdir may overwrite, so an accepted name
        // is copied into the result.
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (Wanted(name, KindOf(folder, *entry)))
            names.emplace_back(name);
    }
    // readdir returns entries in no useful order; sorting here gives the menu and the export a
    // stable one.
    SortNoCase(names);
    return names;
}

// --- Netscape bookmark files -----------------------------------------------------------------------------

void AppendEscaped(std::string &Out, std::string_view Text)
{
    for (char c : Text)
    {
        switch (c)
        {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        // Quotes are escaped too because the same function fills the HREF attribute, where a bare
        // quote would end the value.
        case '"':
            Out += "&quot;";
            break;
        default:
            Out += c;
        }
    }
}

// A run of blanks is only remembered, and written as one space when another character follows.
// Leading and trailing runs therefore vanish: " a \n b " gives "a b".
std::string CollapseSpaces(std::string_view Text)
{
    std::string out;
    bool space = false;
    for (char c : Text)
    {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A folder or file name made from a title: one path component, visible, not empty, not too long.
std::string SafeName(std::string_view Title, std::string_view Fallback)
{
    // Collapsing comes first, so tabs and line breaks become spaces and only other control
    // characters turn into "_". For example "../a" becomes ".._a" and then "___a", which can no
    // longer climb out of the folder.
    std::string name = CollapseSpaces(Title);
    for (char &c : name)
        if (c == '/' || static_cast<unsigned char>(c) < 32)
            c = '_';
    std::size_t dots = 0;
    while (dots < name.size() && name[dots] == '.')
        ++dots;
    // A leading dot would also hide an imported folder, since ListFavoriteFolders skips such
    // names.
    if (dots > 0)
        name.replace(0, dots, std::string(dots, '_'));
    // Leave room for " (NN)" and ".url" within the 255 bytes of a name, cutting at a character boundary.
    constexpr std::size_t MaxBytes = 200;
    if (name.size() > MaxBytes)
    {
        // name[cut] is the first byte to be dropped. If it continues a UTF-8 character, the cut
        // moves back to that character's lead byte: a character in bytes 199 to 201 moves the cut
        // from 200 to 199.
        std::size_t cut = MaxBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name.empty() ? std::string(Fallback) : name;
}

// lstat looks at a link itself, so a name held by a dangling link still counts as taken.
bool PathExists(const std::string &Path)
{
    struct stat info;
    return ::lstat(Path.c_str(), &info) == 0;
}

// An existing entry is accepted, which lets an import merge into folders already there. Only the
// last path component is made; a missing parent ends in the exception.
void MakeFolder(const std::string &Path)
{
    if (::mkdir(Path.c_str(), 0777) != 0 && errno != EEXIST)
        throw EFCreateError(Path, SystemReason(errno));
}

} // namespace

std::string DefaultFavoritesFolder()
{
    return WithTrailingSlash(DataHome()) + "stravio/Favorites";
}

std::vector<std::string> ListFavoriteFolders(const std::string &Folder)
{
    return ListFolder(Folder,
                      [](std::string_view Name, TEntryKind Kind)
                      { return Kind == TEntryKind::Folder && Name.front() != '.'; });
}

std::vector<std::string> ListFavoriteShortcuts(const std::string &Folder)
{
    return ListFolder(Folder,
                      [](std::string_view Name, TEntryKind Kind)
                      { return Kind == TEntryKind::File && EndsWithNoCase(Name, ".url"); });
}

std::string FavoriteCaption(std::string_view FileName)
{
    // The length test keeps the unsigned subtraction from wrapping on names shorter than four
    // bytes.
    const std::string_view caption = FileName.substr(0, FileName.size() >= 4 ? FileName.size() - 4 : 0);
    constexpr int MaxChars = 40;
    std::size_t pos = 0;
    for (int chars = 0; pos < caption.size(); ++chars)
    {
        // The limit is tested only while text remains, so exactly 40 characters stay whole and a
        // 41st causes the cut. pos is then at a character boundary.
        if (chars == MaxChars)
            return std::string(caption.substr(0, pos)) + "...";
        NextCodePoint(caption, pos);
    }
    return std::string(caption);
}

std::string ReadShortcutURL(const std::string &FileName)
{
    std::string text;
    try
    {
        text = ReadFileBytes(FileName);
    }
    catch (const std::exception &)
    {
        // One unreadable shortcut gives an empty address instead of ending the walk of a whole
        // folder.
        return {};
    }
    for (const TIniSection &section : ReadIniSections(text, TIniHeaders::Open))
    {
        if (!section.Closed || !EqualsNoCase(section.Name, "InternetShortcut"))
            continue;
        for (const auto &[Key, Value] : section.Keys)
        {
            // The first URL key wins. Bytes that are not valid UTF-8 are taken as Windows-1252, so
            // a lone E9 byte becomes é.
            if (EqualsNoCase(Key, "URL"))
                return IsValidUtf8(Value) ? std::string(Value) : Win1252ToUtf8(Value);
        }
    }
    return {};
}

void WriteShortcut(const std::string &FileName, const std::string &URL)
{
    // A line break inside the address would start a new key of the file.
    std::string clean;
    for (char c : URL)
        if (c != '\r' && c != '\n')
            clean += c;
    WriteFileAtomically(FileName, "[InternetShortcut]\r\nURL=" + clean + "\r\n");
}

std::string NewShortcutName(const std::string &Folder, std::string_view Title)
{
    const std::string base = WithTrailingSlash(Folder) + SafeName(Title, "Untitled");
    std::string name = base + ".url";
    // Each candidate is looked up on disk and nothing is reserved. A caller must write the file
    // before asking for the next name, or two equal titles would get the same one.
    for (int n = 2; PathExists(name); ++n)
        name = base + " (" + std::to_string(n) + ").url";
    return name;
}

bool BrowserVersionAbove4(std::string_view Version)
{
    std::size_t digits = 0;
    while (digits < Version.size() && std::isdigit(static_cast<unsigned char>(Version[digits])))
        ++digits;
    // Strip leading zeros so that a long run of digits cannot overflow the comparison.
    std::string_view number = Version.substr(0, digits);
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);
    // Without leading zeros, two or more digits mean at least 10, so the digit itself matters only
    // when it stands alone: "11.0" passes by length, "04.7" is reduced to "4" and fails.
    return !number.empty() && (number.size() > 1 || number.front() > '4');
}

TImportCounts ImportBookmarkFile(const std::string &BookmarkFile, const std::string &Folder)
{
    // The file is read before the target folder is made, so an unreadable file leaves no new
    // folder behind.
    return ImportBookmarks(LoadHTMLFileText(BookmarkFile), Folder);
}

TImportCounts ImportBookmarks(std::string_view Html, const std::string &Folder)
{
    TImportCounts counts;
    MakeFolder(Folder);
    THTMLParser parser;
    parser.Parse(std::string(Html));
    // Folders open with the list that follows their heading; a list without a heading stays in its folder.
    std::vector<std::string> folders{WithTrailingSlash(Folder)};
    // The heading waits outside the node stack because its list may be a sibling or sit deeper in
    // the tree. A later heading replaces one still waiting.
    std::string heading;
    bool haveHeading = false;

    // Document order with an explicit stack: each entry a node whose children are being walked, and whether
    // it is a list that opened an entry of Folders.
    struct TOpen
    {
        const THierarchyNode *Node;
        std::size_t Next;
        bool List;
    };

    std::vector<TOpen> stack{{&parser.Root(), 0, false}};
    while (!stack.empty())
    {
        // This reference is invalid once the stack grows, so nothing may use top after the push at
        // the end of the loop. Tree nodes belong to the parser and stay put.
        TOpen &top = stack.back();
        const auto children = top.Node->Children();
        if (top.Next == children.size())
        {
            // Leaving a list returns to the enclosing folder; the caller's folder stays at the
            // bottom.
            if (top.List && folders.size() > 1)
                folders.pop_back();
            stack.pop_back();
            continue;
        }
        const THierarchyNode &node = *children[top.Next++];
        if (node.NodeKind != nkTag)
            continue;
        const std::string_view name = node.Name;
        if (EqualsNoCase(name, "h3"))
        {
            heading = SafeName(DecodeEntities(static_cast<const TTagNode &>(node).GetText()), "Folder");
            haveHeading = true;
            continue;
        }
        if (EqualsNoCase(name, "a"))
        {
            const std::string href = DecodeEntities(node.AttributeValue("href"), true);
            // Anchors without an address, such as page targets, create no file.
            if (href.empty())
                continue;
            const std::string title = CollapseSpaces(DecodeEntities(static_cast<const TTagNode &>(node).GetText()));
            WriteShortcut(NewShortcutName(folders.back(), title.empty() ? href : title), href);
            ++counts.Shortcuts;
            continue;
        }
        const bool list = EqualsNoCase(name, "dl");
        if (list)
        {
            if (haveHeading)
            {
                // With "/f/" on top and the heading "A", the list's shortcuts go to "/f/A/". A
                // second heading "A" in the same folder reuses that directory.
                const std::string sub = folders.back() + heading;
                MakeFolder(sub);
                ++counts.Folders;
                folders.push_back(sub + "/");
            }
            else
                folders.push_back(folders.back());
            haveHeading = false;
        }
        // Other elements are walked too, so anchors inside wrappers such as DT or P are found.
        stack.push_back({&node, 0, list});
    }
    return counts;
}

std::string ExportBookmarks(const std::string &Folder)
{
    std::string out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
                      "<TITLE>Bookmarks</TITLE>\n"
                      "<H1>Bookmarks</H1>\n"
                      "<DL><p>\n";

    struct TFrame
    {
        std::string Path;
        std::vector<std::string> Folders;
        std::size_t Next = 0;
    };

    std::vector<TFrame> stack;
    stack.push_back({WithTrailingSlash(Folder), ListFavoriteFolders(Folder)});
    TVisitedFolders visited;
    // The root is entered first, so a link back to it from below is skipped.
    visited.Enter(Folder);
    while (!stack.empty())
    {
        TFrame &top = stack.back();
        const std::string indent(4 * stack.size(), ' ');
        if (top.Next < top.Folders.size())
        {
            const std::string &name = top.Folders[top.Next++];
            const std::string path = top.Path + name + "/";
            // This test must precede the heading output, or a skipped folder would leave its list
            // unclosed.
            if (!visited.Enter(path))
                continue;
            out += indent + "<DT><H3>";
            AppendEscaped(out, name);
            out += "</H3>\n" + indent + "<DL><p>\n";
            // The push may move the frames, leaving top and name dangling; the loop starts over at
            // once.
            stack.push_back({path, ListFavoriteFolders(path)});
            continue;
        }
        // Shortcuts are written when no subfolder remains, so they follow the subfolders as in the
        // menu.
        for (const std::string &file : ListFavoriteShortcuts(top.Path))
        {
            out += indent + "<DT><A HREF=\"";
            AppendEscaped(out, ReadShortcutURL(top.Path + file));
            out += "\">";
            // The whole name without ".url" is used, not the shortened menu caption, so long
            // titles survive.
            AppendEscaped(out, file.substr(0, file.size() - 4));
            out += "</A>\n";
        }
        // Popping first gives the closing tag the indent of its opening tag: a first-level
        // subfolder opens and closes at 4 spaces, with its contents at 8.
        stack.pop_back();
        out += std::string(4 * stack.size(), ' ') + "</DL><p>\n";
    }
    return out;
}

void ExportBookmarkFile(const std::string &Folder, const std::string &BookmarkFile)
{
    WriteFileAtomically(BookmarkFile, ExportBookmarks(Folder));
}

bool TVisitedFolders::Enter(const std::string &Path)
{
    struct stat info;
    // stat follows links, so a link and its target give the same pair. The device is part of the
    // key because inode numbers repeat between file systems. A failed stat records nothing.
    return ::stat(Path.c_str(), &info) == 0 && FSeen.emplace(info.st_dev, info.st_ino).second;
}
