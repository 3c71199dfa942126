// Sorting works on folded captions made once per folder, so the comparisons themselves allocate nothing.
#include "linktree/uLinkSort.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "linktree/uLinkTree.h"
#include "linktree/uTextFold.h"

namespace
{
bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// Natural comparison of two texts that are folded already.
int CompareFolded(std::string_view A, std::string_view B)
{
    std::size_t i = 0, j = 0;
    while (i < A.size() && j < B.size())
    {
        if (IsDigit(A[i]) && IsDigit(B[j]))
        {
            // Leading zeros aside, the longer run is the larger number; runs of one length compare as text.
            while (i < A.size() && A[i] == '0')
                ++i;
            while (j < B.size() && B[j] == '0')
                ++j;
            std::size_t endA = i, endB = j;
            while (endA < A.size() && IsDigit(A[endA]))
                ++endA;
            while (endB < B.size() && IsDigit(B[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (int c = A.substr(i, endA - i).compare(B.substr(j, endB - j)); c != 0)
                return c < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        auto a = static_cast<unsigned char>(A[i]);
        auto b = static_cast<unsigned char>(B[j]);
        if (a != b)
            return a < b ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < A.size())
        return 1;
    return j < B.size() ? -1 : 0;
}
} // namespace

int NaturalCompare(std::string_view A, std::string_view B)
{
    return CompareFolded(FoldText(A), FoldText(B));
}

std::vector<std::size_t> NaturalOrder(const std::vector<std::string_view> &Captions)
{
    // The folded captions side by side in one buffer: the comparisons read it over and over.
    std::string folded;
    std::vector<std::size_t> starts;
    starts.reserve(Captions.size() + 1);
    for (std::string_view caption : Captions)
    {
        starts.push_back(folded.size());
        AppendFolded(caption, folded);
    }
    starts.push_back(folded.size());
    auto key = [&](std::size_t I)
    {
        return std::string_view(folded).substr(starts[I], starts[I + 1] - starts[I]);
    };
    std::vector<std::size_t> order(Captions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t X, std::size_t Y) { return CompareFolded(key(X), key(Y)) < 0; });
    return order;
}

std::size_t SortFolder(TLinkTree &Tree, TLinkTreeNode *Folder, bool Subfolders, const TCaptionOrder &Order)
{
    std::size_t changed = 0;
    std::vector<TLinkTreeNode *> pending{Folder};
    while (!pending.empty())
    {
        TLinkTreeNode *folder = pending.back();
        pending.pop_back();
        std::vector<TLinkTreeNode *> children = Tree.ChildrenOf(folder);
        std::vector<TLinkTreeNode *> sorted;
        sorted.reserve(children.size());
        for (bool folders : {true, false})
        {
            std::vector<TLinkTreeNode *> part;
            std::vector<std::string_view> captions;
            for (TLinkTreeNode *child : children)
            {
                if (IsFolder(child) == folders)
                {
                    part.push_back(child);
                    captions.push_back(child->Caption());
                }
            }
            for (std::size_t position : Order(captions))
                sorted.push_back(part[position]);
        }
        if (sorted != children)
        {
            Tree.Reorder(folder, sorted);
            ++changed;
        }
        if (Subfolders)
        {
            for (TLinkTreeNode *child : sorted)
            {
                if (IsFolder(child) && child->Count() > 0)
                    pending.push_back(child);
            }
        }
    }
    return changed;
}
