// Duplicates are found in one walk with a hash map from the normalised address to its group.
#include "linktree/uLinkDuplicates.h"

#include <algorithm>
#include <cstdint>
#include <functional>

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

} // namespace

std::string NormalizeAddress(std::string_view Address)
{
    std::string out;
    NormalizeAddress(Address, out);
    return out;
}

void NormalizeAddress(std::string_view Address, std::string &Out)
{
    Address = TrimBlanks(Address);
    std::string &out = Out;
    out.clear();
    std::size_t rest = 0;
    std::size_t colon = 0;
    while (colon < Address.size() && IsSchemeChar(Address[colon], colon == 0))
        ++colon;
    if (colon > 0 && Address.substr(colon, 3) == "://")
    {
        for (std::size_t i = 0; i < colon; ++i)
            out.push_back(AsciiLower(Address[i]));
        out += "://";
        std::size_t start = colon + 3;
        std::size_t end = Address.find_first_of("/?#", start);
        if (end == std::string_view::npos)
            end = Address.size();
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
        out += user;
        for (char c : host)
            out.push_back(AsciiLower(c));
        if (!port.empty() && port != DefaultPort(std::string_view(out).substr(0, colon)))
        {
            out.push_back(':');
            out += port;
        }
        rest = end;
    }
    std::string_view tail = Address.substr(rest);
    std::size_t pathEnd = tail.find_first_of("?#");
    if (pathEnd == std::string_view::npos)
        pathEnd = tail.size();
    std::string_view path = tail.substr(0, pathEnd);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    out += path;
    out += tail.substr(pathEnd);
}

std::vector<std::vector<TLinkTreeNode *>> FindDuplicates(const TLinkTree &Tree)
{
    // Each address is normalised into one reused buffer and kept only as a hash; equal hashes are brought
    // together by sorting, and only links that share a hash are normalised again to be compared for real.
    struct TLink
    {
        std::uint64_t Hash;
        std::uint32_t Order; // in the tree
    };

    std::vector<TLinkTreeNode *> links;
    std::vector<TLink> hashes;
    links.reserve(Tree.Count());
    hashes.reserve(Tree.Count());
    std::string buffer;
    Tree.ForEach(
        [&](TLinkTreeNode *Node)
        {
            if (IsFolder(Node) || !Node->Record() || Node->Record()->URL.empty())
                return;
            NormalizeAddress(Node->Record()->URL, buffer);
            hashes.push_back({std::hash<std::string_view>()(buffer), static_cast<std::uint32_t>(links.size())});
            links.push_back(Node);
        });
    std::sort(hashes.begin(),
              hashes.end(),
              [](const TLink &A, const TLink &B) { return A.Hash != B.Hash ? A.Hash < B.Hash : A.Order < B.Order; });

    std::vector<std::vector<std::uint32_t>> groups;
    std::vector<std::pair<std::string, std::size_t>> run; // the addresses of one hash, each with its group
    for (std::size_t i = 0; i < hashes.size();)
    {
        std::size_t end = i + 1;
        while (end < hashes.size() && hashes[end].Hash == hashes[i].Hash)
            ++end;
        if (end - i > 1)
        {
            run.clear();
            for (std::size_t k = i; k < end; ++k)
            {
                std::uint32_t order = hashes[k].Order;
                std::string address = NormalizeAddress(links[order]->Record()->URL);
                auto same = std::find_if(run.begin(), run.end(), [&](const auto &R) { return R.first == address; });
                if (same == run.end())
                {
                    run.emplace_back(std::move(address), groups.size());
                    groups.push_back({order});
                }
                else
                    groups[same->second].push_back(order);
            }
        }
        i = end;
    }
    std::erase_if(groups, [](const auto &Group) { return Group.size() < 2; });
    std::sort(groups.begin(), groups.end(), [](const auto &A, const auto &B) { return A.front() < B.front(); });

    std::vector<std::vector<TLinkTreeNode *>> result;
    result.reserve(groups.size());
    for (const auto &group : groups)
    {
        std::vector<TLinkTreeNode *> &nodes = result.emplace_back();
        for (std::uint32_t order : group)
            nodes.push_back(links[order]);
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
