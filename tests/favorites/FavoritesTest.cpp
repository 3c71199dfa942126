// Tests of the Favorites menu on a real menu bar over a real favorites folder.
#include "favorites/Favorites.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "common/StringFns.h"
#include "favorites/uFavoritesFolder.h"
#include "platform/uDialogs.h"
#include "platform/uFakePreviewBrowser.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

// Keeps one QApplication alive for the whole test program. Qt widgets cannot be created without
// one, and a process may have only one at a time.
class TQtEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Has to come before the application is constructed, because Qt picks its platform plugin
        // then. A value set by the caller is kept; otherwise the tests run without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps references to argc and argv, which must stay valid for
        // as long as it exists.
        static int argc = 1;
        static char name[] = "stravio_favorites_tests";
        static char *argv[] = {name, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
    }

    void TearDown() override
    {
        // Destroys the application while the program is still running normally, not during the
        // destruction of static objects.
        FApp.reset();
    }

private:
    std::unique_ptr<QApplication> FApp;
};

// Runs during static initialization, before main. GoogleTest takes ownership of the environment,
// so it must not be deleted here.
testing::Environment *const QtEnvironment = testing::AddGlobalTestEnvironment(new TQtEnvironment);

// One line per entry, submenus indented under their caption; "-" is a separator, "[off]" a disabled entry.
std::string Dump(const QMenu *Menu, int Depth = 0)
{
    // Calls itself for each submenu with a greater depth, two blanks a level, so a whole menu can
    // be compared as one string.
    std::string out;
    for (const QAction *action : Menu->actions())
    {
        out += std::string(2 * Depth, ' ');
        out += action->isSeparator() ? "-" : action->text().toStdString();
        if (!action->isEnabled())
            out += " [off]";
        out += "\n";
        if (const QMenu *sub = action->menu<QMenu *>())
            out += Dump(sub, Depth + 1);
    }
    return out;
}

// Titles in bar order. The ampersands that mark shortcut keys are kept, so "&File" has to be
// written that way in the tests.
std::vector<std::string> TopMenus(const QMenuBar &Bar)
{
    std::vector<std::string> names;
    for (const QAction *action : Bar.actions())
        names.push_back(action->text().toStdString());
    return names;
}

// Looks at one level only and needs the exact text, ampersands and dots included. Returns the
// first match, or null if there is none.
QAction *Find(const QMenu *Menu, const std::string &Text)
{
    for (QAction *action : Menu->actions())
        if (action->text().toStdString() == Text)
            return action;
    return nullptr;
}

// Wires the menu to a real folder with scripted dialogs and a fake browser. BuildMenu is left to
// each test, so that it can change settings or fill the folder first.
class FavoritesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(FDir / "fav");
        for (const char *name : {"&File", "&Edit", "&Options", "&Node", "&Help"})
            FBar.addMenu(name);
        // Only addresses are handed over here. The bar, dialogs and browser are declared above
        // FFavorites and so are destroyed after it.
        FFavorites.MainMenu = &FBar;
        FFavorites.Menupos = 2;
        FFavorites.Options = AddFavorites | OrganizeFavorites | ImportFavorites | ExportFavorites;
        FFavorites.Dialogs = &FDialogs;
        FFavorites.Webbrowser = &FBrowser;
        FFavorites.FavoritesFolder = (FDir / "fav").string();
        FFavorites.BrowserVersion = "11.0";
        // Records what would be opened, so no real file manager starts.
        SetShellOpenHook([this](const std::string &Target) { FOpened.push_back(Target); });
    }

    void TearDown() override
    {
        // The hook captures this fixture and is set outside it, so leaving it in place would let a
        // later call reach a destroyed object.
        SetShellOpenHook(nullptr);
    }

    // Name may contain folders, as in "alpha/sub/x.url"; they are created on the way.
    void Shortcut(const std::string &Name, const std::string &Url)
    {
        const fs::path file = FDir / "fav" / Name;
        fs::create_directories(file.parent_path());
        WriteShortcut(file.string(), Url);
    }

    // Usable only after BuildMenu, since the tests reach the root entry only once the menu has
    // been built.
    QMenu *Root()
    {
        return FFavorites.RootItem()->menu<QMenu *>();
    }

    TTempDir FTemp{"stravio-favorites"}; // first, so that it goes after everything that works in it
    fs::path FDir = FTemp.Path();
    QMenuBar FBar;
    TScriptedDialogs FDialogs;
    TFakePreviewBrowser FBrowser;
    // Declared after everything it points to, which the order of destruction depends on.
    TFavorites FFavorites;
    std::vector<std::string> FOpened;
};

TEST_F(FavoritesTest, MirrorsTheFolderBelowTheFixedEntries)
{
    fs::create_directories(FDir / "fav/Beta");
    fs::create_directories(FDir / "fav/.cache/inside");
    fs::create_directories(FDir / "fav/Tools & more");
    Shortcut("alpha/sub/x.url", "http://x/");
    Shortcut("alpha/b.url", "http://b/");
    Shortcut(std::string(45, 'L') + ".url", "http://long/");
    Shortcut("News.URL", "http://news/");
    Shortcut("a.url", "http://a/");
    // The link leads from "sub" back to its own parent folder. The menu must leave it out, so
    // "sub" shows only x.
    fs::create_directory_symlink(FDir / "fav/alpha", FDir / "fav/alpha/sub/loop");

    FFavorites.BuildMenu();

    // Position 2 is where the menu was asked to go, counted from 1, so it becomes the second
    // title.
    EXPECT_EQ(TopMenus(FBar), (std::vector<std::string>{"&File", "Favorites", "&Edit", "&Options", "&Node", "&Help"}));
    // After building, the property holds the actual index counted from 0, so the 2 set before
    // reads back as 1.
    EXPECT_EQ(FFavorites.Menupos, 1);
    // On each level folders come before shortcuts, each group sorted without case. The hidden
    // folder is missing. An ampersand in a name is doubled, because Qt would otherwise take it as
    // a shortcut-key mark. A folder without entries gets a disabled placeholder, so its submenu is
    // never blank, and 45 letters are cut to 40 plus dots.
    EXPECT_EQ(Dump(Root()),
              "&Add to Favorites ...\n"
              "&Organize Favorites ...\n"
              "-\n"
              "&Import Favorites ...\n"
              "&Export Favorites ...\n"
              "-\n"
              "alpha\n"
              "  sub\n"
              "    x\n"
              "  b\n"
              "Beta\n"
              "  ( Empty ) [off]\n"
              "Tools && more\n"
              "  ( Empty ) [off]\n"
              "a\n"
                  + std::string(40, 'L')
                  + "...\n"
                    "News\n");
    EXPECT_EQ(FFavorites.GetItemURL(Find(Root(), "News")), "http://news/");
}

// Options and Version are the inputs, and Menu is the complete dump expected for them.
struct TFixedCase
{
    const char *Name;
    TOptions Options;
    std::string Version;
    std::string Menu; // of an empty favorites folder
};

// Combines the existing fixture with the parameter interface. TestWithParam would bring in a
// second testing::Test base.
class FavoritesFixedEntriesTest : public FavoritesTest, public testing::WithParamInterface<TFixedCase>
{
};

TEST_P(FavoritesFixedEntriesTest, FollowOptionsAndBrowserVersion)
{
    // Replaces the values from SetUp; this has to happen before BuildMenu, which reads them.
    FFavorites.Options = GetParam().Options;
    FFavorites.BrowserVersion = GetParam().Version;
    FFavorites.BuildMenu();
    EXPECT_EQ(Dump(Root()), GetParam().Menu);
}

// Import and export need both their option and a version above 4, so 4.72 or a missing version
// hides them. Each group of fixed entries brings its own separator. The placeholder for an empty
// folder appears only when no fixed entry is shown either.
const TFixedCase FixedCases[] = {
    {"NoOptionsShowsEmpty", 0, "11", "( Empty ) [off]\n"},
    {"AddOnly", AddFavorites, "11", "&Add to Favorites ...\n-\n"},
    {"ImportExportNeedVersionAbove4", ImportFavorites | ExportFavorites, "4.72", "( Empty ) [off]\n"},
    {"ExportOnly", ExportFavorites, "5", "&Export Favorites ...\n-\n"},
    {"MissingVersion", AddFavorites | ImportFavorites, "", "&Add to Favorites ...\n-\n"},
};

INSTANTIATE_TEST_SUITE_P(Options, FavoritesFixedEntriesTest, testing::ValuesIn(FixedCases), TRowName());

TEST_F(FavoritesTest, MenuposBeyondTheMenusPutsFavoritesLast)
{
    // The bar has five menus, so 10 is past the end. The new menu is appended and its real index,
    // 5, is written back.
    FFavorites.Menupos = 10;
    FFavorites.BuildMenu();
    EXPECT_EQ(TopMenus(FBar).back(), "Favorites");
    EXPECT_EQ(FFavorites.Menupos, 5);
}

TEST_F(FavoritesTest, ChoosingAFavoriteAsksTheHandlerThenNavigates)
{
    Shortcut("go.url", "http://go/");
    Shortcut("stay.url", "http://stay/");
    fs::create_directories(FDir / "fav");
    // A listed shortcut without the expected section, so its address reads as empty.
    std::ofstream(FDir / "fav/broken.url") << "not a shortcut";
    FFavorites.BuildMenu();

    std::vector<std::pair<std::string, bool>> asked;
    // Allow comes in with a default that the handler may change. It is recorded before being
    // changed, so the list shows what the menu proposed.
    FFavorites.OnNavigate = [&](TAbstractFavorites *Sender, const std::string &Url, bool &Allow)
    {
        EXPECT_EQ(Sender, &FFavorites);
        asked.emplace_back(Url, Allow);
        if (Url == "http://stay/")
            Allow = false;
    };
    Find(Root(), "go")->trigger();
    Find(Root(), "stay")->trigger();
    Find(Root(), "broken")->trigger();
    // The handler is asked for all three. Allow starts as true for a real address and as false for
    // the empty one, which therefore does not navigate unless a handler says so.
    EXPECT_EQ(asked,
              (std::vector<std::pair<std::string, bool>>{{"http://go/", true}, {"http://stay/", true}, {"", false}}));
    // "stay" was refused by the handler and "broken" by its default, and neither refusal is
    // reported to the user.
    EXPECT_EQ(FBrowser.Navigations, (std::vector<std::string>{"http://go/"}));
    EXPECT_TRUE(FDialogs.Messages.empty());
}

TEST_F(FavoritesTest, WithoutBrowserFavoritesAndAddOnlyComplain)
{
    Shortcut("go.url", "http://go/");
    // Set before BuildMenu. The entries are still built and enabled; the missing browser only
    // matters when one is chosen.
    FFavorites.Webbrowser = nullptr;
    FFavorites.BuildMenu();
    bool called = false;
    FFavorites.OnNavigate = [&](TAbstractFavorites *, const std::string &, bool &)
    {
        called = true;
    };
    Find(Root(), "go")->trigger();
    Find(Root(), "&Add to Favorites ...")->trigger();
    // The handler is asked even without a browser, so a program can handle the address itself.
    EXPECT_TRUE(called);
    ASSERT_EQ(FDialogs.Messages.size(), 2u);
    for (const auto &message : FDialogs.Messages)
        EXPECT_EQ(message.Text, "No Webbrowser connected to Favorites-menu");
    // Add must complain before it writes anything: the folder still holds only the original
    // shortcut.
    EXPECT_EQ(ListFavoriteShortcuts(FFavorites.FavoritesFolder), std::vector<std::string>{"go.url"});
}

TEST_F(FavoritesTest, AddWritesAShortcutForTheShownPage)
{
    // Points to a folder that does not exist, to show that building the menu does not create it
    // and that the first successful Add does.
    FFavorites.FavoritesFolder = (FDir / "not-yet").string();
    FFavorites.BuildMenu();
    QAction *add = Find(Root(), "&Add to Favorites ...");
    add->trigger(); // no page shown yet: nothing happens
    EXPECT_FALSE(fs::exists(FDir / "not-yet"));

    // Two steps, because the page has a title to name the shortcut only once the navigation is
    // complete.
    FBrowser.Navigate("http://example.org/page");
    FBrowser.CompleteNavigation("Example / Page");
    add->trigger();
    add->trigger();
    // The slash in the title becomes an underscore, so it cannot act as a folder separator. The
    // second Add does not recognize the same address; it writes another file with the next free
    // number.
    EXPECT_EQ(ReadShortcutURL((FDir / "not-yet/Example _ Page.url").string()), "http://example.org/page");
    EXPECT_EQ(ReadShortcutURL((FDir / "not-yet/Example _ Page (2).url").string()), "http://example.org/page");
    EXPECT_TRUE(FDialogs.Messages.empty());
}

TEST_F(FavoritesTest, OrganizeOpensTheFolderInTheFileManager)
{
    // The folder is missing at first. It has to be created before it is opened, as there would be
    // nothing to show otherwise.
    FFavorites.FavoritesFolder = (FDir / "fresh").string();
    FFavorites.BuildMenu();
    Find(Root(), "&Organize Favorites ...")->trigger();
    EXPECT_EQ(FOpened, (std::vector<std::string>{(FDir / "fresh").string()}));
    EXPECT_TRUE(fs::is_directory(FDir / "fresh"));
}

TEST_F(FavoritesTest, ImportAndExportGoThroughTheFileDialogs)
{
    Shortcut("kept.url", "http://kept/");
    FFavorites.BuildMenu();
    const std::string exported = (FDir / "out.html").string();
    // Queues the answer for the next file dialog. It must be there before the entry is triggered,
    // because the dialog is answered during that call.
    FDialogs.FileAnswers.push_back(exported);
    Find(Root(), "&Export Favorites ...")->trigger();
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_EQ(FDialogs.FileQuestions.back().What, "save");

    // The temporary stream closes at the end of the statement, so the import finds the complete
    // file.
    std::ofstream(FDir / "in.html") << "<DL><DT><H3>Imported</H3><DL><DT><A HREF=\"http://new/\">New</A></DL></DL>";
    FDialogs.FileAnswers.push_back((FDir / "in.html").string());
    Find(Root(), "&Import Favorites ...")->trigger();
    EXPECT_EQ(ReadShortcutURL((FDir / "fav/Imported/New.url").string()), "http://new/");
    EXPECT_EQ(FDialogs.FileQuestions.back().What, "open");

    // Cancelled dialogs do nothing.
    Find(Root(), "&Import Favorites ...")->trigger();
    // No answers are queued any more, and the scripted dialogs treat that as a cancel.
    Find(Root(), "&Export Favorites ...")->trigger();
    // Two answered and two cancelled questions: the dialog is still shown each time.
    EXPECT_EQ(FDialogs.FileQuestions.size(), 4u);
}

TEST_F(FavoritesTest, FailuresReachTheTopLevelHandler)
{
    FFavorites.BuildMenu();
    std::vector<std::string> errors;
    // Receives the exception object itself, so errors raised while an entry runs do not travel on
    // through Qt's signal handling.
    FFavorites.OnError = [&](const std::exception &Error)
    {
        errors.push_back(Error.what());
    };
    const std::string missing = (FDir / "missing.html").string();
    FDialogs.FileAnswers.push_back(missing);
    Find(Root(), "&Import Favorites ...")->trigger();
    // The message names the file and the system's reason, which a user needs to correct the
    // choice.
    EXPECT_EQ(errors, (std::vector<std::string>{"Cannot open file " + missing + ": No such file or directory"}));

    // Without a handler the message still reaches the user.
    FFavorites.OnError = nullptr;
    FDialogs.FileAnswers.push_back(missing);
    Find(Root(), "&Import Favorites ...")->trigger();
    // Exactly one message: the earlier failure went to the handler alone and showed no dialog of
    // its own.
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
}

} // namespace
