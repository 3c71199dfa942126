// The link check's targets, gathered with one walk per root.
#include "bookmarks/uLinkCheckTargets.h"

#include <cctype>
#include <unordered_set>

#include "bookmarks/uBookmarkExport.h"
#include "common/StringFns.h"
#include "linktree/uLinkTree.h"

namespace
{
// Turns link records into things that can be checked, each a web address or a local path, and
// finds the node of a record again. CollectCheckTargets walks the chosen subtrees with a stack of
// its own and hands each childless link to CheckTargetOf, which sorts by the address's prefix and
// drops what it cannot check. Both walks push siblings in reverse, so the first one is popped
// first.
std::string PercentDecoded(const std::string &Text)
{
    std::string out;
    out.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i)
    {
        int high = 0, low = 0;
        if (Text[i] == '%' && i + 2 < Text.size() && (high = HexDigitValue(Text[i + 1])) >= 0
            && (low = HexDigitValue(Text[i + 2])) >= 0)
        {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        }
        else
            out += Text[i];
    }
    return out;
}

} // namespace

std::optional<TCheckTarget> CheckTargetOf(const TZQURLLinkPtr &Record, const std::string &DeployDir)
{
    if (!Record)
        return std::nullopt;
    // The choice falls before trimming: a URL made only of blanks counts as given, and ends as no
    // target instead of falling back to FullPath.
    std::string url(TrimBlanks(Record->URL.empty() ? std::string_view(Record->FullPath.str()) : Record->URL.view()));
    if (url.empty())
        return std::nullopt;
    std::string address = BookmarkAddress(url, DeployDir);
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
        return TCheckTarget{Record, address, false};
    if (StartsWithNoCase(address, "file://"))
    {
        // The path of a file URL; a host part other than none or "localhost" names no file of this machine.
        std::string rest = address.substr(7);
        if (StartsWithNoCase(rest, "localhost/"))
            rest = rest.substr(9);
        if (rest.empty() || rest.front() != '/')
            return std::nullopt;
        // The query and fragment are cut off before decoding, so an encoded %23 stays in the name
        // as '#': /a%23b.txt?x gives /a#b.txt.
        std::size_t end = rest.find_first_of("?#");
        return TCheckTarget{Record, PercentDecoded(rest.substr(0, end)), true};
    }
    if (StartsWithNoCase(address, "www."))
        return TCheckTarget{Record, "http://" + address, false};
    return std::nullopt;
}

std::vector<TCheckTarget>
CollectCheckTargets(const TLinkTree &Tree, const std::vector<TLinkTreeNode *> &Roots, const std::string &DeployDir)
{
    std::vector<TLinkTreeNode *> stack;
    if (Roots.empty())
        for (std::size_t i = Tree.TopCount(); i-- > 0;)
            stack.push_back(Tree.Top(i));
    else
        stack.assign(Roots.rbegin(), Roots.rend());
    std::unordered_set<const TLinkTreeNode *> seen;
    const bool overlapPossible = Roots.size() > 1;
    std::vector<TCheckTarget> targets;
    while (!stack.empty())
    {
        TLinkTreeNode *node = stack.back();
        stack.pop_back();
        // Skipping a node skips its subtree too, whose nodes the first visit already put on the
        // stack.
        if (overlapPossible && !seen.insert(node).second)
            continue;
        // A link with children is no target itself, but its children are still walked.
        if (node->Count() == 0 && !IsFolder(node))
        {
            if (auto target = CheckTargetOf(node->Record(), DeployDir))
                targets.push_back(std::move(*target));
        }
        for (std::size_t i = node->Count(); i-- > 0;)
            stack.push_back(node->Item(i));
    }
    return targets;
}

TLinkTreeNode *FindNodeOfRecord(const TLinkTree &Tree, const TZQURLLink *Record)
{
    std::vector<TLinkTreeNode *> stack;
    for (std::size_t i = Tree.TopCount(); i-- > 0;)
        stack.push_back(Tree.Top(i));
    while (!stack.empty())
    {
        TLinkTreeNode *node = stack.back();
        stack.pop_back();
        // Compares the pointer, not the contents, so an equal record elsewhere does not match.
        if (node->Record().get() == Record)
            return node;
        for (std::size_t i = node->Count(); i-- > 0;)
            stack.push_back(node->Item(i));
    }
    return nullptr;
}
