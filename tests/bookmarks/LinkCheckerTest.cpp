// The link checker against a real HTTP server on the loopback interface: every kind of answer, the limits on
// requests at once, Cancel, and an event loop that keeps turning while it works.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include "bookmarks/uLinkChecker.h"
#include "tests/bookmarks/LoopbackHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/uninstall/ProgramRun.h"

namespace
{
// Drives the checker through its callbacks against a local server, then runs the built program's
// check command on link files. Web and Local build the targets, and RunCheck starts a checker and
// turns an event loop until OnFinished ends it. The tests for Cancel and for a live event loop set
// the callbacks themselves, because they look at what happens between start and finish. The limits
// on open requests are read from the server's own counts, not from the checker.
TCheckTarget Web(const std::string &Address)
{
    return {std::make_shared<TZQURLLink>(), Address, false};
}

// The last field marks the address as a file path, so the target is looked up on disk instead of
// being requested.
TCheckTarget Local(const std::string &Path)
{
    return {std::make_shared<TZQURLLink>(), Path, true};
}

// A port that nothing listens on: taken, then given back.
quint16 RefusedPort()
{
    // Port 0 lets the system pick a free port; once the probe is closed, a connection to that
    // number is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Runs the checker until it finishes (or a guard time passes); returns the results by target.
std::vector<TLinkCheckResult> RunCheck(TLinkChecker &Checker, std::vector<TCheckTarget> Targets, int GuardMs = 20000)
{
    // Sized before Targets is moved into Start, since the vector can't be counted on afterwards.
    std::vector<TLinkCheckResult> results(Targets.size());
    QEventLoop loop;
    Checker.OnResult = [&](const TLinkCheckResult &Result)
    {
        // Results arrive in the order the checks end, so Index puts each one back beside its
        // target.
        results[Result.Index] = Result;
    };
    Checker.OnFinished = [&](bool)
    {
        loop.quit();
    };
    // The guard ends the loop even if OnFinished never comes, so a stuck checker fails the test
    // instead of hanging it.
    QTimer::singleShot(GuardMs, &loop, &QEventLoop::quit);
    Checker.Start(std::move(Targets));
    // A check that is already over when Start returns has called quit before the loop ran;
    // entering exec then would wait for the guard time.
    if (Checker.Running())
        loop.exec();
    // Fails when it was the guard, not OnFinished, that ended the loop.
    EXPECT_FALSE(Checker.Running());
    return results;
}

struct TAnswerCase
{
    const char *Name;
    std::string Address; // a path on the server, "refused", or a local file below the test directory
    TLinkState State;
    std::string Detail;
};

TEST(LinkChecker, EveryKindOfAnswer)
{
    TLoopbackHttpServer server;
    TTempDir dir;
    std::ofstream(dir / "here.html") << "x";
    // The order matters further down: results[1] is taken to be the "moved" row.
    const std::vector<TAnswerCase> cases = {
        {"ok", "/ok", TLinkState::Fine, "200 OK"},
        {"moved", "/moved", TLinkState::Moved, "200 OK at " + server.Url("/ok")},
        {"missing", "/missing", TLinkState::Broken, "404 Not Found"},
        {"head_refused", "/nohead", TLinkState::Fine, "200 OK"},
        {"never_answers", "/silent", TLinkState::Unreachable, "no answer within"},
        {"refused_port", "refused", TLinkState::Unreachable, "refused"},
        {"local_file", "here.html", TLinkState::Fine, "file found"},
        {"missing_local_file", "gone.html", TLinkState::Broken, "file not found"},
    };
    std::vector<TCheckTarget> targets;
    // The path is one the real server answers with 200, so only the refused port can make this
    // target fail.
    const std::string refused = "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/ok";
    // The first character tells the kinds apart: "/ok" becomes a URL of the server, "here.html" a
    // path in the test directory, and the word "refused" is caught before either.
    for (const TAnswerCase &c : cases)
        targets.push_back(c.Address == "refused" ? Web(refused)
                          : c.Address[0] == '/'  ? Web(server.Url(c.Address))
                                                 : Local(dir / c.Address));
    TLinkChecker checker;
    // /silent only ends through this limit, so one second keeps the test short and well inside
    // RunCheck's guard of 20 seconds.
    checker.TimeoutMs = 1000;
    std::vector<TLinkCheckResult> results = RunCheck(checker, targets);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE(cases[i].Name);
        // Names are compared instead of enum values so that a failure prints readable words.
        EXPECT_EQ(LinkStateName(results[i].State), std::string(LinkStateName(cases[i].State)));
        EXPECT_NE(results[i].Detail.find(cases[i].Detail), std::string::npos) << results[i].Detail;
    }
    EXPECT_EQ(results[1].FinalURL, server.Url("/ok"));
    std::vector<std::string> asked = server.Requests();
    // The server answers 405 to HEAD on this path, so the checker has to ask once more with GET,
    // and no more than once.
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "HEAD /nohead"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "GET /nohead"), 1);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "GET /ok"), 0); // HEAD is enough where it is answered
}

TEST(LinkChecker, AtMostSixAtOnceAndTwoPerHost)
{
    TLoopbackHttpServer server;
    std::vector<TCheckTarget> targets;
    for (int i = 0; i < 40; ++i)
        targets.push_back(Web(server.Url("/slow/50", "127.0.0." + std::to_string(1 + i % 5))));
    TLinkChecker checker;
    std::vector<TLinkCheckResult> results = RunCheck(checker, targets);
    for (const TLinkCheckResult &result : results)
        EXPECT_EQ(result.State, TLinkState::Fine) << result.Detail;
    EXPECT_EQ(server.Requests().size(), 40u);
    // Exact values, not upper bounds: a checker that asked one at a time would fail here too.
    EXPECT_EQ(server.MostOpen(), 6);
    EXPECT_EQ(server.MostOpenPerHost(), 2);
}

TEST(LinkChecker, CancelStopsAtOnce)
{
    TLoopbackHttpServer server;
    std::vector<TCheckTarget> targets;
    // Four hosts at two each could hold eight requests, so six open ones show the total limit
    // reached with 24 targets still waiting.
    for (int i = 0; i < 30; ++i)
        targets.push_back(Web(server.Url("/silent", "127.0.0." + std::to_string(1 + i % 4))));
    TLinkChecker checker;
    int results = 0, finished = 0;
    bool cancelled = false;
    checker.OnResult = [&](const TLinkCheckResult &)
    {
        ++results;
    };
    checker.OnFinished = [&](bool Cancelled)
    {
        ++finished;
        cancelled = Cancelled;
    };
    checker.Start(targets);
    QElapsedTimer waited;
    waited.start();
    // The server runs in its own thread, but the checker needs this thread's events, so they are
    // processed in short turns until six requests have arrived.
    while (server.Requests().size() < 6 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Stops the test here if the six never came, since the counts after Cancel would then mean
    // nothing.
    ASSERT_EQ(server.Requests().size(), 6u);
    checker.Cancel();
    // No events are processed between Cancel and these checks, so OnFinished must have been called
    // before Cancel returned.
    EXPECT_FALSE(checker.Running());
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(cancelled);
    // Nothing more is asked for or reported afterwards.
    waited.restart();
    while (waited.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(server.Requests().size(), 6u);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(finished, 1);
}

TEST(LinkChecker, TheEventLoopKeepsTurningWhile200LinksAreChecked)
{
    TLoopbackHttpServer server;
    TTempDir dir;
    std::vector<TCheckTarget> targets;
    for (int i = 0; i < 150; ++i)
        targets.push_back(Web(server.Url("/slow/20", "127.0.0." + std::to_string(1 + i % 4))));
    // These files are never created, so their 50 results are something other than Fine.
    for (int i = 0; i < 50; ++i)
        targets.push_back(Local(dir / ("file" + std::to_string(i))));
    TLinkChecker checker;
    int ticks = 0, ticksBeforeLastResult = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(5);
    std::size_t reported = 0;
    std::vector<TLinkCheckResult> results(targets.size());
    QEventLoop loop;
    checker.OnResult = [&](const TLinkCheckResult &Result)
    {
        results[Result.Index] = Result;
        ++reported;
        // Overwritten with each result, so it ends as the tick count at the last one and leaves
        // out ticks that come later.
        ticksBeforeLastResult = ticks;
    };
    checker.OnFinished = [&](bool)
    {
        loop.quit();
    };
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    checker.Start(targets);
    loop.exec();
    // Falls short of 200 if the guard timer ended the loop first.
    EXPECT_EQ(reported, 200u);
    // 150 requests of 20 ms, 6 at a time, take half a second at least: a 5 ms timer fires many times meanwhile.
    EXPECT_GT(ticksBeforeLastResult, 20);
    EXPECT_EQ(std::count_if(results.begin(), results.end(), [](const auto &R) { return R.State == TLinkState::Fine; }),
              150);
}
} // namespace

TEST(LinkCheckCli, OneLinePerLinkAndExitOneWhenAnyIsBroken)
{
    TLoopbackHttpServer server;
    TTempDir dir;
    std::ofstream(dir / "here.html") << "x";
    // Each call replaces links.htm, and the stream closes when the lambda returns, so the program
    // reads a complete file.
    auto linkFile = [&](const std::vector<std::string> &Addresses)
    {
        std::ofstream file(dir / "links.htm");
        file << "<h1>Links</h1>\r\n<dl>\r\n";
        for (const std::string &address : Addresses)
            file << "<dt><a href=\"" << address << "\">x</a><p></p>\r\n</dt>\r\n";
        file << "</dl>\r\n";
    };
    // The mailto link gets no output line, and here.html is resolved against the directory given
    // with --deploy.
    linkFile({server.Url("/ok"), server.Url("/moved"), "here.html", "mailto:someone@example.org"});
    TProgramResult fine =
        RunProgram(BuiltProgram("stravio"), {"check", dir / "links.htm", "--deploy", dir.Path()}, dir.Path());
    // A moved link doesn't count as broken: the exit code stays 0.
    EXPECT_EQ(fine.ExitCode, 0) << fine.Err;
    EXPECT_EQ(fine.Out,
              "fine\t" + server.Url("/ok") + "\t200 OK\n" + "moved\t" + server.Url("/moved") + "\t200 OK at "
                  + server.Url("/ok") + "\n" + "fine\t" + (dir / "here.html") + "\tfile found\n");

    linkFile({server.Url("/ok"), server.Url("/missing"), "gone.html"});
    TProgramResult broken =
        RunProgram(BuiltProgram("stravio"), {"check", dir / "links.htm", "--deploy", dir.Path()}, dir.Path());
    EXPECT_EQ(broken.ExitCode, 1);
    EXPECT_EQ(broken.Out,
              "fine\t" + server.Url("/ok") + "\t200 OK\n" + "broken\t" + server.Url("/missing") + "\t404 Not Found\n"
                  + "broken\t" + (dir / "gone.html") + "\tfile not found\n");
}

// The check is a helper program that `stravio` becomes; a copy of `stravio` without it says so and fails.
TEST(LinkCheckCli, AProgramWithoutItsCheckHelperReportsIt)
{
    TTempDir dir;
    // The helper is looked for beside bin, in libexec, so the copy needs a bin directory of its
    // own with no libexec next to it.
    std::filesystem::create_directories(dir / "bin");
    std::filesystem::copy_file(BuiltProgram("stravio"), dir / "bin/stravio");
    std::ofstream(dir / "links.htm")
        << "<h1>Links</h1>\r\n<dl>\r\n<dt><a href=\"here.html\">x</a><p></p>\r\n</dt>\r\n</dl>\r\n";
    TProgramResult run = RunProgram(dir / "bin/stravio", {"check", dir / "links.htm"}, dir.Path());
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Err, "stravio: " + (dir / "libexec/stravio/stravio-check") + ": No such file or directory\n");
    EXPECT_EQ(run.Out, "");
}
