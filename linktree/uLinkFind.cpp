// The finder keeps one folded text of the whole tree, so that a search is a scan of one buffer.
#include "linktree/uLinkFind.h"

#include <algorithm>
#include <functional>
#include <thread>

#include <string.h>

#include "linktree/uLinkTree.h"
#include "linktree/uTextFold.h"

namespace
{
// Blanks part words; the finder's own field marks can never be part of one.
bool IsBlank(char C)
{
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\f' || C == '\v' || C == '\0' || C == '\1';
}

// Runs Work over [0, Count) in a few parts at once, one thread each, and joins their hits in order: a search
// of a large tree is bound by memory, and several cores read it faster than one.
std::vector<std::uint32_t>
InParts(std::size_t Count,
        const std::function<void(std::size_t First, std::size_t Last, std::vector<std::uint32_t> &Hits)> &Work)
{
    constexpr std::size_t SmallWork = 50000;
    std::size_t parts = std::min<std::size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
    if (Count < SmallWork || parts < 2)
    {
        std::vector<std::uint32_t> hits;
        Work(0, Count, hits);
        return hits;
    }
    std::vector<std::vector<std::uint32_t>> found(parts);
    {
        std::vector<std::jthread> threads;
        for (std::size_t p = 1; p < parts; ++p)
            threads.emplace_back([&, p] { Work(Count * p / parts, Count * (p + 1) / parts, found[p]); });
        Work(0, Count / parts, found[0]);
    }
    std::vector<std::uint32_t> hits = std::move(found[0]);
    for (std::size_t p = 1; p < parts; ++p)
        hits.insert(hits.end(), found[p].begin(), found[p].end());
    return hits;
}
} // namespace

std::vector<std::string> FindWords(std::string_view Query)
{
    std::string folded = FoldText(Query);
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < folded.size())
    {
        while (i < folded.size() && IsBlank(folded[i]))
            ++i;
        std::size_t start = i;
        while (i < folded.size() && !IsBlank(folded[i]))
            ++i;
        if (i > start)
            words.push_back(folded.substr(start, i - start));
    }
    return words;
}

TLinkFinder::TLinkFinder(TLinkTree &Tree)
    : FTree(Tree)
{
}

void TLinkFinder::Invalidate()
{
    FBuilt = false;
    FCache.clear();
}

void TLinkFinder::Prepare()
{
    if (!FBuilt)
        Build();
}

void TLinkFinder::Build()
{
    FText.clear();
    FStart.clear();
    FNodes.clear();
    FNodes.reserve(FTree.Count());
    FStart.reserve(FTree.Count() + 1);
    std::size_t size = 0;
    FTree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            size += Node->Caption().size() + 3;
            if (const TZQURLLinkPtr &record = Node->Record())
                size += record->URL.size() + record->Notes.size();
        });
    FText.reserve(size + size / 8);
    FTree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            FNodes.push_back(Node);
            FStart.push_back(FText.size());
            AppendFolded(Node->Caption(), FText);
            FText.push_back('\1');
            if (const TZQURLLinkPtr &record = Node->Record())
            {
                AppendFolded(record->URL, FText);
                FText.push_back('\1');
                AppendFolded(record->Notes, FText);
            }
            FText.push_back('\0');
        });
    FStart.push_back(FText.size());
    FBuilt = true;
}

bool TLinkFinder::Holds(std::size_t Node, const std::string &Word) const
{
    // A node's text is short: a plain search beats memmem's setup there.
    std::string_view text(FText.data() + FStart[Node], FStart[Node + 1] - FStart[Node]);
    return text.find(Word) != std::string_view::npos;
}

std::vector<std::uint32_t> TLinkFinder::Scan(const std::vector<std::string> &Words) const
{
    // The longest word is likely the rarest: a scan of the text finds it, the others are checked on its hits.
    std::size_t lead = 0;
    for (std::size_t w = 1; w < Words.size(); ++w)
    {
        if (Words[w].size() > Words[lead].size())
            lead = w;
    }
    const std::string &word = Words[lead];
    return InParts(FNodes.size(),
                   [&](std::size_t First, std::size_t Last, std::vector<std::uint32_t> &Hits)
                   {
                       const char *text = FText.data();
                       std::size_t end = FStart[Last];
                       std::size_t node = First;
                       std::size_t at = FStart[First];
                       while (at < end)
                       {
                           const void *found = ::memmem(text + at, end - at, word.data(), word.size());
                           if (found == nullptr)
                               break;
                           auto position = static_cast<std::size_t>(static_cast<const char *>(found) - text);
                           while (FStart[node + 1] <= position)
                               ++node;
                           bool all = true;
                           for (std::size_t w = 0; w < Words.size() && all; ++w)
                               all = w == lead || Holds(node, Words[w]);
                           if (all)
                               Hits.push_back(static_cast<std::uint32_t>(node));
                           at = FStart[node + 1];
                       }
                   });
}

const std::vector<TLinkTreeNode *> &TLinkFinder::Find(std::string_view Query)
{
    if (!FBuilt)
        Build();
    FResult.clear();
    std::vector<std::string> words = FindWords(Query);
    if (words.empty())
        return FResult;
    std::string folded;
    for (const std::string &word : words)
        folded += (folded.empty() ? "" : " ") + word;

    // The longest recent query that this one extends (or repeats): every hit now was a hit then.
    const TCached *base = nullptr;
    for (const TCached &cached : FCache)
    {
        if (folded.starts_with(cached.Query) && (base == nullptr || cached.Query.size() > base->Query.size()))
            base = &cached;
    }
    std::vector<std::uint32_t> hits;
    if (base && base->Query == folded)
        hits = base->Hits;
    else if (base)
    {
        // Only the words that the earlier query did not hold whole need looking for.
        std::vector<std::string> known = FindWords(base->Query);
        std::vector<const std::string *> fresh;
        for (const std::string &word : words)
        {
            if (std::find(known.begin(), known.end(), word) == known.end())
                fresh.push_back(&word);
        }
        const std::vector<std::uint32_t> &before = base->Hits;
        hits = InParts(before.size(),
                       [&](std::size_t First, std::size_t Last, std::vector<std::uint32_t> &Hits)
                       {
                           for (std::size_t i = First; i < Last; ++i)
                           {
                               bool all = true;
                               for (std::size_t w = 0; w < fresh.size() && all; ++w)
                                   all = Holds(before[i], *fresh[w]);
                               if (all)
                                   Hits.push_back(before[i]);
                           }
                       });
    }
    else
        hits = Scan(words);

    FResult.reserve(hits.size());
    for (std::uint32_t node : hits)
        FResult.push_back(FNodes[node]);
    std::erase_if(FCache, [&](const TCached &C) { return C.Query == folded; });
    if (FCache.size() >= 32)
        FCache.erase(FCache.begin());
    FCache.push_back({std::move(folded), std::move(hits)});
    return FResult;
}
