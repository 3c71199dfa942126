// Times the link tree's whole-tree operations on trees of 100,000 and 1,000,000 nodes and prints how each
// grows from the one to the other (linear growth gives about 10).
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "linktree/uLinkTree.h"

namespace
{
// With its folder each group makes 100 nodes. For 100,000 nodes that gives the root, 999 full
// folders and a last one with 98 links.
constexpr std::size_t LinksPerFolder = 99;
volatile std::size_t Sink; // keeps the visit from being optimised away

// A root with folders of 99 links each, every node with its own record: the shape of a large bookmark file.
void Build(TLinkTree &Tree, std::size_t Nodes)
{
    TLinkTreeNode *root = Tree.AddChild(nullptr, "Folder Tree", std::make_shared<TZQURLLink>());
    // Counts the root too. Both loops test it, so the tree ends with exactly Nodes nodes, even
    // partway through a folder.
    std::size_t made = 1;
    while (made < Nodes)
    {
        TLinkTreeNode *folder = Tree.AddChild(root, "Folder", std::make_shared<TZQURLLink>());
        folder->SetImages(true);
        ++made;
        for (std::size_t i = 0; i < LinksPerFolder && made < Nodes; ++i, ++made)
        {
            auto record = std::make_shared<TZQURLLink>();
            record->URL = "http://example.org/" + std::to_string(made);
            Tree.AddChild(folder, "Link", record)->SetImages(false);
        }
    }
}

// Every k-th link of the tree, 10,000 in all.
std::vector<TLinkTreeNode *> SpreadLinks(TLinkTree &Tree)
{
    std::vector<TLinkTreeNode *> links;
    // 10 for the small tree, 100 for the large one. The tree needs at least 10,000 nodes, since a
    // smaller one gives a step of 0 and the index would stand still.
    std::size_t step = Tree.Count() / 10000;
    // Starts at 1 to pass over the root, which has index 0.
    for (std::size_t i = 1; i < Tree.Count() && links.size() < 10000; i += step)
    {
        TLinkTreeNode *node = Tree.NodeAt(i);
        // A folder is replaced by its first link, so that a pick never brings 99 further nodes
        // into the work being timed. This relies on every folder having a link, as Build gives
        // them at these sizes.
        if (!IsFolder(node))
            links.push_back(node);
        else
            links.push_back(node->Item(0));
    }
    return links;
}

double Millis(const std::function<void()> &Work)
{
    auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct TFigures
{
    double Visit, Clear, Delete, CutPaste;
};

TFigures Measure(std::size_t Nodes)
{
    // Each block builds its own tree, because the operations change it. Building and destroying
    // the trees stay outside the timed calls.
    TFigures figures{};
    {
        TLinkTree tree;
        Build(tree, Nodes);
        std::size_t sum = 0;
        figures.Visit = Millis(
            [&]
            {
                for (std::size_t i = 0; i < tree.Count(); ++i)
                    sum += tree.NodeAt(i)->Caption().size();
            });
        Sink = sum;

        // One observer that hears of every deletion, as a view does.
        struct TCounter : ILinkTreeObserver
        {
            std::size_t Events = 0;

            void NodeDeleting(TLinkTreeNode *) override
            {
                ++Events;
            }
        } counter;

        tree.AddObserver(&counter);
        figures.Clear = Millis([&] { tree.ClearNodes(); });
        // The counter is declared after the tree and so is destroyed first. It has to be detached
        // here, or the tree would outlive an observer it still points to.
        tree.RemoveObserver(&counter);
        Sink = counter.Events;
    }
    {
        TLinkTree tree;
        Build(tree, Nodes);
        for (TLinkTreeNode *node : SpreadLinks(tree))
            tree.SetNodeSelected(node, true);
        figures.Delete = Millis([&] { tree.DeleteNodes(tree.MultiSelection()); });
    }
    {
        TLinkTree tree;
        Build(tree, Nodes);
        std::vector<TLinkTreeNode *> links = SpreadLinks(tree);
        TLinkTreeNode *destination = tree.Root()->Item(tree.Root()->Count() - 1);
        // Links already in the destination are left out, so that every paste moves a node to
        // another folder.
        std::erase_if(links, [&](TLinkTreeNode *Node) { return Node->Parent() == destination; });
        figures.CutPaste = Millis(
            [&]
            {
                tree.CutNodes(links);
                tree.PasteTo(destination);
            });
    }
    return figures;
}
} // namespace

int main()
{
    TFigures small = Measure(100000);
    TFigures large = Measure(1000000);
    std::printf("%-44s %12s %12s %8s\n", "operation", "100k (ms)", "1M (ms)", "ratio");
    // The ratio is large over small: 12 ms growing to 120 ms prints 10.0.
    auto row = [](const char *Name, double Small, double Large)
    {
        std::printf("%-44s %12.2f %12.2f %8.1f\n", Name, Small, Large, Large / Small);
    };
    row("visit every node by absolute index", small.Visit, large.Visit);
    row("ClearNodes (with deletion events)", small.Clear, large.Clear);
    row("delete a 10,000-node multi-selection", small.Delete, large.Delete);
    row("cut and paste 10,000 nodes", small.CutPaste, large.CutPaste);
    std::printf("Linear growth gives a ratio near 10 for whole-tree work and near 1 for the 10,000-node work.\n");
    return 0;
}
