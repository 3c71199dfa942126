// Figures for the find field over 1,000,000 links in the editor's working area: each keystroke typed into the
// field, from the text's change until the filtered tree view has painted, and clearing the field again.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <QApplication>
#include <QLineEdit>

#include "app/uHWTController.h"
#include "linktree/uLinkTree.h"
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

// LinkFile indexes this list with a literal 16, so the number of entries and that literal must
// change together.
const char *const Words[] = {"News",
                             "Wiki",
                             "Recipes",
                             "Music",
                             "Travel",
                             "Science",
                             "Linux",
                             "Forum",
                             "Garden",
                             "Photo",
                             "Weather",
                             "Maps",
                             "Sports",
                             "Books",
                             "Movies",
                             "School"};

// Folders of 100 links; every link's title has two words and a number, every fourth has notes.
std::string LinkFile(int Links)
{
    // The outer list stays open for the whole file; each folder's list is closed by the next
    // folder's heading, and the last one by the return below.
    std::string text = "<html><body>\r\n<h1>Bench</h1>\r\n<dl>\r\n";
    for (int i = 0; i < Links; ++i)
    {
        if (i % 100 == 0)
            text +=
                std::string(i > 0 ? "</dl>\r\n" : "") + "<h2>Folder " + std::to_string(i / 100) + "</h2>\r\n<dl>\r\n";
        // The first word changes with each link and the second after every 16, so all 256 pairs
        // recur every 256 links. Link 1274 becomes "Weather School 1274", a title that holds all
        // three parts of the query typed in main.
        text += "<dt><a href=\"http://site" + std::to_string(i) + ".example.org/\">" + Words[i % 16] + " "
                + Words[(i / 16) % 16] + " " + std::to_string(i) + "</a>\r\n";
        if (i % 4 == 0)
            text += "<dd>Read later, found through " + std::string(Words[(i / 7) % 16]) + "\r\n";
    }
    return text + "</dl>\r\n</dl>\r\n</body></html>\r\n";
}
} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when constructed. A value
    // set by the caller is kept, so the run can also be watched on a real display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const TTempDir temp{"stravio-findbench"};
    const fs::path dir = temp.Path();
    fs::path file = dir / "bench.htm";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadTree reads it.
    std::ofstream(file, std::ios::binary) << LinkFile(1000000);

    // The directory, settings and dialogs are declared before the frame and so are destroyed after
    // it.
    TJSController settings(dir.string());
    TScriptedDialogs dialogs;
    TmainFrame frame(settings, dialogs, std::make_unique<TFakePreviewBrowser>());
    frame.resize(1000, 700);
    frame.show();
    frame.LoadTree(file.string(), nullptr);
    // With the root open its rows are laid out and painted, and handling the events here keeps
    // that first paint out of the first keystroke's time.
    frame.LinkTreeView->expand(frame.LinkTreeView->IndexOf(frame.Tree().Root()));
    QApplication::processEvents();

    std::printf("Goal: each keystroke of a find over 1,000,000 links shows its filtered view within 200 ms\n");
    // Ctrl+F: the field takes the focus, and the finder folds the tree's text then, before the first key.
    frame.activateWindow();
    frame.FindEdit->setFocus();
    QApplication::processEvents();
    const std::string typed = "weather sch 12";
    double worst = 0;
    for (std::size_t length = 1; length <= typed.size(); ++length)
    {
        auto start = TClock::now();
        // Sets the whole prefix at once instead of sending key events. Each prefix differs from
        // the one before, so the field reports a change each time.
        frame.FindEdit->setText(QString::fromStdString(typed.substr(0, length)));
        double filtered = MillisecondsSince(start); // the finder, the model's rows and the view's layout
        // Paints at once rather than waiting for a scheduled update; the events still queued are
        // then handled before the clock is read, so ms covers filtering and paint together.
        frame.LinkTreeView->repaint();
        QApplication::processEvents();
        double ms = MillisecondsSince(start);
        worst = std::max(worst, ms);
        // Printed after ms is taken, so counting the rows and writing the line cost the keystroke
        // nothing.
        std::printf("  \"%s\": %.1f ms (%.1f ms before the paint), %d rows at the top level\n",
                    typed.substr(0, length).c_str(),
                    ms,
                    filtered,
                    frame.LinkTreeView->model()->rowCount(frame.LinkTreeView->IndexOf(frame.Tree().Root())));
    }
    // Timed up to the finished paint like a keystroke, but reported by itself: it does not enter
    // worst and has no goal.
    auto start = TClock::now();
    frame.ClearFind();
    frame.LinkTreeView->repaint();
    QApplication::processEvents();
    double clear = MillisecondsSince(start);
    std::printf("find in the editor on 1,000,000 links: the slowest keystroke shown in %.1f ms "
                "(goal 200 ms: %s); clearing the field %.1f ms\n",
                worst,
                worst <= 200 ? "met" : "MISSED",
                clear);
    return 0;
}
