// Times find, sort and duplicates on large trees: the filter of each keystroke typed into a search of a
// 1,000,000-link tree, sorting a folder of 100,000 links, and finding duplicates among 1,000,000 links.
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "linktree/uLinkDuplicates.h"
#include "linktree/uLinkFind.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uLinkSort.h"
#include "linktree/uLinkTree.h"

namespace
{
// Captions, paths and notes all draw from this list. Some entries hold letters outside ASCII, so
// text folding has more than plain Latin letters to handle.
const char *const Words[] = {"News",   "Wiki",  "Café",   "Recipes", "Music",    "Travel", "Science", "Python",
                             "Linux",  "Forum", "Garden", "Straße",  "Économie", "Photo",  "Weather", "Maps",
                             "Sports", "Books", "Movies", "Ёлка",    "Journal",  "Shop",   "Bank",    "School"};
// Taken from the array, so a word added above joins the draws by itself; it also changes every
// generated tree, because the draws are taken modulo this count.
constexpr std::size_t WordCount = sizeof(Words) / sizeof(Words[0]);

// Work runs once, with no warm-up and no averaging, so whatever it does on its first call is part
// of the figure.
double Millis(const std::function<void()> &Work)
{
    auto start = std::chrono::steady_clock::now();
    Work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const char *Verdict(bool Met)
{
    return Met ? "met" : "MISSED";
}

// Takes three draws from Random and gives a text such as "Wiki Maps 4711". The number runs from 0
// to 99999 without leading zeros, so plain character order and natural order differ: 10 sorts
// before 9 in the first, after it in the second.
std::string Caption(std::mt19937 &Random)
{
    return std::string(Words[Random() % WordCount]) + " " + Words[Random() % WordCount] + " "
           + std::to_string(Random() % 100000);
}

// A root with folders of 100 links, each link with a title, an address and (every fourth) notes; one link in
// twenty repeats an earlier address in another spelling.
void Build(TLinkTree &Tree, std::size_t Links)
{
    // The fixed seed gives the same tree on each call, so Find and Duplicates work on equal data
    // and runs can be compared.
    std::mt19937 random(42);
    TLinkTreeNode *root = Tree.AddChild(nullptr, "Bookmarks", std::make_shared<TZQURLLink>());
    root->SetImages(true);
    TLinkTreeNode *folder = nullptr;
    for (std::size_t i = 0; i < Links; ++i)
    {
        // True for i = 0 as well, so folder is set before the first link needs it. 1,000,000 links
        // make 10,000 folders.
        if (i % 100 == 0)
        {
            folder = Tree.AddChild(root, Caption(random), std::make_shared<TZQURLLink>());
            folder->SetImages(true);
        }
        auto record = std::make_shared<TZQURLLink>();
        record->Title = Caption(random);
        std::size_t site = i % 20 == 19 ? random() % (i + 1) : i;
        record->URL = (i % 20 == 19 ? "HTTP://Site" : "http://site") + std::to_string(site) + ".example.org/"
                      + Words[site % WordCount] + (i % 20 == 19 ? "/" : "");
        if (i % 4 == 0)
            record->Notes = "Read later: " + Caption(random) + ", found through " + Words[random() % WordCount];
        Tree.AddChild(folder, record->Title, record)->SetImages(false);
    }
}

void Find()
{
    TLinkTree tree;
    Build(tree, 1000000);
    TLinkFinder finder(tree);
    std::size_t hits = 0;
    // Timed apart from the loop below, because this call also folds the text; its time is printed
    // but left out of worst.
    double first = Millis([&] { hits = finder.Find("w").size(); });
    std::printf("find: folding the text of %zu nodes with the first keystroke: %.1f ms (%zu hits)\n",
                tree.Count(),
                first,
                hits);
    const std::string typed = "weather econ 12";
    double worst = 0;
    // Begins with "w" once more, now with the text already folded, and passes each longer prefix
    // up to all 15 characters.
    for (std::size_t length = 1; length <= typed.size(); ++length)
    {
        double ms = Millis([&] { hits = finder.Find(typed.substr(0, length)).size(); });
        worst = std::max(worst, ms);
        std::printf("  \"%s\": %.1f ms, %zu hits\n", typed.substr(0, length).c_str(), ms, hits);
    }
    // A keystroke that does not extend the query (a word taken back, a new query) scans everything again.
    for (const char *query : {"weather ec", "straße", "read later python"})
    {
        double ms = Millis([&] { hits = finder.Find(query).size(); });
        worst = std::max(worst, ms);
        std::printf("  \"%s\" afresh: %.1f ms, %zu hits\n", query, ms, hits);
    }
    std::printf("find on 1,000,000 links: the slowest keystroke filtered in %.1f ms (goal 50 ms: %s)\n",
                worst,
                Verdict(worst <= 50));
}

void Sort()
{
    TLinkTree tree;
    std::mt19937 random(7);
    TLinkTreeNode *folder = tree.AddChild(nullptr, "Folder", std::make_shared<TZQURLLink>());
    folder->SetImages(true);
    for (std::size_t i = 0; i < 100000; ++i)
        tree.AddChild(folder, Caption(random), std::make_shared<TZQURLLink>())->SetImages(false);
    // Created after the links are added, so that filling the folder happens before there is a
    // history. The step around SortFolder makes the whole sort one entry, which the single Undo
    // below takes back.
    auto history = std::make_unique<TLinkHistory>(tree);
    double sort = Millis(
        [&]
        {
            history->BeginStep("Sort Folder");
            SortFolder(tree, folder, false);
            history->EndStep();
        });
    double undo = Millis([&] { history->Undo(); });
    std::printf("sort a folder of 100,000 links (natural order, with its undo step): %.1f ms (goal 300 ms: %s); "
                "undo %.1f ms\n",
                sort,
                Verdict(sort <= 300),
                undo);
    history.reset();
}

void Duplicates()
{
    TLinkTree tree;
    Build(tree, 1000000);
    std::size_t groups = 0, later = 0;
    double ms = Millis(
        [&]
        {
            // The result lives inside the timed work, so counting the copies and freeing the
            // groups are in the figure too. A group of three adds two later copies.
            auto found = FindDuplicates(tree);
            groups = found.size();
            for (const auto &group : found)
                later += group.size() - 1;
        });
    std::printf("duplicates over 1,000,000 links: %.1f ms, %zu groups, %zu later copies (goal 1000 ms: %s)\n",
                ms,
                groups,
                later,
                Verdict(ms <= 1000));
}
} // namespace

int main()
{
    // The smaller work first, before the large trees have spread the heap out.
    Sort();
    // Duplicates and Find each build their own tree and free it on return, so two large trees
    // never exist together. A missed goal is only printed; the exit code stays 0.
    Duplicates();
    Find();
    return 0;
}
