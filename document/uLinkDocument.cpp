// The file and site sequences that the main frame and the command-line program share.
#include "document/uLinkDocument.h"

#include <filesystem>
#include <new>
#include <span>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "common/Errors.h"
#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "dirscan/uZQDirScanDreamTreeView.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"

namespace fs = std::filesystem;

namespace
{
std::vector<std::string_view> Components(std::string_view Path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= Path.size())
    {
        std::size_t slash = Path.find('/', start);
        if (slash == std::string_view::npos)
            slash = Path.size();
        if (slash > start)
            parts.push_back(Path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A path as an address: bytes that are not UTF-8 (a name in another code page) become percent escapes, and so
// does "%" itself, so that a browser decodes the address back to the very bytes of the name.
std::string AddressOfPath(std::string Path)
{
    if (Path.find('%') == std::string::npos && IsValidUtf8(Path))
        return Path;
    static const char Hex[] = "0123456789ABCDEF";
    std::string address;
    std::size_t pos = 0;
    while (pos < Path.size())
    {
        std::size_t start = pos;
        char32_t cp = NextCodePoint(Path, pos);
        bool invalid = cp == 0xFFFD && Path.compare(start, 3, "\xEF\xBF\xBD") != 0;
        if (invalid || Path[start] == '%')
        {
            auto byte = static_cast<unsigned char>(Path[start]);
            address += '%';
            address += Hex[byte >> 4];
            address += Hex[byte & 0xF];
            pos = start + 1;
        }
        else
            address.append(Path, start, pos - start);
    }
    return address;
}

} // namespace

bool HasScheme(std::string_view URL)
{
    std::size_t colon = URL.find(':');
    if (colon == std::string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i)
    {
        char c = URL[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

std::string RelativePath(const std::string &File, const std::string &Base)
{
    if (File.empty() || Base.empty() || File.front() != '/' || Base.front() != '/')
        return File;
    std::string file = fs::path(File).lexically_normal().string();
    std::string base = fs::path(Base).lexically_normal().string();
    std::vector<std::string_view> fileParts = Components(file);
    std::vector<std::string_view> baseParts = Components(base);
    if (fileParts.empty())
        return File;
    // The file's own name never counts as a shared directory.
    std::size_t shared = 0;
    while (shared < baseParts.size() && shared + 1 < fileParts.size() && baseParts[shared] == fileParts[shared])
        ++shared;
    std::string result;
    for (std::size_t i = shared; i < baseParts.size(); ++i)
        result += "../";
    for (std::size_t i = shared; i < fileParts.size(); ++i)
    {
        result += fileParts[i];
        if (i + 1 < fileParts.size())
            result += '/';
    }
    return result;
}

TLinkTreeNode *NewRootFolder(TLinkTree &Tree)
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = "Folder Tree";
    TLinkTreeNode *root = Tree.AddChild(nullptr, record->Title, record);
    root->SetImages(true);
    return root;
}

void LoadTree(THTMLDCMSTreeViewPArser &Reader,
              TLinkTree &Tree,
              const std::string &FileName,
              TLinkTreeNode *Node,
              const std::function<void(const std::string &)> &OnWarning)
{
    bool found = false;
    try
    {
        std::string warning;
        std::string text = LoadHTMLFileText(FileName, &warning);
        if (!warning.empty() && OnWarning)
            OnWarning(warning);
        Reader.TreeView = &Tree;
        Reader.DiscardWalkedText = true;
        found = Reader.FillTree(std::move(text), Node);
    }
    catch (const std::bad_alloc &)
    {
        // What a file too large for this machine's memory ends in, told in the user's terms.
        throw EFNoMemoryError(FileName);
    }
    if (!found)
        throw ENoLinksError(FileName);
    // A tree the reader made whole has the images already: its folders keep theirs and its links have no
    // children. Read into a node, the nodes that were there before may have become parents.
    if (Node)
        SetImagesFromStructure(Tree);
}

void LoadAndWriteTree(THTMLDCMSTreeViewPArser &Reader,
                      TLinkTree &Tree,
                      const std::string &FileName,
                      THtmlContainerFromDCTreeView &Writer,
                      const std::function<void()> &BeforeWrite,
                      const std::function<void(const std::string &)> &OnWarning)
{
    // The size of the file tells the writer how much room its script will want; a pipe's is not known.
    std::error_code unknown;
    const std::uintmax_t bytes = fs::file_size(FileName, unknown);
    bool begun = false;
    auto begin = [&]
    {
        if (BeforeWrite)
            BeforeWrite();
        begun = true;
    };
    Reader.OnNodesPut = [&](std::span<const TPutNode> Nodes)
    {
        if (!begun)
        {
            begin();
            Writer.BeginStream(unknown ? 0 : static_cast<std::size_t>(bytes));
        }
        Writer.StreamNodes(Nodes);
    };
    try
    {
        LoadTree(Reader, Tree, FileName, nullptr, OnWarning);
    }
    catch (...)
    {
        Reader.OnNodesPut = nullptr;
        Writer.CancelStream();
        throw;
    }
    Reader.OnNodesPut = nullptr;
    if (!begun)
        begin();
    Writer.FinishStream(Tree);
}

void SaveTree(THtmlContainerFromDCTreeView &Writer, TLinkTree &Tree, const std::string &FileName, TLinkTreeNode *Node)
{
    Writer.FileName = FileName;
    Writer.MakeScript = false;
    Writer.Write(&Tree, Node);
}

void LoadAndSaveTree(THTMLDCMSTreeViewPArser &Reader,
                     TLinkTree &Tree,
                     const std::string &FileName,
                     THtmlContainerFromDCTreeView &Writer,
                     const std::string &SaveAs,
                     const std::function<void(const std::string &)> &OnWarning)
{
    Writer.FileName = SaveAs;
    Writer.MakeScript = false;
    LoadAndWriteTree(Reader, Tree, FileName, Writer, {}, OnWarning);
}

void SetImagesFromStructure(TLinkTree &Tree)
{
    TTreeUpdate update(Tree);
    Tree.ForEach(
        [](TLinkTreeNode *Node)
        {
            if (Node->HasChildren())
                Node->SetImages(true);
        });
}

std::size_t RebaseLocalLinks(TLinkTree &Tree, const std::string &NewBase, const std::string &OldDir)
{
    // The addresses are completed against the old directory directly, which is what making it the current
    // directory would give, without changing the process's current directory under the other windows.
    fs::path oldDir = fs::absolute(OldDir);
    if (!fs::is_directory(oldDir) || ::access(oldDir.c_str(), X_OK) != 0)
        throw fs::filesystem_error(
            "Cannot change to directory", oldDir, std::make_error_code(std::errc::no_such_file_or_directory));
    if (OldDir == NewBase)
        return 0;
    std::size_t missing = 0;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            const TZQURLLinkPtr &record = Node->Record();
            if (!record || record->Kind != lkLocalFile || HasScheme(record->URL))
                return;
            if (record->FullPath.empty() && record->URL.empty())
                return;
            fs::path file = record->FullPath.empty() ? (oldDir / record->URL.str()).lexically_normal()
                                                     : fs::path(record->FullPath.str());
            std::error_code error;
            if (!fs::exists(file, error))
                ++missing;
            // An address read from a file is already an address; a scanned file's path becomes one.
            std::string address = RelativePath(file.string(), NewBase);
            record->URL = record->FullPath.empty() ? address : AddressOfPath(std::move(address));
        });
    return missing;
}

void ConfigureScanner(TZQDirScanDreamTreeView &Scanner, TLinkTree &Tree)
{
    Scanner.SetLevels(15);
    Scanner.SetRecursiveScan(true);
    Scanner.SetAcceptedFiles({"*.HTM", "*.HTML"});
    Scanner.SetCompleteData(true);
    Scanner.SetEmptyDirs(false);
    Scanner.SetTreeView(&Tree);
}

void BindScanHandlers(TZQDirScanDreamTreeView &Scanner, std::function<std::string()> DeployDir)
{
    Scanner.OnDirAdded = [&Scanner](TZQDirScan *, const std::string &)
    {
        TLinkTreeNode *node = Scanner.CurrentNode();
        if (!node)
            return;
        node->SetImages(true);
        node->SetRecord(nullptr);
    };

    // The files of one directory come one after another and share the part of their address before the name,
    // so that part is worked out once per directory.
    struct TDirectoryAddress
    {
        std::string Dir;
        std::string Base;
        std::string Prefix;
    };

    Scanner.OnFileAdded = [&Scanner, deployDir = std::move(DeployDir), last = TDirectoryAddress()](
                              TZQDirScan *, const std::string &FileName) mutable
    {
        TLinkTreeNode *node = Scanner.CurrentNode();
        if (!node)
            return;
        node->SetImages(false);
        const std::size_t nameStart = FileName.rfind('/') + 1;
        const std::string_view dir = std::string_view(FileName).substr(0, nameStart);
        std::string base = WithTrailingSlash(deployDir ? deployDir() : std::string());
        if (dir != last.Dir || base != last.Base)
        {
            // The name never joins with what comes before it, so any name stands in for the real ones.
            last.Dir = dir;
            last.Base = std::move(base);
            last.Prefix = RelativePath(last.Dir + "x", last.Base);
            last.Prefix.pop_back();
        }
        auto record = std::make_shared<TZQURLLink>();
        record->FullPath = FileName;
        record->Title = FileName.substr(nameStart);
        record->Kind = lkLocalFile;
        std::string address;
        address.reserve(last.Prefix.size() + record->Title.size());
        address.append(last.Prefix).append(record->Title);
        record->URL = AddressOfPath(std::move(address));
        node->SetRecord(std::move(record));
    };
    Scanner.OnDirEnd = [&Scanner](TZQDirScan *, const std::string &, int)
    {
        TLinkTreeNode *node = Scanner.CurrentNode();
        if (node && !IsFolder(node))
            node->SetHasChildren(false);
    };
}

TScanRefusal CheckScanTarget(const TLinkTreeNode *Node)
{
    if (!IsFolder(Node))
        return TScanRefusal::Leaf;
    if (Node && Node->HasChildren())
        return TScanRefusal::NotEmpty;
    if (!Node)
        return TScanRefusal::NoNode;
    return TScanRefusal::None;
}

void ScanDirectory(TZQDirScanDreamTreeView &Scanner, TLinkTreeNode *Node, const std::string &Directory)
{
    Scanner.ScanIntoNode(Node, WithTrailingSlash(Directory));
}
