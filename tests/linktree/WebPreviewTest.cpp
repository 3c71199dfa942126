// The main frame with the real Qt WebEngine browser: pages on disk are loaded, and their titles come back
// through the navigate-complete path, into the link they were loaded for only.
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
#include "tests/support/TempDir.h"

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

// A page's title reaches only the link it was loaded for, only while that link has no title of its own, and a
// title typed while the page loads is kept.
TEST(WebPreviewTest, APageTitleFillsOnlyAnEmptyTitleOfItsOwnLink)
{
    const TTempDir temp{"stravio-webpreview"}; // "web" in the directory's name matters below
    const fs::path dir = temp.Path();
    fs::path titled = dir / "titled.htm";
    std::ofstream(titled, std::ios::binary) << "<html><head><title>Saved Links</title></head>"
                                               "<body><h1>Saved Links</h1></body></html>\r\n";
    TJSController settings(dir.string());
    settings.NavigateWhileAdding = true;
    TScriptedDialogs dialogs;
    {
        TmainFrame frame(settings, dialogs);
        frame.resize(800, 600);
        frame.show();
        frame.NewTree();
        int completed = 0;
        frame.WebBrowser->OnNavigateComplete = [&]
        {
            ++completed;
            frame.WebBrowserNavigateComplete2();
        };
        auto loaded = [&](int Before)
        {
            return WaitFor([&] { return completed > Before; });
        };

        // Save shows the written file; its title names no link.
        TLinkTreeNode *link = frame.AddLink();
        const std::string title = link->Record()->Title.str();
        fs::path saved = dir / "links.htm";
        int before = completed;
        frame.SaveTree(saved.string(), nullptr);
        ASSERT_TRUE(loaded(before));
        EXPECT_EQ(frame.WebBrowser->LocationURL(), "file://" + saved.string());
        EXPECT_EQ(link->Record()->Title, title);

        // A link without a title that is previewed takes the page's title; its file address, with "web" in
        // its directory's name, is previewed as it is.
        TLinkFrame::SetFieldText(frame.LinkFrame->TitleMemo, "");
        before = completed;
        frame.TakeURL("file://" + titled.string());
        frame.PreviewLink(link->Record());
        ASSERT_TRUE(loaded(before));
        EXPECT_EQ(link->Record()->Title, "Saved Links");
        EXPECT_EQ(link->Caption(), "Saved Links");

        // A title the user types while the page loads stays.
        TLinkTreeNode *typed = frame.AddLink();
        TLinkFrame::SetFieldText(frame.LinkFrame->TitleMemo, "");
        before = completed;
        frame.TakeURL("file://" + titled.string());
        frame.PreviewLink(typed->Record());
        TLinkFrame::SetFieldText(frame.LinkFrame->TitleMemo, "Mine");
        ASSERT_TRUE(loaded(before));
        EXPECT_EQ(frame.WebBrowser->LocationName(), "Saved Links");
        EXPECT_EQ(typed->Record()->Title, "Mine");
        EXPECT_EQ(typed->Caption(), "Mine");
    }
}
} // namespace
