// Writing the link file and the tree script of generated trees of 10,000 to 1,000,000 links, beside a
// plain buffered write of the same number of bytes: time (best of three), MB/s and peak memory of each. Then
// Save of a chain of 40,000 nested folders beside a flat tree of as many nodes, and the chain's tree script.
//
// bench_htmlwrite [DIR]   (files go to a new directory in DIR, by default the system's temporary directory)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileIO.h"
#include "document/uLinkDocument.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"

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
        record->Kind = lkLocalFile;
        Tree.AddChild(folder, record->Title, record)->SetImages(false);
    }
}

double Seconds(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Bytes through a plain buffered stream in pieces of 64 KiB, flushed to disk: the old anchor, one file of the
// summed bytes.
double PlainWrite(const std::string &FileName, const std::string &Bytes)
{
    auto start = TClock::now();
    std::FILE *file = std::fopen(FileName.c_str(), "wb");
    for (std::size_t pos = 0; pos < Bytes.size(); pos += 64 * 1024)
        std::fwrite(Bytes.data() + pos, 1, std::min<std::size_t>(64 * 1024, Bytes.size() - pos), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    return Seconds(start);
}

// A file replaced as a plain program replaces it durably, with the steps the writer's atomic file takes: the
// bytes through a buffered stream into a temporary file beside it, flushed to disk, renamed over the name, and
// the directory flushed so that the rename lasts. No encoding, no walk.
double PlainReplace(const std::string &FileName, const std::string &Bytes)
{
    auto start = TClock::now();
    const std::string temporary = FileName + ".plain-tmp";
    std::FILE *file = std::fopen(temporary.c_str(), "wb");
    for (std::size_t pos = 0; pos < Bytes.size(); pos += 64 * 1024)
        std::fwrite(Bytes.data() + pos, 1, std::min<std::size_t>(64 * 1024, Bytes.size() - pos), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    std::rename(temporary.c_str(), FileName.c_str());
    const int directory = ::open(std::filesystem::path(FileName).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(directory);
    ::close(directory);
    return Seconds(start);
}

void Run(std::size_t Links, const std::string &Dir)
{
    TLinkTree tree;
    BuildTree(tree, Links);
    const std::string home = Dir + "/bench-home.html";
    const std::string script = Dir + "/bench-tree.js";

    // The peak of the first run; the time the best of three.
    double writeSeconds = 1e300, htmlSeconds = 0, scriptSeconds = 0;
    long peakKB = 0;
    for (int run = 0; run < 3; ++run)
    {
        const long before = StatusKB("VmRSS");
        ResetPeak();
        auto start = TClock::now();
        THtmlContainerFromDCTreeView writer;
        writer.FileName = home;
        writer.Write(&tree, nullptr);
        const double html = Seconds(start);
        auto scriptStart = TClock::now();
        // As the deployer writes it: the script lines are the file's bytes.
        WriteFileAtomically(script, writer.ScriptLines.Text());
        const double took = Seconds(start);
        if (run == 0)
            peakKB = StatusKB("VmHWM") - before;
        if (took < writeSeconds)
        {
            writeSeconds = took;
            htmlSeconds = html;
            scriptSeconds = Seconds(scriptStart);
        }
    }

    // The anchor writes the very bytes of the two files, into two files of the same names, with the same
    // durability steps; beside it the old anchor, one file of the summed bytes with one flush.
    const std::string homeBytes = ReadFileBytes(home);
    const std::string scriptBytes = ReadFileBytes(script);
    const std::size_t bytes = homeBytes.size() + scriptBytes.size();
    double plainSeconds = 1e300, singleSeconds = 1e300;
    for (int run = 0; run < 3; ++run)
    {
        plainSeconds = std::min(plainSeconds, PlainReplace(home, homeBytes) + PlainReplace(script, scriptBytes));
        singleSeconds = std::min(singleSeconds, PlainWrite(Dir + "/bench-plain.bin", homeBytes + scriptBytes));
    }

    const double mb = bytes / 1e6;
    const double timeRatio = writeSeconds / plainSeconds;
    const double memoryRatio = peakKB * 1024.0 / bytes;
    std::printf(
        "%9zu links  %8.1f MB written | writer %6.3f s (file %6.3f s, script %6.3f s) %7.1f MB/s  peak %8.1f MB"
        " | plain %6.3f s %7.1f MB/s (one file %6.3f s, %4.2fx) | time %4.2fx (goal <= 3) %s, memory %4.2fx bytes "
        "(goal <= 1.2) %s\n",
        Links,
        mb,
        writeSeconds,
        htmlSeconds,
        scriptSeconds,
        mb / writeSeconds,
        peakKB / 1024.0,
        plainSeconds,
        mb / plainSeconds,
        singleSeconds,
        writeSeconds / singleSeconds,
        timeRatio,
        timeRatio <= 3 ? "met" : "MISSED",
        memoryRatio,
        memoryRatio <= 1.2 ? "met" : "MISSED");
    std::filesystem::remove(home);
    std::filesystem::remove(script);
    std::filesystem::remove(Dir + "/bench-plain.bin");
}

// Nodes - 1 folders (each with a record) nested one in the next, the last holding one link; or, flat, the same
// folders and link all in the first folder: the same nodes written the same way, only the shape differs.
void BuildShape(TLinkTree &Tree, std::size_t Nodes, bool Chain)
{
    TLinkTreeNode *parent = nullptr;
    for (std::size_t i = 0; i + 1 < Nodes; ++i)
    {
        auto record = std::make_shared<TZQURLLink>();
        record->Title = "Folder " + std::to_string(i);
        TLinkTreeNode *node = Tree.AddChild(parent, record->Title, record);
        node->SetImages(true);
        if (Chain || i == 0)
            parent = node;
    }
    auto record = std::make_shared<TZQURLLink>();
    record->Title = "Deepest";
    record->URL = "deep.htm";
    Tree.AddChild(parent, record->Title, record)->SetImages(false);
}

struct TSaveFigures
{
    double Seconds;
    double PeakMB;
    double FileKB;
    double ScriptKB;
};

TSaveFigures MeasureSave(bool Chain, const std::string &Dir)
{
    TLinkTree tree;
    BuildShape(tree, 40001, Chain);
    const std::string file = Dir + "/bench-shape.html";
    TSaveFigures figures{1e300, 0, 0, 0};
    for (int run = 0; run < 3; ++run)
    {
        const long before = StatusKB("VmRSS");
        ResetPeak();
        auto start = TClock::now();
        THtmlContainerFromDCTreeView writer;
        SaveTree(writer, tree, file, nullptr);
        figures.Seconds = std::min(figures.Seconds, Seconds(start));
        if (run == 0)
            figures.PeakMB = (StatusKB("VmHWM") - before) / 1024.0;
    }
    figures.FileKB = std::filesystem::file_size(file) / 1024.0;
    // The tree script that Publish would deploy.
    THtmlContainerFromDCTreeView writer;
    writer.Write(&tree, nullptr);
    figures.ScriptKB = writer.ScriptLines.Text().size() / 1024.0;
    std::filesystem::remove(file);
    return figures;
}

void RunDeep(const std::string &Dir)
{
    const TSaveFigures flat = MeasureSave(false, Dir);
    const TSaveFigures chain = MeasureSave(true, Dir);
    // A peak below a page or two is noise; the figure compared is at least 1 MB.
    const double timeRatio = chain.Seconds / flat.Seconds;
    const double memoryRatio = std::max(chain.PeakMB, 1.0) / std::max(flat.PeakMB, 1.0);
    std::printf("Save of 40,001 nodes: flat %6.3f s peak %6.1f MB file %7.1f KB | chain of 40,000 folders %6.3f s "
                "peak %6.1f MB file %7.1f KB | time %4.2fx (goal <= 2) %s, memory %4.2fx (goal <= 2) %s\n",
                flat.Seconds,
                flat.PeakMB,
                flat.FileKB,
                chain.Seconds,
                chain.PeakMB,
                chain.FileKB,
                timeRatio,
                timeRatio <= 2 ? "met" : "MISSED",
                memoryRatio,
                memoryRatio <= 2 ? "met" : "MISSED");
    std::printf("Tree script for Publish: flat %7.1f KB, chain %7.1f KB (%4.2fx; the indentation stops growing)\n",
                flat.ScriptKB,
                chain.ScriptKB,
                chain.ScriptKB / flat.ScriptKB);
}

} // namespace

int main(int argc, char **argv)
{
    // A directory of its own under DIR, as a user's documents have, so that neither a crowded temporary
    // directory nor another run of this benchmark shares it.
    std::string dir =
        (argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path()) / "bench-htmlwrite-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr)
    {
        std::perror(dir.c_str());
        return 1;
    }
    std::printf(
        "Link file and tree script of generated trees, beside a plain write of the same bytes: each of the two\n"
        "files written through a buffered stream into a temporary file, fsync'd, renamed over its name and its\n"
        "directory fsync'd, as the writer's atomic files do; the old anchor (one file of the summed bytes, one\n"
        "fsync) beside it\n");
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
        {
            std::error_code removed;
            std::filesystem::remove_all(dir, removed);
            return 1;
        }
    }
    pid_t child = fork();
    if (child == 0)
    {
        RunDeep(dir);
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::error_code removed;
    std::filesystem::remove_all(dir, removed);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
