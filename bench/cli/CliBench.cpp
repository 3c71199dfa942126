// Whole `stravio` commands on generated inputs, each beside its anchor measured in the same run: convert beside
// the one-pass C reference (bench_onepass, which reads the link file into a tree and writes it back) and gumbo's
// parse alone, publish beside a plain write of the same bytes, scan beside find on the same tree. Every figure
// is the best of three runs in fresh processes (gumbo's at 1,000,000 links the best of two), but for publish and
// its plain write: the best of six and five, taken in turns.
//
// Usage: bench_cli [WORKDIR]   (default /tmp/stravio-cli-bench; the inputs are kept there for reruns)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gumbo.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "document/uLinkDocument.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"

extern char **environ;

namespace fs = std::filesystem;

namespace
{
using TClock = std::chrono::steady_clock;

struct TResult
{
    double Seconds = 1e300;
    double PeakMiB = 0;
};

double Since(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Runs the program with its output sent to /dev/null: wall time and the child's peak memory.
TResult Run(std::vector<std::string> Args)
{
    std::vector<char *> argv;
    for (std::string &word : Args)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = TClock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        std::perror(argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    TResult result{Since(start), static_cast<double>(usage.ru_maxrss) / 1024.0};
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        std::fprintf(stderr, "run failed: %s %s\n", Args[0].c_str(), Args[1].c_str());
        std::exit(1);
    }
    return result;
}

TResult Best(const std::vector<std::string> &Args, int Runs = 3)
{
    TResult best;
    for (int i = 0; i < Runs; ++i)
    {
        TResult run = Run(Args);
        if (run.Seconds < best.Seconds)
            best = run;
    }
    return best;
}

// Work timed in a fresh child process, which reports its seconds through a pipe.
template <class TWork>
double InChild(TWork Work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        std::exit(1);
    pid_t pid = fork();
    if (pid == 0)
    {
        double seconds = Work();
        if (::write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds)
            _exit(1);
        _exit(0);
    }
    ::close(pipeFds[1]);
    double seconds = 0;
    if (::read(pipeFds[0], &seconds, sizeof seconds) != sizeof seconds)
        seconds = -1;
    ::close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

double GumboParse(const fs::path &File)
{
    std::ifstream in(File, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto start = TClock::now();
    GumboOutput *output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
    double seconds = Since(start);
    (void)output; // freed with the process, like ours
    return seconds;
}

// The same number of bytes through a plain buffered stream, flushed to disk as the program's files are.
double PlainWrite(const fs::path &File, std::uintmax_t Bytes)
{
    std::string chunk(64 * 1024, 'x');
    auto start = TClock::now();
    std::FILE *file = std::fopen(File.c_str(), "wb");
    for (std::uintmax_t left = Bytes; left > 0;)
    {
        std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(left, chunk.size()));
        std::fwrite(chunk.data(), 1, n, file);
        left -= n;
    }
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    return Since(start);
}

template <class TWork>
double BestInChild(TWork Work, int Runs = 3)
{
    double best = 1e300;
    for (int i = 0; i < Runs; ++i)
        best = std::min(best, InChild(Work));
    return best;
}

// A link file of Links links in folders of 100, written by the editor's own writer.
void MakeLinkFile(const fs::path &File, std::size_t Links)
{
    if (fs::exists(File))
        return;
    InChild(
        [&]
        {
            TLinkTree tree;
            TLinkTreeNode *root = NewRootFolder(tree);
            TLinkTreeNode *folder = nullptr;
            for (std::size_t i = 0; i < Links; ++i)
            {
                if (i % 100 == 0)
                {
                    auto record = std::make_shared<TZQURLLink>();
                    record->Title = "Folder " + std::to_string(i / 100);
                    folder = tree.AddChild(root, record->Title, record);
                }
                auto record = std::make_shared<TZQURLLink>();
                record->URL = "http://www.example.org/pages/" + std::to_string(i) + ".html";
                record->Title = "Example page number " + std::to_string(i);
                record->Notes = "Notes for page " + std::to_string(i);
                record->Kind = lkSameWindow;
                tree.AddChild(folder, record->Title, record)->SetImages(false);
            }
            THtmlContainerFromDCTreeView writer;
            SaveTree(writer, tree, File.string(), nullptr);
            return 0.0;
        });
}

// A directory tree of Entries entries: directories of 30 files, every third file an .htm page.
void MakeDirectoryTree(const fs::path &Dir, std::size_t Entries)
{
    const fs::path done = Dir.string() + ".complete";
    if (fs::exists(done))
        return;
    std::printf("generating %zu entries under %s ...\n", Entries, Dir.c_str());
    std::fflush(stdout);
    fs::remove_all(Dir);
    std::size_t made = 0;
    for (std::size_t d = 0; made < Entries; ++d)
    {
        fs::path sub = Dir / ("d" + std::to_string(d / 30)) / ("s" + std::to_string(d));
        fs::create_directories(sub);
        ++made;
        for (int f = 0; f < 30 && made < Entries; ++f, ++made)
        {
            std::string name = (sub / ("f" + std::to_string(f) + (f % 3 == 0 ? ".htm" : ".txt"))).string();
            ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
        }
    }
    std::ofstream{done};
}

constexpr int PublishRounds = 5;

const char *Verdict(bool Met)
{
    return Met ? "met" : "MISSED";
}

std::uintmax_t SiteBytes(const fs::path &Site)
{
    std::uintmax_t bytes = 0;
    for (const char *name : {"home.html", "tree.js", "index.html", "leftframe.html"})
        bytes += fs::file_size(Site / name);
    return bytes;
}
} // namespace

int main(int argc, char **argv)
{
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/stravio-cli-bench");
    fs::create_directories(work);
    const std::string program = ProgramDir() + "stravio";
    const std::string reference = ProgramDir() + "bench_onepass";
    const fs::path images = work / "images";
    fs::create_directories(images);
    std::ofstream(images / "ftiens4.js") << "// folder tree\n";

    std::printf("Whole commands beside their anchors (best of 3 fresh processes, publish and its plain write best of 6 "
                "and 5 in turns; peak is the command's)\n");
    for (std::size_t links : {100000u, 1000000u})
    {
        fs::path file = work / ("links-" + std::to_string(links) + ".html");
        MakeLinkFile(file, links);
        const double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
        const fs::path out = work / "out.html";
        const fs::path site = work / "site";
        fs::create_directories(site);

        TResult convert = Best({program, "convert", file.string(), out.string()});
        TResult onePass = Best({reference, file.string(), (work / "onepass.html").string()});
        double gumbo = BestInChild([&] { return GumboParse(file); }, links >= 1000000 ? 2 : 3);
        const double refRatio = convert.Seconds / onePass.Seconds;
        const double gumboRatio = gumbo / convert.Seconds;
        std::printf("%7zu links %6.1f MB  convert %6.3f s (peak %6.1f MiB) | one-pass C %6.3f s: %4.2fx (goal <= 1.5) "
                    "%s | gumbo parse alone %7.3f s: %5.1fx faster (goal >= 10) %s\n",
                    links,
                    megabytes,
                    convert.Seconds,
                    convert.PeakMiB,
                    onePass.Seconds,
                    refRatio,
                    Verdict(refRatio <= 1.5),
                    gumbo,
                    gumboRatio,
                    Verdict(gumboRatio >= 10));
        std::fflush(stdout);

        // The first publish makes the site whose size the plain write takes. Then the two take turns, so that a
        // slow spell of the machine falls on both alike rather than on the runs of one.
        const std::vector<std::string> publishArgs = {
            program, "publish", file.string(), site.string(), "--images", images.string()};
        TResult publish = Run(publishArgs);
        const std::uintmax_t bytes = SiteBytes(site);
        double plain = 1e300;
        for (int round = 0; round < PublishRounds; ++round)
        {
            plain = std::min(plain, InChild([&] { return PlainWrite(work / "plain.bin", bytes); }));
            if (TResult run = Run(publishArgs); run.Seconds < publish.Seconds)
                publish = run;
        }
        fs::remove(work / "plain.bin");
        const double publishRatio = publish.Seconds / plain;
        // The goal is a 1,000,000-link file's; the smaller file shows how the figure grows.
        std::printf(
            "%7zu links %6.1f MB  publish %6.3f s (peak %6.1f MiB) | plain write of its %.1f MB %6.3f s: %4.2fx "
            "%s\n",
            links,
            megabytes,
            publish.Seconds,
            publish.PeakMiB,
            static_cast<double>(bytes) / 1e6,
            plain,
            publishRatio,
            links < 1000000     ? "(no goal below 1M links)"
            : publishRatio <= 3 ? "(goal <= 3) met"
                                : "(goal <= 3) MISSED");
        TResult dump = Best({program, "dump", "--json", file.string()}, 1);
        std::printf("%7zu links %6.1f MB  dump --json %6.3f s (peak %6.1f MiB)\n",
                    links,
                    megabytes,
                    dump.Seconds,
                    dump.PeakMiB);
        std::fflush(stdout);
    }
    for (std::size_t entries : {100000u, 1000000u})
    {
        fs::path dir = work / ("tree-" + std::to_string(entries));
        MakeDirectoryTree(dir, entries);
        Run({program, "scan", dir.string(), (work / "scan.html").string()}); // warms the cache for both
        TResult scan = Best({program, "scan", dir.string(), (work / "scan.html").string()});
        TResult listed =
            Best({"/usr/bin/find", dir.string(), "-type", "f", "(", "-iname", "*.htm", "-o", "-iname", "*.html", ")"});
        const double ratio = scan.Seconds / listed.Seconds;
        std::printf("%7zu entries      scan %6.3f s (peak %6.1f MiB) | find %6.3f s: %4.2fx (goal <= 1.0) %s\n",
                    entries,
                    scan.Seconds,
                    scan.PeakMiB,
                    listed.Seconds,
                    ratio,
                    Verdict(ratio <= 1.0));
        std::fflush(stdout);
    }
    return 0;
}
