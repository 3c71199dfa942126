// stravio check: every link of a link file asked for, one line per link, exit 1 when any is broken.
#include <memory>

#include <QCoreApplication>
#include <QEventLoop>

#include "bookmarks/uLinkChecker.h"
#include "cli/uCliCommands.h"
#include "common/StringFns.h"
#include "linktree/uLinkTree.h"

// Loads the link file, gathers the targets of the whole tree and runs the checker in a local event
// loop until it finishes. Results can arrive in any order and are stored by target index, so the
// output, written only after the loop, follows the tree. Progress goes to Err meanwhile.
int CheckCommand(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {"--deploy"}, {}, 1, 1);
    TLinkTree tree;
    LoadLinkFile(tree, parsed.Words[0], Err);
    std::vector<TCheckTarget> targets =
        CollectCheckTargets(tree, {}, WithTrailingSlash(parsed.Value("--deploy", DefaultDeployment())));

    // The requests need Qt's event loop; the program has none of its own.
    std::unique_ptr<QCoreApplication> application;
    // Static because QCoreApplication keeps a reference to argc and the argv pointer for its whole
    // life.
    static int argc = 1;
    static char name[] = "stravio";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        application = std::make_unique<QCoreApplication>(argc, argv);

    std::vector<TLinkCheckResult> results(targets.size());
    TProgress progress(Err);
    TLinkChecker checker;
    QEventLoop loop;
    std::size_t done = 0;
    checker.OnResult = [&](const TLinkCheckResult &Result)
    {
        results[Result.Index] = Result;
        progress.Show("Checking: " + std::to_string(++done) + " of " + std::to_string(targets.size()));
    };
    checker.OnFinished = [&](bool)
    {
        loop.quit();
    };
    // Passes a copy; the list is read again for the output below.
    checker.Start(targets);
    if (checker.Running())
        loop.exec();

    bool anyBroken = false;
    for (std::size_t i = 0; i < targets.size(); ++i)
    {
        const TLinkCheckResult &result = results[i];
        // Unreachable links count as broken for the exit code; moved ones do not, so a list of
        // moved and fine links returns 0.
        anyBroken |= result.State == TLinkState::Broken || result.State == TLinkState::Unreachable;
        Out << LinkStateName(result.State) << '\t' << targets[i].Address << '\t' << result.Detail << '\n';
    }
    return anyBroken ? 1 : 0;
}
