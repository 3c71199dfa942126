// Runs the reading, writing and scanning work as whole `stravio` processes on generated inputs of 10,000,
// 100,000 and 1,000,000 links, and prints wall time and throughput of each run.
// Usage: bench_cli [WORKDIR]   (default /tmp/stravio-cli-bench; the inputs are kept there for reruns)
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkDocument.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace
{
struct TResult
{
    double Seconds;
    long PeakKiB;
};

// Runs the program with its output sent to /dev/null and returns wall time and the child's peak memory.
TResult Run(const std::vector<std::string> &Args)
{
    std::vector<std::string> words = Args;
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
    {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "run failed: %s %s\n", Args[0].c_str(), Args[1].c_str());
    return {seconds, usage.ru_maxrss};
}

// A link file of Links links in folders of 100, written by the editor's own writer.
void MakeLinkFile(const fs::path &File, std::size_t Links)
{
    if (fs::exists(File))
        return;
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
        record->Kind = 2;
        tree.AddChild(folder, record->Title, record)->SetImages(false);
    }
    THtmlContainerFromDCTreeView writer;
    SaveTree(writer, tree, File.string(), nullptr);
}

// A directory tree of Entries entries: directories of 30 files, every third file an .htm page.
void MakeDirectoryTree(const fs::path &Dir, std::size_t Entries)
{
    if (fs::exists(Dir))
        return;
    std::size_t made = 0;
    for (std::size_t d = 0; made < Entries; ++d)
    {
        fs::path sub = Dir / ("d" + std::to_string(d / 30)) / ("s" + std::to_string(d));
        fs::create_directories(sub);
        ++made;
        for (int f = 0; f < 30 && made < Entries; ++f, ++made)
            std::ofstream(sub / ("f" + std::to_string(f) + (f % 3 == 0 ? ".htm" : ".txt")));
    }
}

// Runs Work in a child process, so that the memory it takes never counts towards the measured children
// (posix_spawn's child shares this process's memory until it starts the program).
template <class TWork>
void InChild(TWork Work)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        Work();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}
} // namespace

int main(int argc, char **argv)
{
    fs::path work = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/stravio-cli-bench");
    fs::create_directories(work);
    std::string program = ProgramDir() + "stravio";
    std::printf("%-10s %-22s %10s %10s %12s\n", "links", "command", "seconds", "MB/s", "peak MiB");
    for (std::size_t links : {10000u, 100000u, 1000000u})
    {
        fs::path file = work / ("links-" + std::to_string(links) + ".html");
        InChild([&] { MakeLinkFile(file, links); });
        double megabytes = static_cast<double>(fs::file_size(file)) / 1e6;
        fs::path out = work / "out.html";
        fs::path site = work / "site";
        fs::create_directories(site);

        struct TCase
        {
            const char *Name;
            std::vector<std::string> Args;
        };

        const TCase cases[] = {
            {"dump --json", {program, "dump", "--json", file.string()}},
            {"convert", {program, "convert", file.string(), out.string()}},
            {"publish", {program, "publish", file.string(), site.string()}},
        };
        for (const TCase &c : cases)
        {
            TResult result = Run(c.Args);
            std::printf("%-10zu %-22s %10.3f %10.1f %12.1f\n",
                        links,
                        c.Name,
                        result.Seconds,
                        megabytes / result.Seconds,
                        static_cast<double>(result.PeakKiB) / 1024.0);
        }
    }
    for (std::size_t entries : {100000u})
    {
        fs::path dir = work / ("tree-" + std::to_string(entries));
        InChild([&] { MakeDirectoryTree(dir, entries); });
        TResult result = Run({program, "scan", dir.string(), (work / "scan.html").string()});
        std::printf("%-10zu %-22s %10.3f %10s %12.1f\n",
                    entries,
                    "scan (entries)",
                    result.Seconds,
                    "-",
                    static_cast<double>(result.PeakKiB) / 1024.0);
    }
    return 0;
}
