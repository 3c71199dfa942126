// Times taking back the deletion of 100,000 nodes from a tree of 1,000,000 against the deletion itself, and
// measures what 1,000 successive edits, taken back and made again, add to the heap.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>

#include "linktree/uLinkHistory.h"
#include "linktree/uLinkTree.h"

namespace
{
constexpr std::size_t TreeNodes = 1000000;
constexpr std::size_t LinksPerFolder = 99;

// A root with folders of 99 links each, every node with its own record.
void Build(TLinkTree &Tree)
{
    TLinkTreeNode *root = Tree.AddChild(nullptr, "Folder Tree", std::make_shared<TZQURLLink>());
    root->SetImages(true);
    std::size_t made = 1;
    while (made < TreeNodes)
    {
        TLinkTreeNode *folder = Tree.AddChild(root, "Folder " + std::to_string(made), std::make_shared<TZQURLLink>());
        folder->SetImages(true);
        ++made;
        for (std::size_t i = 0; i < LinksPerFolder && made < TreeNodes; ++i, ++made)
        {
            auto record = std::make_shared<TZQURLLink>();
            record->URL = "http://example.org/" + std::to_string(made);
            record->Title = "Link " + std::to_string(made);
            Tree.AddChild(folder, record->Title, record)->SetImages(false);
        }
    }
}

double Millis(const std::function<void()> &Work)
{
    auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::size_t HeapBytes()
{
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A cheap fingerprint of the whole tree: shape, captions and the record objects.
std::size_t Fingerprint(const TLinkTree &Tree)
{
    std::size_t hash = 0;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            hash = hash * 1000003u ^ std::hash<std::string_view>()(Node->Caption())
                   ^ reinterpret_cast<std::uintptr_t>(Node->Record().get()) ^ static_cast<std::size_t>(Node->Level());
            if (Node->Record())
                hash ^= std::hash<std::string_view>()(Node->Record()->Notes);
        });
    return hash;
}

const char *Verdict(bool Met)
{
    return Met ? "met" : "MISSED";
}

// The selection: every whole folder (100 nodes each) when Folders, else every tenth link.
std::vector<TLinkTreeNode *> Selection(TLinkTree &Tree, bool Folders)
{
    std::vector<TLinkTreeNode *> nodes;
    TLinkTreeNode *root = Tree.Root();
    std::size_t count = 0;
    for (std::size_t f = 0; f < root->Count() && count < 100000; ++f)
    {
        TLinkTreeNode *folder = root->Item(f);
        if (Folders)
        {
            if (f % 10 == 0)
            {
                nodes.push_back(folder);
                count += 1 + folder->Count();
            }
            continue;
        }
        for (std::size_t i = 0; i < folder->Count() && count < 100000; i += 10, ++count)
            nodes.push_back(folder->Item(i));
    }
    return nodes;
}

void DeleteAndUndo(bool Folders)
{
    TLinkTree tree;
    Build(tree);
    double plain = 0;
    {
        std::vector<TLinkTreeNode *> nodes = Selection(tree, Folders);
        plain = Millis([&] { tree.DeleteNodes(nodes); });
    }
    tree.Clear();
    Build(tree);
    auto history = std::make_unique<TLinkHistory>(tree);
    std::vector<TLinkTreeNode *> nodes = Selection(tree, Folders);
    std::size_t before = Fingerprint(tree);
    std::size_t size = tree.Count();
    double remove = Millis(
        [&]
        {
            history->BeginStep("Delete");
            tree.DeleteNodes(nodes);
            history->EndStep();
        });
    std::size_t removed = size - tree.Count();
    double undo = Millis([&] { history->Undo(); });
    bool same = Fingerprint(tree) == before && tree.Count() == size;
    double redo = Millis([&] { history->Redo(); });
    std::printf("delete %zu nodes (%s) of %zu: without history %.1f ms, with history %.1f ms; undo %.1f ms "
                "(%.2fx the delete, goal 2x: %s), redo %.1f ms, tree restored: %s\n",
                removed,
                Folders ? "1,000 whole folders" : "every tenth link",
                size,
                plain,
                remove,
                undo,
                undo / remove,
                Verdict(undo <= 2 * remove && same),
                redo,
                same ? "yes" : "NO");
    history.reset();
}

void ThousandEdits()
{
    TLinkTree tree;
    Build(tree);
    std::size_t treeHeap = HeapBytes();
    auto history = std::make_unique<TLinkHistory>(tree);
    std::size_t before = Fingerprint(tree);
    std::size_t changed = 0; // the bytes the edits themselves brought in: new captions, notes, nodes, records
    TLinkTreeNode *root = tree.Root();
    for (std::size_t i = 0; i < 1000; ++i)
    {
        TLinkTreeNode *folder = root->Item((i * 37) % root->Count());
        TLinkTreeNode *link = folder->Item(i % folder->Count());
        switch (i % 4)
        {
        case 0: // rename
        {
            history->BeginStep("Rename");
            std::string caption = "Renamed " + std::to_string(i);
            changed += caption.size();
            TZQURLLink old = *link->Record();
            link->Record()->Title = caption;
            link->SetCaption(caption);
            history->RecordEdited(link->Record(), old);
            history->EndStep();
            break;
        }
        case 1: // notes
        {
            history->BeginStep("Edit Notes");
            TZQURLLink old = *link->Record();
            link->Record()->Notes = "A note on the link, long enough to be on the heap " + std::to_string(i);
            changed += link->Record()->Notes.size();
            history->RecordEdited(link->Record(), old);
            history->EndStep();
            break;
        }
        case 2: // new link
        {
            history->BeginStep("New Link");
            auto record = std::make_shared<TZQURLLink>();
            record->Title = "New link " + std::to_string(i);
            record->URL = "http://new.example/" + std::to_string(i);
            changed += sizeof(TZQURLLink) + sizeof(TLinkTreeNode) + record->Title.size() * 2 + record->URL.size();
            tree.AddChild(folder, record->Title, record)->SetImages(false);
            history->EndStep();
            break;
        }
        default: // delete: the link and its record stay alive for the undo
            changed += sizeof(TLinkTreeNode) + sizeof(TZQURLLink) + link->Caption().size() * 2
                       + link->Record()->URL.size() + link->Record()->Notes.size();
            history->BeginStep("Delete");
            tree.DeleteNode(link);
            history->EndStep();
            break;
        }
    }
    std::size_t edited = HeapBytes();
    std::size_t after = Fingerprint(tree);
    double undo = Millis(
        [&]
        {
            while (history->CanUndo())
                history->Undo();
        });
    bool restored = Fingerprint(tree) == before;
    double redo = Millis(
        [&]
        {
            while (history->CanRedo())
                history->Redo();
        });
    bool again = Fingerprint(tree) == after;
    std::size_t end = HeapBytes();
    // What the history holds is what forgetting it gives back (the whole heap's growth over the edits also
    // moves with the allocator's own bookkeeping).
    history->Clear();
    long long growth = static_cast<long long>(end) - static_cast<long long>(HeapBytes());
    // Goal: the history of 1,000 edits costs what they changed plus a small fixed amount per step, nowhere
    // near a copy of the tree; 512 bytes a step leaves room for the step and its entries.
    std::size_t allowance = changed + 1000 * 512;
    std::printf("1,000 edits of a %zu-node tree (%.1f MB): the history holds %.1f KB (the edits brought in or let go "
                "of %.1f KB; "
                "one copy of the tree would be %.1f MB; goal %.1f KB: %s); undone in %.1f ms (restored: %s), redone "
                "in %.1f ms (same again: %s), heap after undo and redo %+.1f KB\n",
                tree.Count(),
                treeHeap / 1048576.0,
                growth / 1024.0,
                changed / 1024.0,
                treeHeap / 1048576.0,
                allowance / 1024.0,
                Verdict(growth <= static_cast<long long>(allowance) && restored && again),
                undo,
                restored ? "yes" : "NO",
                redo,
                again ? "yes" : "NO",
                (static_cast<double>(end) - static_cast<double>(edited)) / 1024.0);
    history.reset();
}
} // namespace

int main()
{
    // Every block from the arena, none mapped apart, so that the heap's figure counts all that is in use the
    // same way from one run to the next.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    DeleteAndUndo(true);
    DeleteAndUndo(false);
    ThousandEdits();
    return 0;
}
