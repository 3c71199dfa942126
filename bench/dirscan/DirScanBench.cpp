// Scanning large generated directory trees into the link tree, beside `find` listing the same files.
//
// Usage: bench_dirscan [BASE_DIR [ENTRIES...]]   (defaults: /tmp/stravio-scan-bench, 100000 1000000)
// Each tree is generated once under BASE_DIR and kept for later runs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "dirscan/uZQDirScanDreamTreeView.h"

namespace fs = std::filesystem;

namespace
{
// Per directory: 30 files, a third of them pages, and 3 subdirectories, filled breadth first, so a tree of a
// million entries is about ten levels deep and lies wholly within the scan's depth limit.
constexpr int FilesPerDir = 30;
constexpr int SubdirsPerDir = 3;
// Generate picks from these by file number modulo 9, so of the 30 files in a full directory,
// numbers 0, 9, 18 and 27 get .htm, 3, 12 and 21 get .html, and 6, 15 and 24 get .HTM: ten pages.
// The upper-case form makes both the scan and find match without regard to case.
const char *const Extensions[] = {".htm", ".txt", ".png", ".html", ".css", ".js", ".HTM", ".jpg", ".pdf"};

// Files and directories both count towards Entries, and made also numbers the names, so no name
// repeats within a tree. With Entries = 40 the root gets item0 to item29 and dir30 to dir32, dir30
// gets item33 to item39, and the other two stay empty.
void Generate(const std::string &Root, long Entries)
{
    std::vector<std::string> queue{Root};
    long made = 0;
    for (std::size_t next = 0; next < queue.size() && made < Entries; ++next)
    {
        // A copy, because the push_back below can reallocate the queue and would leave a reference
        // dangling.
        const std::string dir = queue[next];
        for (int i = 0; i < FilesPerDir && made < Entries; ++i, ++made)
        {
            std::string name = dir + "/item" + std::to_string(made) + Extensions[i % 9];
            int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0)
            {
                std::perror(name.c_str());
                std::exit(1);
            }
            close(fd);
        }
        for (int i = 0; i < SubdirsPerDir && made < Entries; ++i, ++made)
        {
            std::string sub = dir + "/dir" + std::to_string(made);
            fs::create_directory(sub);
            queue.push_back(sub);
        }
    }
}

std::string TreeFor(const std::string &Base, long Entries)
{
    std::string root = Base + "/" + std::to_string(Entries);
    // The marker lies beside the tree, not in it, so it never appears among the scanned files. It
    // is written only after Generate returns; a run that stops halfway leaves no marker, and the
    // next one deletes the partial tree and starts over.
    std::string done = root + ".complete";
    if (!fs::exists(done))
    {
        std::printf("generating %ld entries under %s ...\n", Entries, root.c_str());
        std::fflush(stdout);
        fs::remove_all(root);
        fs::create_directories(root);
        Generate(root, Entries);
        std::FILE *marker = std::fopen(done.c_str(), "w");
        if (marker)
            std::fclose(marker);
    }
    return root;
}

double BestOf3(const std::function<void()> &Run)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
    {
        auto start = std::chrono::steady_clock::now();
        Run();
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

std::string FindCommand(const std::string &Root)
{
    // The parentheses are needed because find's implicit "and" binds tighter than -o; without them
    // -type f would apply to the first pattern only.
    return "find '" + Root + "' -type f \\( -iname '*.htm' -o -iname '*.html' \\)";
}

long FindCount(const std::string &Root)
{
    // Gives -1 if the pipe can't be opened or no number can be read from it.
    std::FILE *pipe = popen((FindCommand(Root) + " | wc -l").c_str(), "r");
    long count = -1;
    if (pipe)
    {
        if (std::fscanf(pipe, "%ld", &count) != 1)
            count = -1;
        pclose(pipe);
    }
    return count;
}

// The address of File relative to the directory Deploy (both absolute, Deploy ending in "/").
std::string RelativeTo(const std::string &Deploy, const std::string &File)
{
    // Moves only past a shared slash, so a partly matching name doesn't count: "/opt/a/" and
    // "/opt/ab/f" share "/opt/", giving "../ab/f".
    std::size_t common = 0;
    for (std::size_t i = 0; i < Deploy.size() && i < File.size() && Deploy[i] == File[i]; ++i)
    {
        if (Deploy[i] == '/')
            common = i + 1;
    }
    std::string out;
    // Each slash left in Deploy is one directory to climb, which is why Deploy must end in "/".
    // From "/opt/stravio/Deployment/" to "/tmp/x.htm" that makes "../../../tmp/x.htm".
    for (std::size_t i = common; i < Deploy.size(); ++i)
    {
        if (Deploy[i] == '/')
            out += "../";
    }
    out.append(File, common, std::string::npos);
    return out;
}

// What the main frame's handlers do with each step: folder images for a directory, link images and a new
// record for a file, and no has-children mark left on a link.
void SetMainFrameHandlers(TZQDirScanDreamTreeView &Scanner, const std::string &Deploy)
{
    Scanner.OnDirAdded = [&Scanner](TZQDirScan *, const std::string &)
    {
        Scanner.CurrentNode()->SetImages(true);
    };
    // Deploy is captured by value because the caller passes a temporary string that is gone before
    // the scan starts. Scanner is captured by reference, as it holds these handlers itself.
    Scanner.OnFileAdded = [&Scanner, Deploy](TZQDirScan *, const std::string &File)
    {
        TLinkTreeNode *node = Scanner.CurrentNode();
        node->SetImages(false);
        auto record = std::make_shared<TZQURLLink>();
        record->FullPath = File;
        record->Title = node->Caption();
        record->Kind = lkLocalFile;
        record->URL = RelativeTo(Deploy, File);
        node->SetRecord(std::move(record));
    };
    Scanner.OnDirEnd = [&Scanner](TZQDirScan *, const std::string &, int)
    {
        TLinkTreeNode *node = Scanner.CurrentNode();
        if (node && !IsFolder(node))
            node->SetHasChildren(false);
    };
}

void Run(const std::string &Base, long Entries)
{
    std::string root = TreeFor(Base, Entries);
    std::string dir = root + "/";
    const std::string command = FindCommand(root) + " > /dev/null";
    long listed = FindCount(root);

    // Warm the cache for both.
    if (std::system(command.c_str()) != 0)
        std::printf("find failed\n");

    // The time includes starting a shell and find on each run.
    double findTime = BestOf3(
        [&]
        {
            if (std::system(command.c_str()) != 0)
                std::printf("find failed\n");
        });

    long walked = 0;
    double walkTime = BestOf3(
        [&]
        {
            TZQDirScan walk;
            walk.SetRecursiveScan(true);
            walk.SetAcceptedFiles({"HTM", "HTML"});
            walk.OnFileAdded = [&](TZQDirScan *, const std::string &)
            {
                ++walked;
            };
            // Reset on each run, so the count printed is that of one walk, not the sum of three.
            walked = 0;
            walk.Scan(dir);
        });

    std::size_t nodes = 0;
    double scanTime = 1e300;
    // Written out instead of using BestOf3 so that creating the tree, setting up the scanner and
    // freeing both stay outside the clock. Each round needs a new tree, or nodes would pile up
    // from round to round.
    for (int i = 0; i < 3; ++i)
    {
        auto tree = std::make_unique<TLinkTree>();
        TLinkTreeNode *folder = tree->AddChild(nullptr, "Scanned");
        // Declared after the tree, so it is destroyed first and its pointer to the tree never
        // outlives it.
        TZQDirScanDreamTreeView scanner;
        scanner.SetTreeView(tree.get());
        scanner.SetRecursiveScan(true);
        scanner.SetAcceptedFiles({"HTM", "HTML"});
        SetMainFrameHandlers(scanner, "/opt/stravio/Deployment/");
        auto start = std::chrono::steady_clock::now();
        scanner.ScanIntoNode(folder, dir);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        scanTime = std::min(scanTime, took.count());
        nodes = tree->Count();
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld entries: find lists %ld files in %.3f s\n", Entries, listed, findTime);
    std::printf(
        "  walk alone (events only):       %ld files in %.3f s  ratio %.2f\n", walked, walkTime, walkTime / findTime);
    std::printf(
        "  scan into the tree with records: %zu nodes in %.3f s  ratio %.2f\n", nodes, scanTime, scanTime / findTime);
    // ru_maxrss is in KiB on Linux and is the peak of the whole process, so a small size run after
    // a larger one still shows the larger one's peak.
    std::printf("  peak resident memory so far: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    std::string base = argc > 1 ? argv[1] : "/tmp/stravio-scan-bench";
    std::vector<long> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(std::atol(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};
    fs::create_directories(base);
    for (long entries : sizes)
        Run(base, entries);
    return 0;
}
