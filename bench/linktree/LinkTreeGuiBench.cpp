// Figures for the editor's working area: opening a link file of 10,000 to 100,000 links through the main
// frame into the tree view and showing it, selecting a node, and deleting 10,000 selected nodes.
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
#include <unistd.h>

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

void Run(int Links, const fs::path &Dir)
{
    fs::path file = Dir / ("bench-" + std::to_string(Links) + ".htm");
    std::ofstream(file, std::ios::binary) << LinkFile(Links);

    TJSController settings(Dir.string());
    TScriptedDialogs dialogs;
    TmainFrame frame(settings, dialogs, std::make_unique<TFakePreviewBrowser>());
    frame.resize(1000, 700);
    frame.show();
    frame.NewTree();
    Settle();

    auto start = TClock::now();
    frame.LoadTree(file.string(), nullptr);
    TLinkTree &tree = frame.Tree();
    frame.LinkTreeView->expand(frame.LinkTreeView->IndexOf(tree.Root()));
    frame.LinkTreeView->repaint();
    Settle();
    double load = MillisecondsSince(start);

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

    std::printf("%7d links: load and show %8.1f ms   select %6.2f ms   delete %5d selected %8.1f ms   (%zu nodes "
                "left)\n",
                Links,
                load,
                select,
                marked,
                remove,
                tree.Count());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    fs::path dir = fs::temp_directory_path() / ("stravio-guibench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::printf("Goals: load and show 100,000 links under 1 s, a selection under 50 ms, deleting 10,000 "
                "under 1 s, linear growth\n");
    for (int links : {10000, 30000, 100000})
        Run(links, dir);
    fs::remove_all(dir);
    return 0;
}
