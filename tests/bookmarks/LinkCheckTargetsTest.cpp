// What a link check asks for: the address or file of each kind of record, and which links a selection covers.
#include <gtest/gtest.h>

#include "bookmarks/uLinkCheckTargets.h"
#include "tests/bookmarks/BookmarkTrees.h"
#include "tests/support/RowName.h"

namespace
{
// Feeds addresses and small link trees to the target-choosing code and compares what comes back as
// plain strings, with nothing opened or fetched. The table gives one address per row, turned into
// a record and resolved against the base directory /srv/site/. The second test builds a tree and
// checks which of its links a list of selected nodes yields, and in what order.
struct TTargetCase
{
    const char *Name;
    const char *URL;
    const char *Expected; // "" for no target; a local file starts with "file "
};

const TTargetCase TargetCases[] = {
    {"web", "https://example.org/a?b", "https://example.org/a?b"},
    {"web_upper_scheme", "HTTP://EXAMPLE.ORG/", "HTTP://EXAMPLE.ORG/"},
    {"www_without_scheme", "www.example.org/x", "http://www.example.org/x"},
    {"relative_file", "docs\\a b.htm", "file /srv/site/docs/a b.htm"},
    {"file_url_decoded", "file:///home/u/My%20Page.html#top", "file /home/u/My Page.html"},
    {"file_url_localhost", "file://localhost/etc/hosts", "file /etc/hosts"},
    {"file_url_other_host", "file://server/share/x", ""},
    {"mailto_skipped", "mailto:someone@example.org", ""},
    {"javascript_skipped", "javascript:void(0)", ""},
    {"blank_skipped", "  ", ""},
};

class CheckTargetTest : public testing::TestWithParam<TTargetCase>
{
};

TEST_P(CheckTargetTest, Target)
{
    auto record = std::make_shared<TZQURLLink>();
    record->URL = GetParam().URL;
    auto target = CheckTargetOf(record, "/srv/site/");
    // Three outcomes share one string: no target gives "", a local target gets "file " in front,
    // and a web address stands as it is.
    std::string got = !target ? "" : target->Local ? "file " + target->Address : target->Address;
    EXPECT_EQ(got, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckTargetTest, testing::ValuesIn(TargetCases), TRowName());

TEST(CollectCheckTargets, TheSelectionsSubtreesInTreeOrderEachLinkOnce)
{
    TLinkTree tree;
    TLinkTreeNode *root = AddFolder(tree, nullptr, "Root");
    TLinkTreeNode *a = AddFolder(tree, root, "A");
    TLinkTreeNode *a1 = AddLink(tree, a, "a1", "https://a1.example/");
    AddLink(tree, a, "mail", "mailto:x@example.org");
    AddFolder(tree, a, "Empty");
    TLinkTreeNode *b = AddLink(tree, root, "b", "https://b.example/");

    auto addresses = [&](const std::vector<TLinkTreeNode *> &Roots)
    {
        std::vector<std::string> out;
        for (const TCheckTarget &target : CollectCheckTargets(tree, Roots, "/srv/"))
            out.push_back(target.Address);
        return out;
    };
    // An empty selection means the whole tree; the mailto link and the empty folder add nothing.
    EXPECT_EQ(addresses({}), (std::vector<std::string>{"https://a1.example/", "https://b.example/"}));
    // The order of the selected nodes decides, so b comes before a's links here.
    EXPECT_EQ(addresses({b, a}), (std::vector<std::string>{"https://b.example/", "https://a1.example/"}));
    // a1 is reached through a and again by itself, yet is listed once.
    EXPECT_EQ(addresses({a, a1}), (std::vector<std::string>{"https://a1.example/"}));
    EXPECT_EQ(CollectCheckTargets(tree, {a1}, "/srv/").front().Record, a1->Record());
}
} // namespace
