// Duplicates are found in one walk that hashes every normalised address; only links that share a hash are
// compared for real.
#include "linktree/uLinkDuplicates.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <numeric>

#include "common/StringFns.h"
#include "linktree/uLinkTree.h"

namespace
{
bool IsSchemeChar(char C, bool First)
{
    bool letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    return letter || (!First && ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.'));
}

std::string_view DefaultPort(std::string_view Scheme)
{
    if (Scheme == "http" || Scheme == "ws")
        return "80";
    if (Scheme == "https" || Scheme == "wss")
        return "443";
    if (Scheme == "ftp")
        return "21";
    return {};
}

// Where the first of Chars lies in Text from From on, or the end of Text: a plain loop, as the library's
// find_first_of looks each character up in Chars with a call of its own.
template <std::size_t N>
std::size_t FindFirstOf(std::string_view Text, std::size_t From, const char (&Chars)[N])
{
    for (; From < Text.size(); ++From)
    {
        for (std::size_t k = 0; k + 1 < N; ++k)
            if (Text[From] == Chars[k])
                return From;
    }
    return Text.size();
}

struct TLinkHash
{
    std::uint64_t Hash;  // of the normalised address
    std::uint32_t Order; // in the tree
    std::uint32_t Key;   // where the normalised address lies, for a link that shares its hash
};

// Sorts by hash, the links of one hash in tree order. The links are spread over buckets by their hash's top
// bits first, a handful in each, which is several times faster than one sort of the whole.
void SortByHash(std::vector<TLinkHash> &Links)
{
    if (Links.size() < 2)
        return;
    const std::size_t bits = std::min<std::size_t>(16, std::bit_width(Links.size()));
    const std::size_t shift = 64 - bits;
    std::vector<std::uint32_t> starts((std::size_t{1} << bits) + 1);
    for (const TLinkHash &link : Links)
        ++starts[(link.Hash >> shift) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<TLinkHash> spread(Links.size());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (const TLinkHash &link : Links)
        spread[next[link.Hash >> shift]++] = link;
    for (std::size_t bucket = 0; bucket + 1 < starts.size(); ++bucket)
    {
        std::sort(spread.begin() + starts[bucket],
                  spread.begin() + starts[bucket + 1],
                  [](const TLinkHash &A, const TLinkHash &B)
                  { return A.Hash != B.Hash ? A.Hash < B.Hash : A.Order < B.Order; });
    }
    Links.swap(spread);
}

// Where the run of links with the hash of Links[Start] ends.
std::size_t RunEnd(const std::vector<TLinkHash> &Links, std::size_t Start)
{
    std::size_t end = Start + 1;
    while (end < Links.size() && Links[end].Hash == Links[Start].Hash)
        ++end;
    return end;
}
} // namespace

std::string NormalizeAddress(std::string_view Address)
{
    std::string out;
    NormalizeAddress(Address, out);
    return out;
}

void NormalizeAddress(std::string_view Address, std::string &Out)
{
    // Nothing here lengthens the address, so it is written straight into room of its size: this runs once for
    // every link of a tree.
    Address = TrimBlanks(Address);
    Out.resize(Address.size());
    char *const out = Out.data();
    std::size_t n = 0;
    auto copy = [&](std::string_view Part)
    {
        Part.copy(out + n, Part.size());
        n += Part.size();
    };
    auto copyLower = [&](std::string_view Part)
    {
        for (char c : Part)
            out[n++] = AsciiLower(c);
    };
    std::size_t rest = 0;
    std::size_t colon = 0;
    while (colon < Address.size() && IsSchemeChar(Address[colon], colon == 0))
        ++colon;
    if (colon > 0 && Address.substr(colon, 3) == "://")
    {
        copyLower(Address.substr(0, colon));
        copy("://");
        const std::size_t start = colon + 3;
        const std::size_t end = FindFirstOf(Address, start, "/?#");
        std::string_view authority = Address.substr(start, end - start);
        std::size_t at = authority.rfind('@');
        std::string_view user = at == std::string_view::npos ? std::string_view() : authority.substr(0, at + 1);
        std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
        std::string_view port;
        // The port follows the last colon, unless that colon is inside a bracketed IPv6 address.
        if (std::size_t portColon = host.rfind(':');
            portColon != std::string_view::npos && host.find(']', portColon) == std::string_view::npos)
        {
            port = host.substr(portColon + 1);
            host = host.substr(0, portColon);
        }
        copy(user);
        copyLower(host);
        if (!port.empty() && port != DefaultPort(std::string_view(out, colon)))
        {
            copy(":");
            copy(port);
        }
        rest = end;
    }
    std::string_view tail = Address.substr(rest);
    const std::size_t pathEnd = FindFirstOf(tail, 0, "?#");
    std::string_view path = tail.substr(0, pathEnd);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    copy(path);
    copy(tail.substr(pathEnd));
    Out.resize(n);
}

std::vector<std::vector<TLinkTreeNode *>> FindDuplicates(const TLinkTree &Tree)
{
    // Each address is normalised into one reused buffer and kept only as a hash; equal hashes are brought
    // together by sorting, and only links that share a hash are normalised again to be compared for real.
    std::vector<TLinkTreeNode *> links;
    std::vector<TLinkHash> hashes;
    links.reserve(Tree.Count());
    hashes.reserve(Tree.Count());
    std::string buffer;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            if (IsFolder(Node) || !Node->Record() || Node->Record()->URL.empty())
                return;
            NormalizeAddress(Node->Record()->URL, buffer);
            hashes.push_back({std::hash<std::string_view>()(buffer), static_cast<std::uint32_t>(links.size()), 0});
            links.push_back(Node);
        });
    SortByHash(hashes);

    // The links that share a hash are normalised again in tree order, so that their nodes and records are met
    // much as they lie in memory; their addresses lie side by side in one buffer.
    std::vector<std::uint32_t> shared; // positions in hashes
    for (std::size_t i = 0, end = 0; i < hashes.size(); i = end)
    {
        end = RunEnd(hashes, i);
        for (std::size_t k = i; end - i > 1 && k < end; ++k)
            shared.push_back(static_cast<std::uint32_t>(k));
    }
    std::sort(shared.begin(), shared.end(), [&](auto A, auto B) { return hashes[A].Order < hashes[B].Order; });
    std::string keys;
    std::vector<std::size_t> keyStarts;
    keyStarts.reserve(shared.size() + 1);
    for (std::uint32_t k : shared)
    {
        hashes[k].Key = static_cast<std::uint32_t>(keyStarts.size());
        keyStarts.push_back(keys.size());
        NormalizeAddress(links[hashes[k].Order]->Record()->URL, buffer);
        keys += buffer;
    }
    keyStarts.push_back(keys.size());
    auto key = [&](const TLinkHash &Link)
    {
        return std::string_view(keys).substr(keyStarts[Link.Key], keyStarts[Link.Key + 1] - keyStarts[Link.Key]);
    };

    // Every link of a group beside its group's first link; sorted, they give the groups in tree order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> members;
    std::vector<std::size_t> first; // for each link of a hash, where its group's first link lies in the hash
    std::vector<std::size_t> count; // for the first link of each group of the hash, how many the group holds
    for (std::size_t i = 0, end = 0; i < hashes.size(); i = end)
    {
        end = RunEnd(hashes, i);
        if (end - i < 2)
            continue;
        first.assign(end - i, 0);
        count.assign(end - i, 0);
        for (std::size_t j = 0; j < end - i; ++j)
        {
            while (key(hashes[i + first[j]]) != key(hashes[i + j]))
                ++first[j];
            ++count[first[j]];
        }
        for (std::size_t j = 0; j < end - i; ++j)
        {
            if (count[first[j]] > 1)
                members.emplace_back(hashes[i + first[j]].Order, hashes[i + j].Order);
        }
    }
    std::sort(members.begin(), members.end());

    std::vector<std::vector<TLinkTreeNode *>> result;
    for (std::size_t m = 0; m < members.size(); ++m)
    {
        if (m == 0 || members[m].first != members[m - 1].first)
            result.emplace_back();
        result.back().push_back(links[members[m].second]);
    }
    return result;
}

std::size_t DeleteLaterCopies(TLinkTree &Tree, const std::vector<std::vector<TLinkTreeNode *>> &Groups)
{
    std::vector<TLinkTreeNode *> later;
    for (const auto &group : Groups)
        later.insert(later.end(), group.begin() + (group.empty() ? 0 : 1), group.end());
    std::size_t before = Tree.Count();
    Tree.DeleteNodes(later);
    return before - Tree.Count();
}
