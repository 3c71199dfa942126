// The scan into the link tree: nodes made by the walk's hooks, and directory nodes removed again when their
// subtree turned out to hold no accepted file.
#include "dirscan/uZQDirScanDreamTreeView.h"

#include <algorithm>
#include <cassert>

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

    // Levels counts from Node; the stored value stays, and the offset goes when the scan ends, however it ends.
    struct TRestoreOffset
    {
        TZQDirScanDreamTreeView &Scanner;

        ~TRestoreOffset()
        {
            Scanner.SetLevelOffset(0);
        }
    };

    SetDepth(level + 1);
    SetLevelOffset(level);
    TRestoreOffset restore{*this};
    StartTable(level + 1, Node);
    int found = 0;
    ScanDir(Dir, found);
}

void TZQDirScanDreamTreeView::Scan(const std::string &Dir)
{
    if (!FTreeView)
        return;
    TTreeUpdate update(*FTreeView);
    TZQDirScan::Scan(Dir);
}

void TZQDirScanDreamTreeView::PruneCurrent()
{
    if (!FTreeView || !FCurrentNode || FCurrentNode->Count() != 0)
        return;
    // The node of a directory still being walked stays: the walk goes on adding under it.
    if (std::find(FDepthTable.begin(), FDepthTable.end(), FCurrentNode) == FDepthTable.end())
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
    // The table keeps only the directories still open.
    SetNodeAtDepth(Depth() + 1, nullptr);
    if (!FCurrentNode)
        return;
    if (FilesFound == 0)
    {
        if (FEmptyDirs)
            FCurrentNode->SetHasChildren(HasContent(Path));
        else
            FTreeView->Remove(FCurrentNode);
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
