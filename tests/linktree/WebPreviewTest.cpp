// The main frame with the real Qt WebEngine browser: a link file on disk is loaded, and its title comes
// back through the navigate-complete path into the current link.
#include <filesystem>
#include <fstream>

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
TEST(WebPreviewTest, SavedLinkFileReportsItsTitle)
{
    fs::path dir = fs::temp_directory_path() / ("stravio-webpreview-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path file = dir / "links.htm";
    std::ofstream(file, std::ios::binary) << "<html><head><title>Saved Links</title></head>\r\n"
                                             "<body><h1>Saved Links</h1><dl><dt><a href=\"http://a.org\">A</a>"
                                             "</dl></body></html>\r\n";
    TJSController settings(dir.string());
    TScriptedDialogs dialogs;
    {
        TmainFrame frame(settings, dialogs);
        frame.resize(800, 600);
        frame.show();
        frame.NewTree();
        TLinkTreeNode *link = frame.AddLink();
        std::vector<std::string> before;
        frame.WebBrowser->OnBeforeNavigate = [&](const std::string &Address)
        {
            before.push_back(Address);
            frame.WebBrowserBeforeNavigate2(Address);
        };

        frame.WebBrowser->Navigate(file.string());
        QElapsedTimer clock;
        clock.start();
        while (link->Record()->Title != "Saved Links" && clock.elapsed() < 30000)
            QTest::qWait(20);
        EXPECT_EQ(link->Record()->Title, "Saved Links");
        EXPECT_EQ(link->Caption(), "Saved Links");
        EXPECT_EQ(frame.WebBrowser->LocationName(), "Saved Links");
        EXPECT_EQ(frame.WebBrowser->LocationURL(), "file://" + file.string());
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(before.front(), "file://" + file.string());
        // The handler detached itself after the navigation it saw.
        EXPECT_FALSE(frame.WebBrowser->OnNavigateComplete);
    }
    fs::remove_all(dir);
}
} // namespace
