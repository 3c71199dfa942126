// Benchmark of reading link files: parse plus walk into a link tree, against a reference HTML parser on the
// same files (parse only), and the growth of inputs that could be slow by construction.
//
// Usage: bench_htmlread [WORK_DIR]   (default: a directory under /tmp)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gumbo.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileIO.h"
#include "htmlread/URLDCMSTreeViewFiller.h"

namespace
{
using TClock = std::chrono::steady_clock;

// A link file as the writer writes it: a top folder, folders of 100 links each, every link with notes.
std::string LinkFile(std::size_t Links)
{
    std::string out;
    out.reserve(Links * 190 + 1024);
    out += "<h1>Links</h1>\r\n<dl>\r\n";
    for (std::size_t i = 0; i < Links; ++i)
    {
        std::string n = std::to_string(i);
        if (i % 100 == 0)
        {
            if (i > 0)
                out += "</dl>\r\n<p>Folder notes</p>\r\n";
            out += "<h2>Folder " + n + "</h2>\r\n<dl>\r\n";
        }
        out += "<dt><a href=\"http://www.example.com/section/page-" + n + ".html\">Example page " + n
               + " about caf&eacute;s</a><p>Notes for link " + n
               + ": a short description of the page.</p>\r\n</dt>\r\n";
    }
    if (Links > 0)
        out += "</dl>\r\n<p></p>\r\n";
    out += "</dl>\r\n<p>Start</p>\r\n";
    return out;
}

long StatusKiB(const char *Field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t len = std::strlen(Field);
    while (std::getline(in, line))
    {
        if (line.compare(0, len, Field) == 0)
            return std::stol(line.substr(len + 1));
    }
    return -1;
}

struct TFigures
{
    double Seconds = 0;  // the work proper
    double Teardown = 0; // freeing what it built
    double PeakMiB = 0;  // growth of the peak resident size over what the text alone took
};

// What a measured piece of work leaves behind, freed after the clock has stopped.
using TResult = std::shared_ptr<void>;

// The figures of Work on File's text, measured in this process. Work gets the loaded text and may take it
// over, as the editor hands a file's text to the reader.
TFigures Measure(const std::string &File, const std::function<TResult(std::string &)> &Work)
{
    std::string text = LoadHTMLFileText(File);
    long base = StatusKiB("VmRSS:");
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
    }
    auto start = TClock::now();
    TResult result = Work(text);
    auto done = TClock::now();
    TFigures f;
    f.Seconds = std::chrono::duration<double>(done - start).count();
    f.PeakMiB = (StatusKiB("VmHWM:") - base) / 1024.0;
    result.reset();
    f.Teardown = std::chrono::duration<double>(TClock::now() - done).count();
    return f;
}

// Runs the work named Work on File in a process of its own, this program started afresh, so that each
// measurement starts from a clean heap and its peak is its own. A forked child would start from a copy of
// this process's heap, where a small input finds room that making the inputs left free.
TFigures InChild(const std::string &File, const char *Work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string out = std::to_string(fds[1]);
        execl("/proc/self/exe", "bench_htmlread", "--measure", Work, File.c_str(), out.c_str(), nullptr);
        _exit(127);
    }
    close(fds[1]);
    TFigures f;
    if (read(fds[0], &f, sizeof f) != sizeof f)
        std::fprintf(stderr, "measurement failed\n");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

struct TRead
{
    TLinkTree Tree;
    THTMLDCMSTreeViewPArser Reader;
};

TResult ReadIntoTree(std::string &Text)
{
    auto read = std::make_shared<TRead>();
    read->Reader.TreeView = &read->Tree;
    read->Reader.FillTree(std::move(Text), nullptr);
    return read;
}

TResult GumboParse(std::string &Text)
{
    GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, Text.data(), Text.size());
    return TResult(out,
                   [](void *Out) { gumbo_destroy_output(&kGumboDefaultOptions, static_cast<GumboOutput *>(Out)); });
}

// The link tree of a generated file built directly, without any parsing: its share of time and memory.
TResult LinkTreeAlone(std::string &Text)
{
    auto tree = std::make_shared<TLinkTree>();
    std::size_t links = 0;
    for (std::size_t at = Text.find("<dt>"); at != std::string::npos; at = Text.find("<dt>", at + 1))
        ++links;
    // Records as the reader makes them.
    TLinkTreeNode *top = tree->AddChild(nullptr, "Links", MakeBulkLinkRecord());
    TLinkTreeNode *folder = nullptr;
    for (std::size_t i = 0; i < links; ++i)
    {
        // Each string made to measure, as the reader makes them, not with the slack of concatenation.
        auto exact = [](const std::string &S)
        {
            return std::string(S.data(), S.size());
        };
        std::string n = std::to_string(i);
        if (i % 100 == 0)
            folder = tree->AddChild(top, exact("Folder " + n), MakeBulkLinkRecord());
        auto record = MakeBulkLinkRecord();
        record->URL = exact("http://www.example.com/section/page-" + n + ".html");
        record->Title = exact("Example page " + n + " about caf\u00e9s");
        record->Notes = exact("Notes for link " + n + ": a short description of the page.");
        record->Kind = lkSameWindow;
        tree->AddChild(folder, record->Title, record);
    }
    return tree;
}

// The works a measuring process can be asked for by name.
const std::pair<std::string_view, TResult (*)(std::string &)> Works[] = {
    {"read", ReadIntoTree},
    {"gumbo", GumboParse},
    {"tree", LinkTreeAlone},
};

// A measuring process: the work named Work on File, its figures written to the descriptor Out.
int MeasureHere(std::string_view Work, const std::string &File, int Out)
{
    for (const auto &[name, work] : Works)
    {
        if (name != Work)
            continue;
        TFigures f = Measure(File, work);
        return write(Out, &f, sizeof f) == sizeof f ? 0 : 1;
    }
    return 2;
}

// Works on files, each the best of Runs, each run in a fresh process: a fresh process's first touch of memory
// varies from run to run. Repeated in one process instead, a small input would find the memory its previous
// run gave back still at hand while a large one maps fresh memory every time, and the two would not be
// measured alike. The works take turns, run by run, so that a spell of load on a shared machine falls on
// all of them alike rather than on whichever happened to run then.
struct TJob
{
    std::string File;
    const char *Work; // its name in Works
};

std::vector<TFigures> BestInTurn(const std::vector<TJob> &Jobs, int Runs)
{
    std::vector<TFigures> best(Jobs.size());
    for (int run = 0; run < Runs; ++run)
    {
        for (std::size_t job = 0; job < Jobs.size(); ++job)
        {
            TFigures again = InChild(Jobs[job].File, Jobs[job].Work);
            if (run == 0 || again.Seconds < best[job].Seconds)
                best[job] = again;
        }
    }
    return best;
}

std::string Repeat(std::string_view Piece, std::size_t Bytes)
{
    std::string out;
    out.reserve(Bytes + Piece.size());
    while (out.size() < Bytes)
        out += Piece;
    return out;
}

struct TKind
{
    const char *Name;
    std::function<std::string(std::size_t)> Make;
};
} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string_view(argv[1]) == "--measure")
        return MeasureHere(argv[2], argv[3], std::atoi(argv[4]));
    std::filesystem::path dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path() / "stravio-bench-htmlread";
    std::filesystem::create_directories(dir);

    std::printf("Reading link files: parse plus walk into a link tree, beside gumbo (parse only).\n");
    std::printf("Times leave out freeing the results (shown apart); peak is the growth over the loaded text.\n\n");
    std::printf("%8s %7s | %7s %6s %9s %7s %5s %6s | %7s %6s %7s %5s | %6s %5s\n",
                "links",
                "file MB",
                "read s",
                "MB/s",
                "links/s",
                "peak MB",
                "xfile",
                "free s",
                "gumbo s",
                "MB/s",
                "peak MB",
                "xfile",
                "tree s",
                "xfile");
    double ourLargest = 0, refLargest = 0, memLargest = 0;
    double nsPerLinkSmall = 0, nsPerLinkLarge = 0;
    for (std::size_t links : {10000u, 100000u, 1000000u})
    {
        std::string file = (dir / ("links-" + std::to_string(links) + ".html")).string();
        WriteFileAtomically(file, LinkFile(links));
        double mb = std::filesystem::file_size(file) / 1e6;
        // Both readers alike, the best of three, in turn.
        const std::vector<TFigures> best = BestInTurn({{file, "read"}, {file, "gumbo"}}, 3);
        const TFigures &ours = best[0];
        const TFigures &ref = best[1];
        TFigures tree = InChild(file, "tree");
        auto peakMB = [](const TFigures &F)
        {
            return F.PeakMiB * 1.048576;
        };
        std::printf("%8zu %7.1f | %7.3f %6.1f %9.0f %7.1f %5.2f %6.3f | %7.3f %6.1f %7.1f %5.2f | %6.3f %5.2f\n",
                    links,
                    mb,
                    ours.Seconds,
                    mb / ours.Seconds,
                    links / ours.Seconds,
                    peakMB(ours),
                    peakMB(ours) / mb,
                    ours.Teardown,
                    ref.Seconds,
                    mb / ref.Seconds,
                    peakMB(ref),
                    peakMB(ref) / mb,
                    tree.Seconds,
                    peakMB(tree) / mb);
        double nsPerLink = ours.Seconds * 1e9 / links;
        if (links == 10000)
            nsPerLinkSmall = nsPerLink;
        nsPerLinkLarge = nsPerLink;
        ourLargest = mb / ours.Seconds;
        refLargest = mb / ref.Seconds;
        memLargest = peakMB(ours) / mb;
        std::filesystem::remove(file);
    }
    std::printf("(tree: the same link tree built directly, no parsing)\n");

    // Loading comes before the measured read above: the charset rule, any conversion and the line ends.
    std::printf("\nLoading the 1,000,000-link file (charset rule, conversion, line ends), best of 3:\n");
    {
        const std::string ascii = LinkFile(1000000);
        std::string utf8;
        utf8.reserve(ascii.size());
        std::size_t from = 0;
        for (std::size_t at = ascii.find("&eacute;"); at != std::string::npos; at = ascii.find("&eacute;", from))
        {
            utf8.append(ascii, from, at - from).append("\u00e9");
            from = at + 8;
        }
        utf8.append(ascii, from);

        const struct
        {
            const char *Name;
            const std::string &Text;
        } loads[] = {{"references only (Windows-1252)", ascii}, {"UTF-8 titles", utf8}};

        for (const auto &load : loads)
        {
            std::string file = (dir / "links-load.html").string();
            WriteFileAtomically(file, load.Text);
            double best = 1e30;
            for (int i = 0; i < 3; ++i)
            {
                auto start = TClock::now();
                std::string text = LoadHTMLFileText(file);
                best = std::min(best, std::chrono::duration<double>(TClock::now() - start).count());
            }
            std::printf("  %-32s %7.3f s %7.1f MB/s\n", load.Name, best, load.Text.size() / 1e6 / best);
            std::filesystem::remove(file);
        }
    }
    std::printf("\nGoals on the 1,000,000-link file:\n");
    std::printf("  throughput vs gumbo: %.1fx (goal at least 15x)  %s\n",
                ourLargest / refLargest,
                ourLargest / refLargest >= 15 ? "met" : "NOT met");
    std::printf("  cost per link, 1,000,000 vs 10,000 links: %.2fx (linear: about 1x)  %s\n",
                nsPerLinkLarge / nsPerLinkSmall,
                nsPerLinkLarge / nsPerLinkSmall <= 2 ? "met" : "NOT met");
    std::printf("  peak memory, parsed tree and link tree: %.2fx the file (goal at most 4x)  %s\n",
                memLargest,
                memLargest <= 4 ? "met" : "NOT met");

    const TKind kinds[] = {
        {"nested lists",
         [](std::size_t B)
         {
             return Repeat("<dl>", B);
         }},
        {"nested elements",
         [](std::size_t B)
         {
             return Repeat("<b>", B) + "x</b>";
         }},
        {"nested anchors",
         [](std::size_t B)
         {
             return Repeat("<a href=u>", B) + "t</a>";
         }},
        {"unmatched end tags",
         [](std::size_t B)
         {
             return Repeat("<b>", B / 8) + Repeat("</x>", B * 7 / 8);
         }},
        {"long attribute list",
         [](std::size_t B)
         {
             return "<a" + Repeat(" x=1", B) + " href=u>t</a>";
         }},
        {"run of &",
         [](std::size_t B)
         {
             return "<a href=\"" + Repeat("&", B / 2) + "\">" + Repeat("&", B / 2) + "</a>";
         }},
        {"run of &#",
         [](std::size_t B)
         {
             return "<a href=u>" + Repeat("&#", B) + "</a>";
         }},
        // Raw text full of markup-like pieces, as generated pages carry data in scripts.
        {"raw text (a script)",
         [](std::size_t B)
         {
             return "<script>" + Repeat("if (a<b) s = \"<a href='x'>y</a></scrip\" + '</b>';\n", B) + "</script>";
         }},
    };
    // Runs of a few hundredths of a second: more of them, so that the best is a quiet one at both sizes. On a
    // shared machine a spell of load spoils more of the longer runs, which would tilt the ratio upwards.
    constexpr int KindRuns = 21;
    std::printf("\nInputs that could be slow by construction (parse plus walk, best of %d rounds of fresh processes "
                "with every input in each; goal: 8 MiB at most 10x 1 MiB):\n",
                KindRuns);
    std::printf("%-26s %10s %10s %8s\n", "kind", "1 MiB s", "8 MiB s", "ratio");
    // Every input takes its turn in every round, so that a spell of load on the machine falls on one round of
    // every kind rather than on all the runs of whichever kind happened to be measured then.
    std::vector<TJob> jobs;
    for (const TKind &kind : kinds)
    {
        for (std::size_t size : {std::size_t(1) << 20, std::size_t(8) << 20})
        {
            const std::string file = (dir / ("kind-" + std::to_string(jobs.size()) + ".html")).string();
            WriteFileAtomically(file, kind.Make(size));
            jobs.push_back({file, "read"});
        }
    }
    const std::vector<TFigures> best = BestInTurn(jobs, KindRuns);
    for (const TJob &job : jobs)
        std::filesystem::remove(job.File);
    for (std::size_t k = 0; k < std::size(kinds); ++k)
    {
        const double smallSeconds = best[2 * k].Seconds;
        const double largeSeconds = best[2 * k + 1].Seconds;
        std::printf("%-26s %10.4f %10.4f %8.2f  %s\n",
                    kinds[k].Name,
                    smallSeconds,
                    largeSeconds,
                    largeSeconds / smallSeconds,
                    largeSeconds / smallSeconds <= 10 ? "met" : "NOT met");
    }
    return 0;
}
