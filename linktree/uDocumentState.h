// The state of the document the editor shows: the file that Save writes, and whether the tree or a record
// changed since it was opened, saved or made new.
#pragma once

#include <functional>
#include <string>

#include "linktree/uLinkTree.h"

// Marks the document modified on every change of the tree's content (nodes added, removed, moved or
// reordered; captions, records, images and has-children marks); expanding, selecting and cut marks are not
// changes. Edits made inside a record are told with SetModified. An undo history can drive the mark instead,
// calling SetModified with whether it is away from its clean step.
class TDocumentState : private ILinkTreeObserver
{
public:
    explicit TDocumentState(TLinkTree &Tree);
    ~TDocumentState() override;
    TDocumentState(const TDocumentState &) = delete;
    TDocumentState &operator=(const TDocumentState &) = delete;

    // The file that Save writes and that is reopened at start; empty for a new document.
    const std::string &FileName() const
    {
        return FFileName;
    }

    bool Modified() const
    {
        return FModified;
    }

    void SetModified(bool Modified);
    // The document is now FileName as it is on disk (after Open, Save, Save As), or new (FileName empty).
    void Reset(std::string FileName);

    // The modified mark or the file name changed.
    std::function<void()> OnChanged;

private:
    void BeforeInsert(TLinkTreeNode *, std::size_t) override {}

    void AfterInsert(TLinkTreeNode *) override;

    void BeforeRemove(TLinkTreeNode *) override {}

    void AfterRemove(TLinkTreeNode *, std::size_t) override;

    void BeforeReset() override {}

    void AfterReset() override;

    void NodeChanged(TLinkTreeNode *) override {}

    void SelectionChanged(TLinkTreeNode *) override {}

    void AfterReorder(TLinkTreeNode *) override;
    void ContentChanging(TLinkTreeNode *) override;

    bool HearsDeletions() const override
    {
        return false;
    }

    TLinkTree &FTree;
    std::string FFileName;
    bool FModified = false;
};
