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

enum class TEntryKind
{
    Folder,
    File,
    Other
};

TEntryKind KindOf(const std::string &Folder, const dirent &Entry)
{
    if (Entry.d_type == DT_DIR)
        return TEntryKind::Folder;
    if (Entry.d_type == DT_REG)
        return TEntryKind::File;
    if (Entry.d_type != DT_LNK && Entry.d_type != DT_UNKNOWN)
        return TEntryKind::Other;
    struct stat Info;
    if (::stat((Folder + Entry.d_name).c_str(), &Info) != 0)
        return TEntryKind::Other;
    if (S_ISDIR(Info.st_mode))
        return TEntryKind::Folder;
    return S_ISREG(Info.st_mode) ? TEntryKind::File : TEntryKind::Other;
}

template <typename Accept>
std::vector<std::string> ListFolder(const std::string &FolderName, Accept Wanted)
{
    std::vector<std::string> Names;
    const std::string Folder = WithTrailingSlash(FolderName);
    std::unique_ptr<DIR, int (*)(DIR *)> Dir(::opendir(Folder.c_str()), ::closedir);
    if (!Dir)
        return Names;
    while (const dirent *Entry = ::readdir(Dir.get()))
    {
        const std::string_view Name = Entry->d_name;
        if (Name == "." || Name == "..")
            continue;
        if (Wanted(Name, KindOf(Folder, *Entry)))
            Names.emplace_back(Name);
    }
    SortNoCase(Names);
    return Names;
}

// --- Netscape bookmark files -----------------------------------------------------------------------------

void AppendEscaped(std::string &Out, std::string_view Text)
{
    for (char C : Text)
    {
        switch (C)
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
        case '"':
            Out += "&quot;";
            break;
        default:
            Out += C;
        }
    }
}

std::string CollapseSpaces(std::string_view Text)
{
    std::string Out;
    bool Space = false;
    for (char C : Text)
    {
        if (C == ' ' || C == '\t' || C == '\r' || C == '\n')
        {
            Space = !Out.empty();
            continue;
        }
        if (Space)
            Out += ' ';
        Space = false;
        Out += C;
    }
    return Out;
}

// A folder or file name made from a title: one path component, visible, not empty, not too long.
std::string SafeName(std::string_view Title, std::string_view Fallback)
{
    std::string Name = CollapseSpaces(Title);
    for (char &C : Name)
        if (C == '/' || static_cast<unsigned char>(C) < 32)
            C = '_';
    std::size_t Dots = 0;
    while (Dots < Name.size() && Name[Dots] == '.')
        ++Dots;
    if (Dots > 0)
        Name.replace(0, Dots, std::string(Dots, '_'));
    // Leave room for " (NN)" and ".url" within the 255 bytes of a name, cutting at a character boundary.
    constexpr std::size_t MaxBytes = 200;
    if (Name.size() > MaxBytes)
    {
        std::size_t Cut = MaxBytes;
        while (Cut > 0 && (static_cast<unsigned char>(Name[Cut]) & 0xC0) == 0x80)
            --Cut;
        Name.resize(Cut);
    }
    return Name.empty() ? std::string(Fallback) : Name;
}

bool PathExists(const std::string &Path)
{
    struct stat Info;
    return ::lstat(Path.c_str(), &Info) == 0;
}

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
    const std::string_view Caption = FileName.substr(0, FileName.size() >= 4 ? FileName.size() - 4 : 0);
    constexpr int MaxChars = 40;
    std::size_t Pos = 0;
    for (int Chars = 0; Pos < Caption.size(); ++Chars)
    {
        if (Chars == MaxChars)
            return std::string(Caption.substr(0, Pos)) + "...";
        NextCodePoint(Caption, Pos);
    }
    return std::string(Caption);
}

std::string ReadShortcutURL(const std::string &FileName)
{
    std::string Text;
    try
    {
        Text = ReadFileBytes(FileName);
    }
    catch (const std::exception &)
    {
        return {};
    }
    for (const TIniSection &section : ReadIniSections(Text, TIniHeaders::Open))
    {
        if (!section.Closed || !EqualsNoCase(section.Name, "InternetShortcut"))
            continue;
        for (const auto &[Key, Value] : section.Keys)
        {
            if (EqualsNoCase(Key, "URL"))
                return IsValidUtf8(Value) ? std::string(Value) : Win1252ToUtf8(Value);
        }
    }
    return {};
}

void WriteShortcut(const std::string &FileName, const std::string &URL)
{
    // A line break inside the address would start a new key of the file.
    std::string Clean;
    for (char C : URL)
        if (C != '\r' && C != '\n')
            Clean += C;
    WriteFileAtomically(FileName, "[InternetShortcut]\r\nURL=" + Clean + "\r\n");
}

std::string NewShortcutName(const std::string &Folder, std::string_view Title)
{
    const std::string Base = WithTrailingSlash(Folder) + SafeName(Title, "Untitled");
    std::string Name = Base + ".url";
    for (int N = 2; PathExists(Name); ++N)
        Name = Base + " (" + std::to_string(N) + ").url";
    return Name;
}

bool BrowserVersionAbove4(std::string_view Version)
{
    std::size_t Digits = 0;
    while (Digits < Version.size() && std::isdigit(static_cast<unsigned char>(Version[Digits])))
        ++Digits;
    // Strip leading zeros so that a long run of digits cannot overflow the comparison.
    std::string_view Number = Version.substr(0, Digits);
    while (Number.size() > 1 && Number.front() == '0')
        Number.remove_prefix(1);
    return !Number.empty() && (Number.size() > 1 || Number.front() > '4');
}

TImportCounts ImportBookmarkFile(const std::string &BookmarkFile, const std::string &Folder)
{
    return ImportBookmarks(LoadHTMLFileText(BookmarkFile), Folder);
}

TImportCounts ImportBookmarks(std::string_view Html, const std::string &Folder)
{
    TImportCounts Counts;
    MakeFolder(Folder);
    THTMLParser Parser;
    Parser.Parse(std::string(Html));
    // Folders open with the list that follows their heading; a list without a heading stays in its folder.
    std::vector<std::string> Folders{WithTrailingSlash(Folder)};
    std::string Heading;
    bool HaveHeading = false;

    // Document order with an explicit stack: each entry a node whose children are being walked, and whether
    // it is a list that opened an entry of Folders.
    struct TOpen
    {
        const THierarchyNode *Node;
        std::size_t Next;
        bool List;
    };

    std::vector<TOpen> Stack{{&Parser.Root(), 0, false}};
    while (!Stack.empty())
    {
        TOpen &Top = Stack.back();
        const auto Children = Top.Node->Children();
        if (Top.Next == Children.size())
        {
            if (Top.List && Folders.size() > 1)
                Folders.pop_back();
            Stack.pop_back();
            continue;
        }
        const THierarchyNode &Node = *Children[Top.Next++];
        if (Node.NodeKind != nkTag)
            continue;
        const std::string_view Name = Node.Name;
        if (EqualsNoCase(Name, "h3"))
        {
            Heading = SafeName(DecodeEntities(static_cast<const TTagNode &>(Node).GetText()), "Folder");
            HaveHeading = true;
            continue;
        }
        if (EqualsNoCase(Name, "a"))
        {
            const std::string Href = DecodeEntities(Node.AttributeValue("href"), true);
            if (Href.empty())
                continue;
            const std::string Title = CollapseSpaces(DecodeEntities(static_cast<const TTagNode &>(Node).GetText()));
            WriteShortcut(NewShortcutName(Folders.back(), Title.empty() ? Href : Title), Href);
            ++Counts.Shortcuts;
            continue;
        }
        const bool List = EqualsNoCase(Name, "dl");
        if (List)
        {
            if (HaveHeading)
            {
                const std::string Sub = Folders.back() + Heading;
                MakeFolder(Sub);
                ++Counts.Folders;
                Folders.push_back(Sub + "/");
            }
            else
                Folders.push_back(Folders.back());
            HaveHeading = false;
        }
        Stack.push_back({&Node, 0, List});
    }
    return Counts;
}

std::string ExportBookmarks(const std::string &Folder)
{
    std::string Out = "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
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

    std::vector<TFrame> Stack;
    Stack.push_back({WithTrailingSlash(Folder), ListFavoriteFolders(Folder)});
    TVisitedFolders Visited;
    Visited.Enter(Folder);
    while (!Stack.empty())
    {
        TFrame &Top = Stack.back();
        const std::string Indent(4 * Stack.size(), ' ');
        if (Top.Next < Top.Folders.size())
        {
            const std::string &Name = Top.Folders[Top.Next++];
            const std::string Path = Top.Path + Name + "/";
            if (!Visited.Enter(Path))
                continue;
            Out += Indent + "<DT><H3>";
            AppendEscaped(Out, Name);
            Out += "</H3>\n" + Indent + "<DL><p>\n";
            Stack.push_back({Path, ListFavoriteFolders(Path)});
            continue;
        }
        for (const std::string &File : ListFavoriteShortcuts(Top.Path))
        {
            Out += Indent + "<DT><A HREF=\"";
            AppendEscaped(Out, ReadShortcutURL(Top.Path + File));
            Out += "\">";
            AppendEscaped(Out, File.substr(0, File.size() - 4));
            Out += "</A>\n";
        }
        Stack.pop_back();
        Out += std::string(4 * Stack.size(), ' ') + "</DL><p>\n";
    }
    return Out;
}

void ExportBookmarkFile(const std::string &Folder, const std::string &BookmarkFile)
{
    WriteFileAtomically(BookmarkFile, ExportBookmarks(Folder));
}

bool TVisitedFolders::Enter(const std::string &Path)
{
    struct stat Info;
    return ::stat(Path.c_str(), &Info) == 0 && FSeen.emplace(Info.st_dev, Info.st_ino).second;
}
