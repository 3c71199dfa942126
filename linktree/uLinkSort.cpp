// Sorting works on keys made once per folder from the folded captions, so the comparisons allocate nothing.
#include "linktree/uLinkSort.h"

#include <algorithm>
#include <cstdint>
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

// A folded text rewritten so that plain byte order is the natural order of CompareFolded: each run of digits
// becomes a "0", which stands against any other character as any digit does, then the run's length without
// its leading zeros in four bytes, the highest first, then those digits. Of two runs the longer is so the
// larger number, and runs of one length compare by their digits.
void AppendSortKey(std::string_view Folded, std::string &Out)
{
    for (std::size_t i = 0; i < Folded.size();)
    {
        if (!IsDigit(Folded[i]))
        {
            Out.push_back(Folded[i++]);
            continue;
        }
        while (i < Folded.size() && Folded[i] == '0')
            ++i;
        std::size_t end = i;
        while (end < Folded.size() && IsDigit(Folded[end]))
            ++end;
        const auto length = static_cast<std::uint32_t>(end - i);
        Out.push_back('0');
        for (int shift = 24; shift >= 0; shift -= 8)
            Out.push_back(static_cast<char>(length >> shift));
        Out.append(Folded.substr(i, end - i));
        i = end;
    }
}
} // namespace

int NaturalCompare(std::string_view A, std::string_view B)
{
    return CompareFolded(FoldText(A), FoldText(B));
}

std::vector<std::size_t> NaturalOrder(const std::vector<std::string_view> &Captions)
{
    // The captions' sort keys side by side in one buffer; each caption's entry holds where its key lies and
    // the key's first eight bytes, which settle most comparisons without reaching into the buffer.
    struct TEntry
    {
        std::uint64_t Prefix; // the key's first eight bytes, the first highest, zeros past its end
        std::uint32_t Start;
        std::uint32_t Length;
        std::size_t Position;
    };

    std::vector<TEntry> entries;
    entries.reserve(Captions.size());
    std::string folded;
    std::string keys;
    for (std::string_view caption : Captions)
    {
        folded.clear();
        AppendFolded(caption, folded);
        const std::size_t start = keys.size();
        AppendSortKey(folded, keys);
        std::uint64_t prefix = 0;
        for (std::size_t b = start; b < start + 8; ++b)
            prefix = prefix << 8 | (b < keys.size() ? static_cast<unsigned char>(keys[b]) : 0u);
        entries.push_back({prefix,
                           static_cast<std::uint32_t>(start),
                           static_cast<std::uint32_t>(keys.size() - start),
                           entries.size()});
    }
    // Equal captions keep their order: the position settles what the keys leave equal.
    std::sort(entries.begin(),
              entries.end(),
              [&keys](const TEntry &A, const TEntry &B)
              {
                  if (A.Prefix != B.Prefix)
                      return A.Prefix < B.Prefix;
                  const int c = std::string_view(keys.data() + A.Start, A.Length)
                                    .compare(std::string_view(keys.data() + B.Start, B.Length));
                  return c != 0 ? c < 0 : A.Position < B.Position;
              });
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const TEntry &entry : entries)
        order.push_back(entry.Position);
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
