// Figures for the editor's working area: opening a link file of 10,000 to 1,000,000 links through the main
// frame into the tree view and showing it (time and peak memory beside the file's size), selecting a node,
// deleting a tenth of the links as a selection, then New on the tree that is left and closing the frame.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>

#include "app/uHWTController.h"
#include "linktree/uZQDCTreeView.h"
#include "linktree/umainFrame.h"
#include "platform/uDialogs.h"
#include "platform/uFakePreviewBrowser.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{
using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// A link file as the editor writes it: a root heading, then folders of 100 links each.
std::string LinkFile(int Links)
{
    std::string text = "<html><head><title>Bench</title></head><body>\r\n<h1>Bench</h1>\r\n<dl>\r\n";
    for (int i = 0; i < Links; ++i)
    {
        if (i % 100 == 0)
        {
            if (i > 0)
                text += "</dl>\r\n";
            text += "<h2>Folder " + std::to_string(i / 100) + "</h2>\r\n<dl>\r\n";
        }
        text += "<dt><a href=\"http://example.org/page" + std::to_string(i) + ".htm\">Page " + std::to_string(i)
                + "</a>\r\n<dd>Notes for page " + std::to_string(i) + "\r\n";
    }
    text += "</dl>\r\n</dl>\r\n</body></html>\r\n";
    return text;
}

void Settle()
{
    QApplication::processEvents();
}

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

void Run(int Links, const fs::path &Dir)
{
    fs::path file = Dir / ("bench-" + std::to_string(Links) + ".htm");
    std::ofstream(file, std::ios::binary) << LinkFile(Links);

    const double fileMB = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);

    TJSController settings(Dir.string());
    TScriptedDialogs dialogs;
    auto owned = std::make_unique<TmainFrame>(settings, dialogs, std::make_unique<TFakePreviewBrowser>());
    TmainFrame &frame = *owned;
    frame.resize(1000, 700);
    frame.show();
    frame.NewTree();
    Settle();

    const long before = StatusKB("VmRSS");
    ResetPeak();
    auto start = TClock::now();
    frame.LoadTree(file.string(), nullptr);
    TLinkTree &tree = frame.Tree();
    frame.LinkTreeView->expand(frame.LinkTreeView->IndexOf(tree.Root()));
    frame.LinkTreeView->repaint();
    Settle();
    double load = MillisecondsSince(start);
    const double peakMB = static_cast<double>(StatusKB("VmHWM") - before) / 1024.0;

    // A link deep in the middle of the tree: the view opens its folder and scrolls to it.
    TLinkTreeNode *middle = tree.NodeAt(tree.Count() / 2);
    start = TClock::now();
    tree.SetSelected(middle);
    frame.LinkTreeView->repaint();
    Settle();
    double select = MillisecondsSince(start);

    // Every tenth link, 10,000 at 100,000 links, selected as Ctrl+click would.
    int wanted = Links / 10;
    int marked = 0;
    for (std::size_t i = 0; i < tree.Count() && marked < wanted; ++i)
    {
        TLinkTreeNode *node = tree.NodeAt(i);
        if (node->Count() == 0 && i % 10 == 0)
        {
            tree.SetNodeSelected(node, true);
            ++marked;
        }
    }
    Settle();
    start = TClock::now();
    frame.DeleteSelection();
    frame.LinkTreeView->repaint();
    Settle();
    double remove = MillisecondsSince(start);
    const std::size_t left = tree.Count();

    start = TClock::now();
    frame.NewTree();
    frame.LinkTreeView->repaint();
    Settle();
    double renew = MillisecondsSince(start);

    // Closing on a full tree: a second load, then the frame goes.
    frame.LoadTree(file.string(), nullptr);
    Settle();
    start = TClock::now();
    owned.reset();
    Settle();
    double close = MillisecondsSince(start);

    const double peakRatio = peakMB / fileMB;
    // Both goals are a 1,000,000-link file's; the smaller files show how the figures grow.
    std::printf("%7d links: load and show %8.1f ms (%s)  peak %7.1f MB = %4.2fx the file (%s) | select "
                "%6.2f ms | delete %6d selected %8.1f ms (%zu nodes left) | New %6.1f ms (goal <= 100) %s | close "
                "%6.1f ms (goal <= 100) %s\n",
                Links,
                load,
                Links < 1000000 ? "-"
                : load <= 1000  ? "goal <= 1000: met"
                                : "goal <= 1000: MISSED",
                peakMB,
                peakRatio,
                Links < 1000000  ? "-"
                : peakRatio <= 3 ? "goal <= 3: met"
                                 : "goal <= 3: MISSED",
                select,
                marked,
                remove,
                left,
                renew,
                renew <= 100 ? "met" : "MISSED",
                close,
                close <= 100 ? "met" : "MISSED");
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TTempDir temp{"stravio-guibench"};
    const fs::path dir = temp.Path();
    std::printf("Goals: load and show 1,000,000 links within 1 s with a peak of at most 3x the file, a selection "
                "under 50 ms, deleting a tenth under 1 s, New and closing within 0.1 s, linear growth\n");
    for (int links : {10000, 100000, 1000000})
        Run(links, dir);
    return 0;
}
