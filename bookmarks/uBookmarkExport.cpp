// The bookmark export: one walk over the tree into one text, escaped as browsers escape their own exports.
#include "bookmarks/uBookmarkExport.h"

#include <filesystem>
#include <functional>
#include <vector>

#include "common/FileIO.h"
#include "common/StringFns.h"
#include "document/uLinkDocument.h"
#include "linktree/uLinkTree.h"

namespace
{
// The characters a file URL's path keeps as they are; every other byte is percent-encoded.
bool KeptInPath(unsigned char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')
           || std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(C)) != std::string_view::npos;
}

// A file is written in pieces of about this size, so that a large tree's export is never held whole.
constexpr std::size_t FlushSize = 1 << 20;

bool IsExportedFolder(const TLinkTreeNode &Node)
{
    return Node.Count() > 0 || IsFolder(&Node);
}

void AppendIndent(std::string &Out, std::size_t Depth)
{
    Out.append(4 * Depth, ' ');
}

void AppendNotes(std::string &Out, const TLinkTreeNode &Node, std::size_t Depth)
{
    const TZQURLLinkPtr &record = Node.Record();
    if (!record || record->Notes.empty())
        return;
    AppendIndent(Out, Depth);
    Out += "<DD>";
    AppendBookmarkEscaped(Out, record->Notes);
    Out += '\n';
}

class TExportWalk
{
public:
    // Flush, when given, takes the text written so far whenever it has grown large.
    TExportWalk(const TBookmarkExportOptions &Options,
                std::string &Out,
                const std::function<void(std::string &)> &Flush)
        : FOptions(Options)
        , FOut(Out)
        , FFlush(Flush)
        , FDate(std::to_string(Options.AddDate))
    {
    }

    // The entries of Children, at Depth, each folder's own entries after its heading.
    void Run(const std::vector<const TLinkTreeNode *> &Children)
    {
        struct TFrame
        {
            const TLinkTreeNode *Folder; // none for the given list
            std::size_t Next;
        };

        std::vector<TFrame> stack{{nullptr, 0}};
        while (!stack.empty())
        {
            TFrame &top = stack.back();
            std::size_t count = top.Folder ? top.Folder->Count() : Children.size();
            std::size_t depth = stack.size();
            if (top.Next == count)
            {
                stack.pop_back();
                AppendIndent(FOut, depth - 1);
                FOut += "</DL><p>\n";
                continue;
            }
            const TLinkTreeNode *node = top.Folder ? top.Folder->Item(top.Next) : Children[top.Next];
            ++top.Next;
            if (FFlush && FOut.size() >= FlushSize)
            {
                FFlush(FOut);
                FOut.clear();
            }
            if (IsExportedFolder(*node))
            {
                WriteFolderHead(*node, depth);
                stack.push_back({node, 0});
            }
            else
                WriteLink(*node, depth);
        }
    }

private:
    void WriteFolderHead(const TLinkTreeNode &Node, std::size_t Depth)
    {
        AppendIndent(FOut, Depth);
        FOut += "<DT><H3 ADD_DATE=\"";
        FOut += FDate;
        FOut += "\" LAST_MODIFIED=\"";
        FOut += FDate;
        FOut += "\">";
        AppendBookmarkEscaped(FOut, Node.Caption());
        FOut += "</H3>\n";
        AppendNotes(FOut, Node, Depth);
        AppendIndent(FOut, Depth);
        FOut += "<DL><p>\n";
    }

    void WriteLink(const TLinkTreeNode &Node, std::size_t Depth)
    {
        const TZQURLLinkPtr &record = Node.Record();
        if (!record)
            return;
        const std::string_view address = record->URL.empty() ? record->FullPath.str() : record->URL.view();
        if (address.empty())
            return;
        const std::string_view title = !record->Title.empty() ? record->Title.view() : Node.Caption();
        AppendIndent(FOut, Depth);
        FOut += "<DT><A HREF=\"";
        AppendBookmarkEscaped(FOut, BookmarkAddress(address, FOptions.DeployDir));
        FOut += "\" ADD_DATE=\"";
        FOut += FDate;
        FOut += "\">";
        AppendBookmarkEscaped(FOut, title.empty() ? address : title);
        FOut += "</A>\n";
        AppendNotes(FOut, Node, Depth);
    }

    const TBookmarkExportOptions &FOptions;
    std::string &FOut;
    const std::function<void(std::string &)> &FFlush;
    std::string FDate;
};
} // namespace

void AppendBookmarkEscaped(std::string &Out, std::string_view Text)
{
    std::size_t run = 0;
    for (std::size_t i = 0; i < Text.size(); ++i)
    {
        const char *reference = nullptr;
        switch (Text[i])
        {
        case '&':
            reference = "&amp;";
            break;
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '"':
            reference = "&quot;";
            break;
        case '\'':
            reference = "&#39;";
            break;
        case '\n':
            reference = "&#10;";
            break;
        case '\r':
            reference = "&#13;";
            break;
        default:
            continue;
        }
        Out.append(Text.substr(run, i - run));
        Out += reference;
        run = i + 1;
    }
    Out.append(Text.substr(run));
}

std::string BookmarkAddress(std::string_view Stored, const std::string &DeployDir)
{
    // Blanks and line breaks around an address are not part of it (the published tree script drops them too).
    const std::string url(TrimBlanks(Stored));
    if (HasScheme(url) || IsWebAddress(url))
        return url;
    std::string path = url;
    for (char &c : path)
        if (c == '\\')
            c = '/';
    if (path.empty() || path.front() != '/')
        path = DeployDir + path;
    // Most paths are normal already: no doubled separator and no name beginning with a dot (so no "." or
    // ".." either), which leaves nothing for the normalization to change.
    if (path.find("//") != std::string::npos || path.find("/.") != std::string::npos || path.starts_with('.'))
        path = std::filesystem::path(path).lexically_normal().string();
    std::string out = "file://";
    static const char Hex[] = "0123456789ABCDEF";
    for (char ch : path)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (KeptInPath(c))
            out += ch;
        else
        {
            out += '%';
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    }
    return out;
}

namespace
{
void WriteExport(const TLinkTree &Tree,
                 const TLinkTreeNode *Root,
                 const TBookmarkExportOptions &Options,
                 std::string &Out,
                 const std::function<void(std::string &)> &Flush)
{
    std::vector<const TLinkTreeNode *> entries;
    const TLinkTreeNode *heading = Root;
    if (!Root && Tree.TopCount() == 1 && IsExportedFolder(*Tree.Top(0)))
        heading = Tree.Top(0);
    if (heading)
        for (std::size_t i = 0; i < heading->Count(); ++i)
            entries.push_back(heading->Item(i));
    else
        for (std::size_t i = 0; i < Tree.TopCount(); ++i)
            entries.push_back(Tree.Top(i));

    std::string title = heading ? heading->Caption().str() : std::string("Bookmarks");
    Out += "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           "<!-- This is an automatically generated file.\n"
           "     It will be read and overwritten.\n"
           "     DO NOT EDIT! -->\n"
           "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           "<TITLE>";
    AppendBookmarkEscaped(Out, title);
    Out += "</TITLE>\n<H1>";
    AppendBookmarkEscaped(Out, title);
    Out += "</H1>\n";
    if (heading)
        AppendNotes(Out, *heading, 0);
    Out += "\n<DL><p>\n";
    TExportWalk(Options, Out, Flush).Run(entries);
}
} // namespace

std::string ExportBookmarksText(const TLinkTree &Tree, const TLinkTreeNode *Root, const TBookmarkExportOptions &Options)
{
    std::string out;
    WriteExport(Tree, Root, Options, out, nullptr);
    return out;
}

void ExportBookmarksFile(const TLinkTree &Tree,
                         const TLinkTreeNode *Root,
                         const TBookmarkExportOptions &Options,
                         const std::string &FileName)
{
    TAtomicFile file(FileName);
    std::string buffer;
    buffer.reserve(FlushSize + 64 * 1024);
    WriteExport(Tree, Root, Options, buffer, [&file](std::string &Piece) { file.Write(Piece); });
    file.Write(buffer);
    file.Commit();
}
