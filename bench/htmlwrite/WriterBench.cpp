// Writing the link file and the tree script of generated trees of 10,000 to 1,000,000 links, beside a
// plain buffered write of the same number of bytes: time, MB/s and peak memory of each.
//
// bench_htmlwrite [DIR]   (files go to DIR, by default the system's temporary directory)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "htmlwrite/Win1252File.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include <sys/wait.h>
#include <unistd.h>

namespace
{

using TClock = std::chrono::steady_clock;

// A kB figure of /proc/self/status.
long StatusKB(const char *Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Lets VmHWM start again from the present resident size.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Folders of 100 links, ten folders to a group, groups under one top folder: four levels, like a
// scanned directory tree, with addresses, titles and notes of ordinary length and a few high letters.
void BuildTree(TLinkTree &Tree, std::size_t Links)
{
    TLinkTreeNode *top = Tree.AddChild(nullptr, "Bookmarks");
    TLinkTreeNode *group = nullptr;
    TLinkTreeNode *folder = nullptr;
    for (std::size_t i = 0; i < Links; ++i)
    {
        if (i % 1000 == 0)
            group = Tree.AddChild(top, "Group " + std::to_string(i / 1000));
        if (i % 100 == 0)
            folder = Tree.AddChild(group, "Folder " + std::to_string(i / 100));
        auto record = std::make_shared<TZQURLLink>();
        record->Title = "Page n\u00b0" + std::to_string(i) + " \u2013 caf\u00e9";
        record->URL = i % 3 == 0 ? "http://www.example.com/section/page" + std::to_string(i) + ".html"
                                 : "docs\\section\\page" + std::to_string(i) + ".htm";
        record->Notes = i % 4 == 0 ? "Notes on page " + std::to_string(i) : std::string();
        record->Kind = 0;
        Tree.AddChild(folder, record->Title, record)->SetImages(false);
    }
}

double Seconds(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The same number of bytes through a plain buffered stream, flushed to disk like the atomic files are.
double PlainWrite(const std::string &FileName, std::size_t Bytes)
{
    std::string chunk(64 * 1024, 'x');
    auto start = TClock::now();
    std::FILE *file = std::fopen(FileName.c_str(), "wb");
    for (std::size_t left = Bytes; left > 0;)
    {
        std::size_t n = std::min(left, chunk.size());
        std::fwrite(chunk.data(), 1, n, file);
        left -= n;
    }
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    return Seconds(start);
}

void Run(std::size_t Links, const std::string &Dir)
{
    TLinkTree tree;
    BuildTree(tree, Links);
    const std::string home = Dir + "/bench-home.html";
    const std::string script = Dir + "/bench-tree.js";

    const long before = StatusKB("VmRSS");
    ResetPeak();
    auto start = TClock::now();
    THtmlContainerFromDCTreeView writer;
    writer.FileName = home;
    writer.Write(&tree, nullptr);
    const double htmlSeconds = Seconds(start);
    auto scriptStart = TClock::now();
    WriteWin1252File(script, writer.ScriptLines.Text(), TUnmappable::ScriptEscape);
    const double scriptSeconds = Seconds(scriptStart);
    const double writeSeconds = Seconds(start);
    const long peakKB = StatusKB("VmHWM") - before;

    const std::size_t bytes = std::filesystem::file_size(home) + std::filesystem::file_size(script);
    const long plainBefore = StatusKB("VmRSS");
    ResetPeak();
    const double plainSeconds = PlainWrite(Dir + "/bench-plain.bin", bytes);
    const long plainPeakKB = StatusKB("VmHWM") - plainBefore;

    const double mb = bytes / 1e6;
    const double timeRatio = writeSeconds / plainSeconds;
    const double memoryRatio = peakKB * 1024.0 / bytes;
    std::printf(
        "%9zu links  %8.1f MB written | writer %6.3f s (file %6.3f s, script %6.3f s) %7.1f MB/s  peak %8.1f MB"
        " | plain %6.3f s %7.1f MB/s  peak %6.1f MB | time %4.2fx (goal <= 6) %s, memory %4.2fx bytes (goal <= 2) %s\n",
        Links,
        mb,
        writeSeconds,
        htmlSeconds,
        scriptSeconds,
        mb / writeSeconds,
        peakKB / 1024.0,
        plainSeconds,
        mb / plainSeconds,
        plainPeakKB / 1024.0,
        timeRatio,
        timeRatio <= 6 ? "met" : "MISSED",
        memoryRatio,
        memoryRatio <= 2 ? "met" : "MISSED");
    std::filesystem::remove(home);
    std::filesystem::remove(script);
    std::filesystem::remove(Dir + "/bench-plain.bin");
}

} // namespace

int main(int argc, char **argv)
{
    const std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    std::printf(
        "Link file and tree script of generated trees, beside a plain write of the same bytes (both fsync'd)\n");
    std::fflush(stdout);
    for (std::size_t links : {10000u, 100000u, 1000000u})
    {
        // Each size in a process of its own, so the peak of one run is not hidden in the heap of another.
        pid_t child = fork();
        if (child == 0)
        {
            Run(links, dir);
            std::fflush(stdout);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
