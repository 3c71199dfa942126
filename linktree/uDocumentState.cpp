// The document's file and modified mark, kept from the tree's change notifications.
#include "linktree/uDocumentState.h"

#include <utility>

TDocumentState::TDocumentState(TLinkTree &Tree)
    : FTree(Tree)
{
    FTree.AddObserver(this);
}

TDocumentState::~TDocumentState()
{
    FTree.RemoveObserver(this);
}

void TDocumentState::SetModified(bool Modified)
{
    // A run of edits therefore calls OnChanged once, at the first.
    if (Modified == FModified)
        return;
    FModified = Modified;
    if (OnChanged)
        OnChanged();
}

void TDocumentState::Reset(std::string FileName)
{
    // Compared before FileName is moved from; both fields are set before OnChanged, so its handler
    // sees the new state whole.
    const bool changed = FModified || FileName != FFileName;
    FModified = false;
    FFileName = std::move(FileName);
    if (changed && OnChanged)
        OnChanged();
}

void TDocumentState::AfterInsert(TLinkTreeNode *)
{
    SetModified(true);
}

void TDocumentState::AfterRemove(TLinkTreeNode *, std::size_t)
{
    SetModified(true);
}

void TDocumentState::AfterReset()
{
    // A reset of the tree counts as a change, so after a load Reset must come last to clear the
    // mark.
    SetModified(true);
}

void TDocumentState::AfterReorder(TLinkTreeNode *)
{
    SetModified(true);
}

void TDocumentState::ContentChanging(TLinkTreeNode *)
{
    SetModified(true);
}
