// Finding nodes by words: every word of a query in the node's caption, address or notes, without regard to
// case or accents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TLinkTree;
class TLinkTreeNode;

// The query's words, folded (uTextFold.h), split at blanks.
std::vector<std::string> FindWords(std::string_view Query);

class TLinkFinder
{
public:
    explicit TLinkFinder(TLinkTree &Tree);

    // The nodes, in tree order, whose caption, address or notes hold every word of Query; none for a query
    // without words. The folded text of the whole tree is made at the first search after a change. The hits
    // of recent queries are kept: a query that extends one of them searches only among its hits, and a query
    // typed back to one of them costs nothing.
    const std::vector<TLinkTreeNode *> &Find(std::string_view Query);

    // Makes the folded text now, if a change made it stale, so that the first search need not.
    void Prepare();

    // The tree or one of its records changed: the next search reads them again.
    void Invalidate();

private:
    void Build();
    bool Holds(std::size_t Node, const std::string &Word) const;
    std::vector<std::uint32_t> Scan(const std::vector<std::string> &Words) const;

    struct TCached
    {
        std::string Query; // folded, words apart by one blank
        std::vector<std::uint32_t> Hits;
    };

    TLinkTree &FTree;
    bool FBuilt = false;
    std::string FText;               // per node: caption, address and notes folded, apart by '\1', ended by '\0'
    std::vector<std::size_t> FStart; // where each node's text begins, and the end of the last one
    std::vector<TLinkTreeNode *> FNodes;
    std::vector<TCached> FCache; // the most recent last
    std::vector<TLinkTreeNode *> FResult;
};
