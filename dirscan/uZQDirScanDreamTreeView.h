// The directory scanner that builds link-tree nodes from its walk: a folder node per directory added, a node
// per accepted file, each under the node of the directory that holds it.
#pragma once

#include <string>
#include <vector>

#include "dirscan/uZQDirScan.h"
#include "linktree/uLinkTree.h"

class TZQDirScanDreamTreeView : public TZQDirScan
{
public:
    // Keep directory nodes whose subtree holds no accepted file.
    bool EmptyDirs() const
    {
        return FEmptyDirs;
    }

    void SetEmptyDirs(bool Keep)
    {
        FEmptyDirs = Keep;
    }

    // The tree to build in; not owned. Without it no node is made.
    TLinkTree *TreeView() const
    {
        return FTreeView;
    }

    void SetTreeView(TLinkTree *Tree)
    {
        FTreeView = Tree;
    }

    // The node that the last step made or returned to, for the event handlers.
    TLinkTreeNode *CurrentNode() const
    {
        return FCurrentNode;
    }

    // The file information of the entry last added, until the next one is added.
    const TSearchRecClass &CurrentInfo() const
    {
        return FCurrentInfo;
    }

    // Fills Node, a node of TreeView, from the directory Dir (ending in "/"), replacing its children. Levels
    // counts from Node as it counts from the directory in a plain scan; Node itself is never removed.
    void ScanIntoNode(TLinkTreeNode *Node, const std::string &Dir);
    // Replaces the whole tree with the tree of Dir at the top level. Does nothing without a tree.
    void Scan(const std::string &Dir) override;
    // Removes CurrentNode when it has no children.
    void PruneCurrent() override;

    void AddFile(const std::string &Dir, std::string_view Name, const TSearchRec &Entry) override;
    void AddDir(const std::string &Path, const TSearchRec &Entry) override;
    void EndDir(const std::string &Path, bool Descended, int FilesFound) override;
    void ResetScan() override;

private:
    TLinkTreeNode *NodeAtDepth(int Depth) const;
    void SetNodeAtDepth(int Depth, TLinkTreeNode *Node);
    void StartTable(int Depth, TLinkTreeNode *Node);

    bool FEmptyDirs = false;
    TLinkTree *FTreeView = nullptr;
    TLinkTreeNode *FCurrentNode = nullptr;
    TSearchRecClass FCurrentInfo;
    // The node of the directory walked at each depth, from FTableBase on; it grows as deep as the walk goes.
    std::vector<TLinkTreeNode *> FDepthTable;
    int FTableBase = 0;
    // Directories added and not yet ended: the end step with none open is the scanned directory's own.
    int FOpenDirs = 0;
};
