// The main frame with the real Qt WebEngine browser: a link file on disk is loaded, and its title comes
// back through the navigate-complete path into the current link.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "app/uHWTController.h"
#include "linktree/uLinkFrame.h"
#include "linktree/umainFrame.h"
#include "platform/uDialogs.h"
#include "platform/uPreviewBrowser.h"
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
bool WaitFor(const std::function<bool()> &Done)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done() && clock.elapsed() < 30000)
        QTest::qWait(20);
    return Done();
}

TEST(WebPreviewTest, SavedLinkFileReportsItsTitle)
{
    fs::path dir = fs::temp_directory_path() / ("stravio-webpreview-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    TJSController settings(dir.string());
    TScriptedDialogs dialogs;
    {
        TmainFrame frame(settings, dialogs);
        frame.resize(800, 600);
        frame.show();
        frame.NewTree();
        TLinkTreeNode *link = frame.AddLink();
        link->Record()->URL = "http://a.org";
        std::vector<std::string> before;
        frame.WebBrowser->OnBeforeNavigate = [&](const std::string &Address)
        {
            before.push_back(Address);
            frame.WebBrowserBeforeNavigate2(Address);
        };

        // Save shows the written link file; the first completed navigation reports its title to the link.
        fs::path saved = dir / "links.htm";
        frame.SaveTree(saved.string(), nullptr);
        ASSERT_TRUE(WaitFor([&] { return !frame.WebBrowser->OnNavigateComplete; }));
        EXPECT_EQ(frame.WebBrowser->LocationURL(), "file://" + saved.string());
        EXPECT_FALSE(frame.WebBrowser->LocationName().empty());
        EXPECT_EQ(link->Record()->Title, frame.WebBrowser->LocationName());
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.front(), "file://" + saved.string());

        // A page taken in as a favourite attaches the handler again, and its own title comes through.
        fs::path titled = dir / "titled.htm";
        std::ofstream(titled, std::ios::binary) << "<html><head><title>Saved Links</title></head>"
                                                   "<body><h1>Saved Links</h1></body></html>\r\n";
        frame.TakeURL(titled.string());
        frame.WebBrowser->Navigate(titled.string());
        EXPECT_TRUE(WaitFor([&] { return link->Record()->Title == "Saved Links"; }));
        EXPECT_EQ(link->Caption(), "Saved Links");
        EXPECT_EQ(link->Record()->URL, titled.string());
        EXPECT_FALSE(frame.WebBrowser->OnNavigateComplete);
    }
    fs::remove_all(dir);
}
} // namespace
