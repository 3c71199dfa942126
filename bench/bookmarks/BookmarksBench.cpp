// Trees that travel: the bookmark export of 1,000,000 links beside the link-file writer, the import of a
// 100,000-bookmark Firefox profile, and the check of 1,000 links on a local HTTP server.
//
// bench_bookmarks [DIR]   (files go to DIR, by default the system's temporary directory)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sqlite3.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "bookmarks/uBookmarkExport.h"
#include "bookmarks/uBrowserProfiles.h"
#include "bookmarks/uLinkChecker.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include "tests/bookmarks/LoopbackHttpServer.h"

namespace fs = std::filesystem;

namespace
{
using TClock = std::chrono::steady_clock;

// Times three jobs and prints one line for each, with the figure and a verdict against its goal.
// Each job prepares its input outside the clock, hands only the work itself to BestOfThree, and
// prints once the three runs are over. The jobs share nothing but the directory for their files,
// and the link check uses no files at all. The main function creates the Qt application first,
// because the check waits in an event loop.
double Seconds(TClock::time_point Start)
{
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// Keeps the shortest of three runs, since other work on the machine can only lengthen a run. Run
// is called three times, so it must start from the same state each time.
template <typename F>
double BestOfThree(F Run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i)
    {
        auto start = TClock::now();
        Run();
        best = std::min(best, Seconds(start));
    }
    return best;
}

const char *Verdict(bool Met)
{
    return Met ? "met" : "MISSED";
}

// The writer benchmark's tree: folders of 100 links, ten to a group, groups under one top folder.
void BuildTree(TLinkTree &Tree, std::size_t Links)
{
    // The outer folders must exist before the inner ones: link 0 opens Group 0 and Folder 0, link
    // 100 opens Folder 1 in the same group, and link 1000 opens Group 1 and then Folder 10 inside
    // it.
    TLinkTreeNode *top = Tree.AddChild(nullptr, "Bookmarks");
    top->SetImages(true);
    TLinkTreeNode *group = nullptr;
    TLinkTreeNode *folder = nullptr;
    for (std::size_t i = 0; i < Links; ++i)
    {
        if (i % 1000 == 0)
            (group = Tree.AddChild(top, "Group " + std::to_string(i / 1000)))->SetImages(true);
        if (i % 100 == 0)
            (folder = Tree.AddChild(group, "Folder " + std::to_string(i / 100)))->SetImages(true);
        auto record = std::make_shared<TZQURLLink>();
        // The degree sign, dash, accented letter and ampersand make both writers encode and escape
        // in each title.
        record->Title = "Page n\u00b0" + std::to_string(i) + " \u2013 caf\u00e9 & more";
        // One link in three has an absolute address with an ampersand in its query; the others are
        // relative paths with backslashes.
        record->URL = i % 3 == 0 ? "http://www.example.com/section/page" + std::to_string(i) + ".html?a=1&b=2"
                                 : "docs\\section\\page" + std::to_string(i) + ".htm";
        record->Notes = i % 4 == 0 ? "Notes on page " + std::to_string(i) : std::string();
        Tree.AddChild(folder, record->Title, record)->SetImages(false);
    }
}

void Export(const std::string &Dir)
{
    TLinkTree tree;
    BuildTree(tree, 1000000);
    THtmlContainerFromDCTreeView writer;
    writer.FileName = Dir + "/bench-links.html";
    // Both writers walk the same tree, built once before the clock starts, so the ratio compares
    // the writing alone.
    const double writerSeconds = BestOfThree([&] { writer.Write(&tree, nullptr); });
    TBookmarkExportOptions options;
    options.DeployDir = "/srv/site/";
    options.AddDate = 1700000000;
    const std::string exportFile = Dir + "/bench-bookmarks.html";
    const double exportSeconds = BestOfThree([&] { ExportBookmarksFile(tree, nullptr, options, exportFile); });
    // The goal is relative to the link-file writer: 3 s against 2 s gives 1.5 and is met, 5 s
    // against 2 s gives 2.5 and is missed.
    const double ratio = exportSeconds / writerSeconds;
    std::printf("export   1000000 links  %7.1f MB | export %6.3f s, link-file writer %6.3f s | %4.2fx (goal <= 2) %s\n",
                fs::file_size(exportFile) / 1e6,
                exportSeconds,
                writerSeconds,
                ratio,
                Verdict(ratio <= 2));
    // The files go only now, because the line above still asks for the export's size.
    fs::remove(writer.FileName);
    fs::remove(exportFile);
}

// The profile the real browser made, grown to Count bookmarks in folders of 100 under its menu.
std::string GrowFirefoxProfile(const std::string &Home, std::size_t Count)
{
    const std::string archive = std::string(STRAVIO_SOURCE_DIR) + "/tests/bookmarks/data/profiles.tar.gz";
    // An empty path tells the caller that the archive could not be unpacked.
    if (std::system(("tar -xzf '" + archive + "' -C '" + Home + "'").c_str()) != 0)
        return {};
    const std::string places = Home + "/.config/mozilla/firefox/testing.profile/places.sqlite";
    sqlite3 *db = nullptr;
    sqlite3_open(places.c_str(), &db);
    // One transaction around all the inserts; otherwise SQLite would commit each row by itself,
    // and the setup would take far longer.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *place = nullptr, *mark = nullptr;
    // The reversed host is a constant because every page added here is on example.com.
    sqlite3_prepare_v2(db,
                       "INSERT INTO moz_places(url, title, rev_host, guid) VALUES(?1, ?2, 'moc.elpmaxe.', ?3)",
                       -1,
                       &place,
                       nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO moz_bookmarks(type, fk, parent, position, title, dateAdded, lastModified, guid) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, 1700000000000000, 1700000000000000, ?6)",
                       -1,
                       &mark,
                       nullptr);
    sqlite3_int64 folder = 0;
    for (std::size_t i = 0; i < Count; ++i)
    {
        const std::string n = std::to_string(i);
        if (i % 100 == 0)
        {
            // A row of type 2 is a folder and has no page, so its fk is null; the bookmarks below
            // are type 1 and point to their moz_places row.
            sqlite3_bind_int(mark, 1, 2);
            sqlite3_bind_null(mark, 2);
            sqlite3_bind_int(mark, 3, 2); // the menu root
            // Folders opened at i = 0, 100 and 200 get positions 100, 101 and 102.
            sqlite3_bind_int64(mark, 4, 100 + static_cast<sqlite3_int64>(i / 100));
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because the temporary
            // string is gone after this statement.
            sqlite3_bind_text(mark, 5, ("Folder " + n).c_str(), -1, SQLITE_TRANSIENT);
            // The letter before the number keeps the guids apart: folder f0 and bookmark b0 are
            // rows of the same table.
            sqlite3_bind_text(mark, 6, ("f" + n).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(mark);
            // A reset statement can run again but keeps its old bindings, so folders and bookmarks
            // each bind all six values.
            sqlite3_reset(mark);
            // Must be read before the next insert, which changes the last row id; the following
            // 100 bookmarks take it as their parent.
            folder = sqlite3_last_insert_rowid(db);
        }
        sqlite3_bind_text(place, 1, ("https://example.com/page/" + n + "?q=1").c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(place, 2, ("Page " + n).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(place, 3, ("p" + n).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(place);
        sqlite3_reset(place);
        sqlite3_bind_int(mark, 1, 1);
        // Here the last row id is that of the page inserted just above.
        sqlite3_bind_int64(mark, 2, sqlite3_last_insert_rowid(db));
        sqlite3_bind_int64(mark, 3, folder);
        sqlite3_bind_int64(mark, 4, static_cast<sqlite3_int64>(i % 100));
        sqlite3_bind_text(mark, 5, ("Bookmark " + n + " \u2013 caf\u00e9").c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(mark, 6, ("b" + n).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(mark);
        sqlite3_reset(mark);
    }
    // The statements must be finalized before the close, since sqlite3_close refuses a connection
    // that still has some.
    sqlite3_finalize(place);
    sqlite3_finalize(mark);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return Home + "/.config/mozilla/firefox/testing.profile";
}

void Import(const std::string &Dir)
{
    const std::string home = Dir + "/bench-profile-home";
    // Clears what an interrupted run may have left, so the profile grows from the archive's state
    // alone.
    fs::remove_all(home);
    fs::create_directories(home);
    const std::size_t count = 100000;
    TBrowserProfile profile{TBrowserKind::Firefox, "Firefox", "Testing", GrowFirefoxProfile(home, count)};
    std::size_t nodes = 0;
    const double seconds = BestOfThree(
        [&]
        {
            // A new tree for each run, so that the node count is one import's and not the sum of
            // three.
            TLinkTree tree;
            ImportBrowserProfile(profile, tree, nullptr);
            nodes = tree.Count();
        });
    // Folders count as nodes too, so a full import gives more nodes than bookmarks; a quick import
    // that lost many of them does not pass as met.
    std::printf("import    %7zu bookmarks (%zu nodes, %.1f MB database) | %6.3f s (goal <= 2 s) %s\n",
                count,
                nodes,
                fs::file_size(profile.Dir + "/places.sqlite") / 1e6,
                seconds,
                Verdict(seconds <= 2 && nodes > count));
    fs::remove_all(home);
}

void Check()
{
    TLoopbackHttpServer server;
    std::vector<TCheckTarget> targets;
    // The number in the query gives each target an address of its own.
    for (int i = 0; i < 1000; ++i)
        targets.push_back({std::make_shared<TZQURLLink>(), server.Url("/ok?" + std::to_string(i)), false});
    std::size_t fine = 0;
    const double seconds = BestOfThree(
        [&]
        {
            TLinkChecker checker;
            QEventLoop loop;
            // Reset for each run, so the count printed is the last run's and at most 1000 rather
            // than 3000.
            fine = 0;
            checker.OnResult = [&](const TLinkCheckResult &Result)
            {
                fine += Result.State == TLinkState::Fine;
            };
            // Ends the loop below, so the measured time runs from creating the checker to its last
            // report.
            checker.OnFinished = [&](bool)
            {
                loop.quit();
            };
            checker.Start(targets);
            loop.exec();
        });
    // Speed alone is not enough: a single link not found fine also makes the verdict MISSED.
    std::printf("check        1000 links on one local server, 2 at once | %6.3f s, %zu fine (goal <= 5 s) %s\n",
                seconds,
                fine,
                Verdict(seconds <= 5 && fine == 1000));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : fs::temp_directory_path().string();
    std::printf("Bookmarks that travel: export, import from a browser profile, link check (best of three runs)\n");
    // Shows the heading before the long first job, even when the output goes to a pipe.
    std::fflush(stdout);
    Export(dir);
    std::fflush(stdout);
    Import(dir);
    std::fflush(stdout);
    Check();
    // A missed goal changes only the printed word, not the exit status.
    return 0;
}
