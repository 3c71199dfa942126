// The undo history of a link tree: every change to the tree and its records, grouped into steps that can be
// taken back and made again. A step keeps only what it changed: removed subtrees stay alive detached, and the
// very nodes and records come back.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linktree/uLinkTree.h"

class TLinkHistory : private ILinkTreeJournal
{
public:
    // Records every change to Tree from now on. The history must go before its tree.
    explicit TLinkHistory(TLinkTree &Tree);
    ~TLinkHistory() override;
    TLinkHistory(const TLinkHistory &) = delete;
    TLinkHistory &operator=(const TLinkHistory &) = delete;

    // Groups every change until the matching EndStep into one step, shown as Caption ("Delete", "Sort
    // Folder"). Steps begun inside a step join it. A step that changed nothing is dropped. A change made
    // outside any step becomes a step of its own, "Change".
    void BeginStep(std::string Caption);
    void EndStep();

    bool InStep() const
    {
        return FDepth > 0;
    }

    // Records that the fields of Record were edited in place; Before is what they held before the edit.
    // Nothing is recorded when they are unchanged.
    void RecordEdited(const TZQURLLinkPtr &Record, const TZQURLLink &Before);

    bool CanUndo() const;
    bool CanRedo() const;
    // The caption of the step that Undo or Redo would take back or make again; empty when there is none.
    std::string UndoCaption() const;
    std::string RedoCaption() const;
    void Undo();
    void Redo();

    // Forgets every step (a new or another document).
    void Clear();
    // The tree is as it was saved now.
    void SetClean();

    // Whether the tree is as it was saved (or as it was when the history began or was cleared).
    bool IsClean() const
    {
        return FCleanIndex == FIndex;
    }

    // Steps that can be taken back; steps in all.
    std::size_t Index() const
    {
        return FIndex;
    }

    std::size_t Count() const
    {
        return FSteps.size();
    }

    // After every step recorded, taken back or made again, and after Clear and SetClean.
    std::function<void()> OnChanged;

private:
    struct TEntry;
    struct TStep;

    void Inserted(TLinkTreeNode *Node, bool ParentMark) override;
    void Removed(std::unique_ptr<TLinkTreeNode> Node, TLinkTreeNode *Parent, std::size_t Row) override;
    void Changing(TLinkTreeNode *Node, TNodeField Field) override;
    void Reordering(TLinkTreeNode *Parent) override;
    void Reset() override;

    // The step that changes go into; opens one of its own when none is open.
    TStep &Open();
    void Add(TEntry Entry);
    void CloseImplicit();
    // Forgets every step, handing the subtrees they keep back to the tree.
    void GiveUpSteps();
    void Apply(TStep &Step, bool Back);
    void Changed();

    TLinkTree &FTree;
    std::vector<std::unique_ptr<TStep>> FSteps;
    std::size_t FIndex = 0;          // steps before it are done, from it on undone
    std::size_t FCleanIndex = 0;     // SIZE_MAX when the saved state can no longer be reached
    std::unique_ptr<TStep> FCurrent; // the step being recorded
    int FDepth = 0;
    bool FImplicit = false;
};

// One step of History for as long as it lives.
class TLinkHistoryStep
{
public:
    TLinkHistoryStep(TLinkHistory &History, std::string Caption)
        : FHistory(History)
    {
        FHistory.BeginStep(std::move(Caption));
    }

    ~TLinkHistoryStep()
    {
        FHistory.EndStep();
    }

    TLinkHistoryStep(const TLinkHistoryStep &) = delete;
    TLinkHistoryStep &operator=(const TLinkHistoryStep &) = delete;

private:
    TLinkHistory &FHistory;
};

// Runs Edit, which changes records of Tree in place (as the re-basing of local links does), as the one step
// Caption, recording every record that it changed.
void EditRecords(TLinkHistory &History, TLinkTree &Tree, std::string Caption, const std::function<void()> &Edit);
