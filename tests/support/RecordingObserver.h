// An observer of the link tree that writes down every announcement, so that a test compares what a change told
// its views, in order.
#pragma once

#include <string>
#include <vector>

#include "linktree/uLinkTree.h"

// One entry per announcement, a parent of none written "top". The structure:
//   "+Parent@Row" before an insertion, "+Caption" after it; "-Caption" before a removal, "-Parent@Row" after it;
//   "reset" and "reset done"; "deleting Caption" before a deletion; "[" and "]" around an update; "<Parent" and
//   ">Parent" around a reorder.
// What the nodes show: "?Caption" before a node's content changes, "~Caption" after a change; "focus? Caption"
//   before the focus moves (allowed), "focus Caption" after it; "selected Caption"; "rename Caption" for a rename
//   asked of the views. A node of none is "none".
class TRecordingObserver : public ILinkTreeObserver
{
public:
    // With StructureOnly the entries of what the nodes show are left out: for tests of how a change is batched,
    // which care not how the nodes are filled in.
    explicit TRecordingObserver(bool StructureOnly = false)
        : FStructureOnly(StructureOnly)
    {
    }

    void BeforeInsert(TLinkTreeNode *Parent, std::size_t Row) override;
    void AfterInsert(TLinkTreeNode *Node) override;
    void BeforeRemove(TLinkTreeNode *Node) override;
    void AfterRemove(TLinkTreeNode *Parent, std::size_t Row) override;
    void BeforeReset() override;
    void AfterReset() override;
    void NodeDeleting(TLinkTreeNode *Node) override;
    void UpdateBegun() override;
    void UpdateEnded() override;
    void BeforeReorder(TLinkTreeNode *Parent) override;
    void AfterReorder(TLinkTreeNode *Parent) override;

    void ContentChanging(TLinkTreeNode *Node) override;
    void NodeChanged(TLinkTreeNode *Node) override;
    void FocusChanging(TLinkTreeNode *Node, bool &Allow) override;
    void FocusChanged(TLinkTreeNode *Node) override;
    void SelectionChanged(TLinkTreeNode *Node) override;
    void RenameRequested(TLinkTreeNode *Node) override;

    std::vector<std::string> Log;

private:
    void NoteShown(std::string Entry);

    bool FStructureOnly;
};
