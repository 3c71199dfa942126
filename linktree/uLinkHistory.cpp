// The undo history: the tree reports each change to it before it happens, the history keeps what is needed
// to take the change back, and taking it back swaps the kept value with the tree's, so that the same entry
// makes the change again.
#include "linktree/uLinkHistory.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>
#include <variant>

namespace
{
// A node that came into the tree (Added) or left it, with its place. Owned holds the subtree while it is out.
struct TPlacement
{
    TLinkTreeNode *Node;
    TLinkTreeNode *Parent;
    std::size_t Row;
    std::unique_ptr<TLinkTreeNode> Owned;
    bool Added;
    bool ParentMark; // the parent's has-children mark before the node was added
};

// The other value of a node's field: before the change while the change is in force, after it while not.
struct TCaption
{
    TLinkTreeNode *Node;
    TCompactString Value;
};

struct TRecord
{
    TLinkTreeNode *Node;
    TZQURLLinkPtr Value;
};

struct TImages
{
    TLinkTreeNode *Node;
    int Image;
    int Selected;
};

struct TMark
{
    TLinkTreeNode *Node;
    bool Value;
};

struct TOrder
{
    TLinkTreeNode *Parent;
    std::vector<TLinkTreeNode *> Value;
};

struct TEdit
{
    TZQURLLinkPtr Record;
    std::unique_ptr<TZQURLLink> Value;
};

TLinkTreeNode *NodeOf(const TCaption &E)
{
    return E.Node;
}

TLinkTreeNode *NodeOf(const TRecord &E)
{
    return E.Node;
}

TLinkTreeNode *NodeOf(const TImages &E)
{
    return E.Node;
}

TLinkTreeNode *NodeOf(const TMark &E)
{
    return E.Node;
}

template <typename T>
TLinkTreeNode *NodeOf(const T &)
{
    return nullptr;
}

// Where the entry for a change of Field sits among the kinds of change.
std::size_t KindOf(TNodeField Field)
{
    switch (Field)
    {
    case TNodeField::Caption:
        return 1;
    case TNodeField::Record:
        return 2;
    case TNodeField::Images:
        return 3;
    case TNodeField::HasChildren:
        break;
    }
    return 4;
}
} // namespace

struct TLinkHistory::TEntry
{
    std::variant<TPlacement, TCaption, TRecord, TImages, TMark, TOrder, TEdit> Change;
};

struct TLinkHistory::TStep
{
    std::string Caption;
    std::vector<TEntry> Entries;
};

TLinkHistory::TLinkHistory(TLinkTree &Tree)
    : FTree(Tree)
{
    FTree.SetJournal(this);
}

TLinkHistory::~TLinkHistory()
{
    FTree.SealFreshNodes();
    FTree.SetJournal(nullptr);
    GiveUpSteps();
}

void TLinkHistory::GiveUpSteps()
{
    // The removed subtrees go back to the tree, which frees them with its own nodes.
    auto giveUp = [this](TStep &Step)
    {
        for (TEntry &entry : Step.Entries)
        {
            if (auto *placement = std::get_if<TPlacement>(&entry.Change); placement && placement->Owned)
                FTree.Abandon(std::move(placement->Owned));
        }
    };
    for (auto &step : FSteps)
        giveUp(*step);
    FSteps.clear();
    if (FCurrent)
    {
        giveUp(*FCurrent);
        FCurrent->Entries.clear();
    }
}

// --- Recording ---------------------------------------------------------------------------------------------

void TLinkHistory::BeginStep(std::string Caption)
{
    if (FDepth++ == 0)
    {
        FCurrent = std::make_unique<TStep>();
        FCurrent->Caption = std::move(Caption);
    }
}

void TLinkHistory::EndStep()
{
    assert(FDepth > 0);
    if (--FDepth > 0)
        return;
    FTree.SealFreshNodes();
    std::unique_ptr<TStep> step = std::move(FCurrent);
    if (step->Entries.empty())
        return;
    // A new step ends the steps that were taken back: they can no longer be made again.
    if (FCleanIndex > FIndex)
        FCleanIndex = SIZE_MAX;
    FSteps.resize(FIndex);
    FSteps.push_back(std::move(step));
    ++FIndex;
    Changed();
}

TLinkHistory::TStep &TLinkHistory::Open()
{
    if (FDepth == 0)
    {
        BeginStep("Change");
        FImplicit = true;
    }
    return *FCurrent;
}

void TLinkHistory::CloseImplicit()
{
    if (FImplicit)
    {
        FImplicit = false;
        EndStep();
    }
}

void TLinkHistory::Add(TEntry Entry)
{
    Open().Entries.push_back(std::move(Entry));
    CloseImplicit();
}

void TLinkHistory::Inserted(TLinkTreeNode *Node, bool ParentMark)
{
    Add({TPlacement{Node, Node->Parent(), Node->Index(), nullptr, true, ParentMark}});
}

void TLinkHistory::Removed(std::unique_ptr<TLinkTreeNode> Node, TLinkTreeNode *Parent, std::size_t Row)
{
    TLinkTreeNode *node = Node.get();
    Add({TPlacement{node, Parent, Row, std::move(Node), false, true}});
}

void TLinkHistory::Changing(TLinkTreeNode *Node, TNodeField Field)
{
    // Keystrokes into one field change one node again and again: its first value is all that is needed.
    TStep &step = Open();
    if (!step.Entries.empty())
    {
        const auto &last = step.Entries.back().Change;
        if (last.index() == KindOf(Field) && std::visit([&](const auto &E) { return NodeOf(E) == Node; }, last))
        {
            CloseImplicit();
            return;
        }
    }
    switch (Field)
    {
    case TNodeField::Caption:
        step.Entries.push_back({TCaption{Node, Node->Caption()}});
        break;
    case TNodeField::Record:
        step.Entries.push_back({TRecord{Node, Node->Record()}});
        break;
    case TNodeField::Images:
        step.Entries.push_back({TImages{Node, Node->ImageIndex(), Node->SelectedIndex()}});
        break;
    case TNodeField::HasChildren:
        step.Entries.push_back({TMark{Node, Node->HasChildren()}});
        break;
    }
    CloseImplicit();
}

void TLinkHistory::Reordering(TLinkTreeNode *Parent)
{
    Add({TOrder{Parent, FTree.ChildrenOf(Parent)}});
}

void TLinkHistory::RecordEdited(const TZQURLLinkPtr &Record, const TZQURLLink &Before)
{
    if (!Record)
        return;
    const TZQURLLink &now = *Record;
    if (now.URL == Before.URL && now.Title == Before.Title && now.Notes == Before.Notes && now.Kind == Before.Kind
        && now.FullPath == Before.FullPath)
        return;
    Add({TEdit{Record, std::make_unique<TZQURLLink>(Before)}});
}

void TLinkHistory::Reset()
{
    // The tree is renewed: no step can be taken back or made again.
    GiveUpSteps();
    FIndex = 0;
    FCleanIndex = SIZE_MAX;
    Changed();
}

// --- Taking back and making again --------------------------------------------------------------------------

bool TLinkHistory::CanUndo() const
{
    return FDepth == 0 && FIndex > 0;
}

bool TLinkHistory::CanRedo() const
{
    return FDepth == 0 && FIndex < FSteps.size();
}

std::string TLinkHistory::UndoCaption() const
{
    return CanUndo() ? FSteps[FIndex - 1]->Caption : std::string();
}

std::string TLinkHistory::RedoCaption() const
{
    return CanRedo() ? FSteps[FIndex]->Caption : std::string();
}

void TLinkHistory::Undo()
{
    if (!CanUndo())
        return;
    --FIndex;
    Apply(*FSteps[FIndex], true);
    Changed();
}

void TLinkHistory::Redo()
{
    if (!CanRedo())
        return;
    Apply(*FSteps[FIndex], false);
    ++FIndex;
    Changed();
}

void TLinkHistory::Apply(TStep &Step, bool Back)
{
    // What the step itself changes is no new change; the journal is back even when a change throws.
    struct TQuiet
    {
        TLinkTree &Tree;
        ILinkTreeJournal *Journal;

        ~TQuiet()
        {
            Tree.SetJournal(Journal);
        }
    };

    FTree.SetJournal(nullptr);
    TQuiet quiet{FTree, this};
    // Thousands of rows are cheaper for a view to take in as one reset than one by one. The batch ends before
    // the journal is back.
    std::optional<TTreeUpdate> batch;
    if (Step.Entries.size() > 1000)
        batch.emplace(FTree);
    auto one = [&](TEntry &Entry)
    {
        std::visit(
            [&](auto &E)
            {
                using T = std::decay_t<decltype(E)>;
                if constexpr (std::is_same_v<T, TPlacement>)
                {
                    // Taking back an addition, or making a removal again, takes the node out.
                    if (E.Added == Back)
                    {
                        E.Owned = FTree.Extract(E.Node);
                        if (E.Added && E.Parent && E.Parent->HasChildren() != E.ParentMark)
                            E.Parent->SetHasChildren(E.ParentMark);
                    }
                    else
                        FTree.Reinsert(E.Parent, E.Row, std::move(E.Owned));
                }
                else if constexpr (std::is_same_v<T, TCaption>)
                {
                    TCompactString now = E.Node->Caption();
                    E.Node->SetCaption(E.Value);
                    E.Value = std::move(now);
                }
                else if constexpr (std::is_same_v<T, TRecord>)
                {
                    TZQURLLinkPtr now = E.Node->Record();
                    E.Node->SetRecord(std::move(E.Value));
                    E.Value = std::move(now);
                }
                else if constexpr (std::is_same_v<T, TImages>)
                {
                    int image = E.Node->ImageIndex();
                    int selected = E.Node->SelectedIndex();
                    E.Node->SetImageIndex(E.Image);
                    E.Node->SetSelectedIndex(E.Selected);
                    E.Image = image;
                    E.Selected = selected;
                }
                else if constexpr (std::is_same_v<T, TMark>)
                {
                    bool now = E.Node->HasChildren();
                    E.Node->SetHasChildren(E.Value);
                    E.Value = now;
                }
                else if constexpr (std::is_same_v<T, TOrder>)
                {
                    std::vector<TLinkTreeNode *> now = FTree.ChildrenOf(E.Parent);
                    FTree.Reorder(E.Parent, E.Value);
                    E.Value = std::move(now);
                }
                else
                {
                    // In place, so that whoever holds the record sees the old fields again.
                    std::swap(*E.Record, *E.Value);
                }
            },
            Entry.Change);
    };
    if (Back)
    {
        for (std::size_t i = Step.Entries.size(); i-- > 0;)
            one(Step.Entries[i]);
    }
    else
    {
        for (auto &entry : Step.Entries)
            one(entry);
    }
}

// --- State -------------------------------------------------------------------------------------------------

void TLinkHistory::Clear()
{
    assert(FDepth == 0);
    FTree.SealFreshNodes();
    FSteps.clear();
    FIndex = 0;
    FCleanIndex = 0;
    Changed();
}

void TLinkHistory::SetClean()
{
    FCleanIndex = FIndex;
    Changed();
}

void TLinkHistory::Changed()
{
    if (OnChanged)
        OnChanged();
}

void EditRecords(TLinkHistory &History, TLinkTree &Tree, std::string Caption, const std::function<void()> &Edit)
{
    std::vector<std::pair<TZQURLLinkPtr, TZQURLLink>> before;
    std::unordered_set<const TZQURLLink *> seen;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            if (Node->Record() && seen.insert(Node->Record().get()).second)
                before.emplace_back(Node->Record(), *Node->Record());
        });
    History.BeginStep(std::move(Caption));
    auto record = [&]
    {
        for (const auto &[link, old] : before)
            History.RecordEdited(link, old);
        History.EndStep();
    };
    try
    {
        Edit();
    }
    catch (...)
    {
        record();
        throw;
    }
    record();
}
