// The link tree's announcements written down as text.
#include "tests/support/RecordingObserver.h"

#include <utility>

namespace
{
// Turns the calls of the link tree into strings at the end of Log, so that the entries stand in
// the order of the calls. Those about the structure are pushed directly; those about what the
// nodes show go through NoteShown, which drops them when FStructureOnly is set. Where a node may
// be null, Name puts the word given by the handler in place of the caption; the other handlers
// read the caption directly and need a node.
std::string Name(const TLinkTreeNode *Node, const char *None)
{
    return Node ? Node->Caption().str() : None;
}
} // namespace

void TRecordingObserver::NoteShown(std::string Entry)
{
    if (!FStructureOnly)
        Log.push_back(std::move(Entry));
}

// The node has no entry of its own yet: row 2 without a parent gives "+top@2", and the caption
// follows in AfterInsert.
void TRecordingObserver::BeforeInsert(TLinkTreeNode *Parent, std::size_t Row)
{
    Log.push_back("+" + Name(Parent, "top") + "@" + std::to_string(Row));
}

void TRecordingObserver::AfterInsert(TLinkTreeNode *Node)
{
    Log.push_back("+" + Node->Caption());
}

void TRecordingObserver::BeforeRemove(TLinkTreeNode *Node)
{
    Log.push_back("-" + Node->Caption());
}

void TRecordingObserver::AfterRemove(TLinkTreeNode *Parent, std::size_t Row)
{
    Log.push_back("-" + Name(Parent, "top") + "@" + std::to_string(Row));
}

void TRecordingObserver::BeforeReset()
{
    Log.push_back("reset");
}

void TRecordingObserver::AfterReset()
{
    Log.push_back("reset done");
}

void TRecordingObserver::NodeDeleting(TLinkTreeNode *Node)
{
    Log.push_back("deleting " + Node->Caption());
}

void TRecordingObserver::UpdateBegun()
{
    Log.push_back("[");
}

void TRecordingObserver::UpdateEnded()
{
    Log.push_back("]");
}

void TRecordingObserver::BeforeReorder(TLinkTreeNode *Parent)
{
    Log.push_back("<" + Name(Parent, "top"));
}

void TRecordingObserver::AfterReorder(TLinkTreeNode *Parent)
{
    Log.push_back(">" + Name(Parent, "top"));
}

void TRecordingObserver::ContentChanging(TLinkTreeNode *Node)
{
    NoteShown("?" + Node->Caption());
}

void TRecordingObserver::NodeChanged(TLinkTreeNode *Node)
{
    NoteShown("~" + Node->Caption());
}

// The flag is left as the caller set it, so recording does not decide whether the focus moves.
void TRecordingObserver::FocusChanging(TLinkTreeNode *Node, bool &)
{
    NoteShown("focus? " + Name(Node, "none"));
}

void TRecordingObserver::FocusChanged(TLinkTreeNode *Node)
{
    NoteShown("focus " + Name(Node, "none"));
}

void TRecordingObserver::SelectionChanged(TLinkTreeNode *Node)
{
    NoteShown("selected " + Name(Node, "none"));
}

void TRecordingObserver::RenameRequested(TLinkTreeNode *Node)
{
    NoteShown("rename " + Node->Caption());
}
