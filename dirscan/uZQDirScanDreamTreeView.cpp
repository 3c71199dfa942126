// The scan into the link tree: nodes made by the walk's hooks, and directory nodes removed again when their
// subtree turned out to hold no accepted file.
#include "dirscan/uZQDirScanDreamTreeView.h"

#include <cassert>

namespace
{
// Puts the scan's depth limit back when the scan ends, however it ends.
struct TLevelOffsetGuard
{
    std::function<void()> Restore;

    ~TLevelOffsetGuard()
    {
        Restore();
    }
};
} // namespace

TLinkTreeNode *TZQDirScanDreamTreeView::NodeAtDepth(int Depth) const
{
    int slot = Depth - FTableBase;
    if (slot < 0 || slot >= static_cast<int>(FDepthTable.size()))
        return nullptr;
    return FDepthTable[static_cast<std::size_t>(slot)];
}

void TZQDirScanDreamTreeView::SetNodeAtDepth(int Depth, TLinkTreeNode *Node)
{
    int slot = Depth - FTableBase;
    assert(slot >= 0);
    if (slot >= static_cast<int>(FDepthTable.size()))
        FDepthTable.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    FDepthTable[static_cast<std::size_t>(slot)] = Node;
}

void TZQDirScanDreamTreeView::StartTable(int Depth, TLinkTreeNode *Node)
{
    FDepthTable.clear();
    FTableBase = Depth;
    FCurrentNode = Node;
    FOpenDirs = 0;
    SetNodeAtDepth(Depth, Node);
}

void TZQDirScanDreamTreeView::ScanIntoNode(TLinkTreeNode *Node, const std::string &Dir)
{
    if (!FTreeView)
        Node = nullptr;
    assert(!FTreeView || (Node && &Node->Tree() == FTreeView));
    int level = 0;
    if (Node)
    {
        FTreeView->RemoveChildren(Node);
        level = Node->Level();
    }
    SetDepth(level + 1);
    SetLevelOffset(level);
    TLevelOffsetGuard guard{[this]
                            {
                                SetLevelOffset(0);
                            }};
    StartTable(level + 1, Node);
    int found = 0;
    ScanDir(Dir, found);
}

void TZQDirScanDreamTreeView::Scan(const std::string &Dir)
{
    if (!FTreeView)
        return;

    struct TUpdate
    {
        TLinkTree &Tree;

        ~TUpdate()
        {
            Tree.EndUpdate();
        }
    };

    FTreeView->BeginUpdate();
    TUpdate update{*FTreeView};
    TZQDirScan::Scan(Dir);
}

void TZQDirScanDreamTreeView::PruneCurrent()
{
    if (FTreeView && FCurrentNode && FCurrentNode->Count() == 0)
    {
        FTreeView->Remove(FCurrentNode);
        FCurrentNode = nullptr;
    }
}

void TZQDirScanDreamTreeView::AddFile(const std::string &Dir, std::string_view Name, const TSearchRec &Entry)
{
    FCurrentInfo = MakeFileInfo(Entry, Dir);
    if (!FTreeView)
        return;
    TLinkTreeNode *node = FTreeView->AddChild(NodeAtDepth(Depth()), std::string(Name));
    FCurrentNode = node;
    int icon = ShellIconIndex(FCurrentInfo.FullName);
    node->SetImageIndex(icon);
    node->SetSelectedIndex(icon);
}

void TZQDirScanDreamTreeView::AddDir(const std::string &Path, const TSearchRec &Entry)
{
    FCurrentInfo = MakeFileInfo(Entry, Path);
    if (FTreeView)
    {
        int depth = Depth();
        // The caption is the directory's own name, never its path.
        TLinkTreeNode *node = FTreeView->AddChild(NodeAtDepth(depth), std::string(Entry.Name));
        SetNodeAtDepth(depth + 1, node);
        FCurrentNode = node;
        node->SetImageIndex(ClosedFolderIcon());
        node->SetSelectedIndex(OpenFolderIcon());
    }
    ++FOpenDirs;
    TZQDirScan::AddDir(Path, Entry);
}

void TZQDirScanDreamTreeView::EndDir(const std::string &Path, bool Descended, int FilesFound)
{
    TZQDirScan::EndDir(Path, Descended, FilesFound);
    if (FOpenDirs == 0)
    {
        // The directory scanned into: its node stays as it is, whatever the walk found.
        FCurrentNode = nullptr;
        return;
    }
    --FOpenDirs;
    if (!FCurrentNode)
        return;
    if (FilesFound == 0)
    {
        if (FEmptyDirs)
            FCurrentNode->SetHasChildren(HasContent(Path));
        else
        {
            FTreeView->Remove(FCurrentNode);
            SetNodeAtDepth(Depth() + 1, nullptr);
        }
    }
    FCurrentNode = NodeAtDepth(Depth());
}

void TZQDirScanDreamTreeView::ResetScan()
{
    TZQDirScan::ResetScan();
    if (FTreeView)
        FTreeView->Clear();
    FCurrentInfo = TSearchRecClass();
    StartTable(Depth(), nullptr);
}
