// Start-up time of the editor: from starting the program to its first shown main window, with the real
// preview browser, once with an empty store and once with a 100,000-link file on the command line. Each
// run is a fresh process (this program started again in its child role), so loading the libraries and
// starting the web engine count as they do for the user.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <QWindow>

#include "app/uHWTForm.h"
#include "app/uHWTStartup.h"
#include "linktree/uLinkTree.h"
#include "linktree/umainFrame.h"

extern char **environ;

namespace
{

using TClock = std::chrono::steady_clock;

// The child: the editor's own run, which reports and closes once the window is on the screen.
int Child(int argc, char **argv)
{
    return RunEditor(argc,
                     argv,
                     [](THWTForm &Form)
                     {
                         auto report = std::make_shared<std::function<void()>>();
                         *report = [&Form, report]
                         {
                             if (!Form.windowHandle() || !Form.windowHandle()->isExposed())
                                 return QTimer::singleShot(1, &Form, *report);
                             std::printf("shown %zu\n", Form.mainFrame1->Tree().Count());
                             std::fflush(stdout);
                             Form.close();
                         };
                         (*report)();
                     });
}

// A link file as the editor writes it: 100 folders of 1,000 links.
std::string WriteLinkFile(const std::string &Dir, int Folders, int LinksPerFolder)
{
    const std::string name = Dir + "/links-" + std::to_string(Folders * LinksPerFolder) + ".htm";
    if (std::filesystem::exists(name))
        return name;
    std::ofstream out(name, std::ios::binary);
    out << "<h1>Folder Tree</h1>\r\n<dl>\r\n";
    for (int f = 0; f < Folders; ++f)
    {
        out << "<h2>Folder " << f << "</h2>\r\n<dl>\r\n";
        for (int l = 0; l < LinksPerFolder; ++l)
            out << "<dt><a href=\"http://example.org/" << f << "/" << l << ".html\">Link " << f << "." << l
                << "</a><p>Notes of link " << l << "</p>\r\n</dt>\r\n";
        out << "</dl>\r\n<p></p>\r\n";
    }
    out << "</dl>\r\n<p></p>\r\n";
    return name;
}

struct TRun
{
    double Seconds = 0;
    std::string Report;
};

// Starts this program as the editor and waits for its report of the first showing.
TRun TimeStart(const std::string &Self, const std::vector<std::string> &Arguments)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    std::vector<std::string> words{Self, "--child"};
    words.insert(words.end(), Arguments.begin(), Arguments.end());
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const TClock::time_point start = TClock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, Self.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    TRun run;
    char buffer[256];
    ssize_t got = 0;
    while (run.Report.find('\n') == std::string::npos && (got = ::read(pipe[0], buffer, sizeof buffer)) > 0)
        run.Report.append(buffer, static_cast<std::size_t>(got));
    run.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (run.Report.rfind("shown", 0) != 0)
    {
        std::fprintf(stderr, "the editor did not report its window (status %d)\n", status);
        std::exit(1);
    }
    return run;
}

void Measure(
    const char *What, const std::string &Self, const std::vector<std::string> &Arguments, double Goal, int Rounds)
{
    std::vector<double> times;
    std::string report;
    for (int i = 0; i < Rounds; ++i)
    {
        TRun run = TimeStart(Self, Arguments);
        times.push_back(run.Seconds);
        report = run.Report;
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    report.erase(report.find_last_not_of('\n') + 1);
    std::printf("%-44s best %6.3f s  median %6.3f s  (%s nodes)  goal < %.1f s: %s\n",
                What,
                times.front(),
                median,
                report.substr(6).c_str(),
                Goal,
                median < Goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child")
    {
        // The editor sees its usual command line: the program and an optional link file.
        std::vector<char *> editor{argv[0]};
        for (int i = 2; i < argc; ++i)
            editor.push_back(argv[i]);
        editor.push_back(nullptr);
        return Child(static_cast<int>(editor.size()) - 1, editor.data());
    }

    const std::string work = argc > 1 ? argv[1] : "/tmp/stravio-bench-startup";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::filesystem::create_directories(work);
    // A store of its own, so that no remembered file or window state of the user's takes part.
    std::filesystem::remove_all(work + "/registry");
    setenv("STRAVIO_REGISTRY_DIR", (work + "/registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work + "/config").c_str(), 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string large = WriteLinkFile(work, 100, 1000);

    std::printf("Start-up of the editor (%d runs each, platform %s)\n",
                rounds,
                getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "default");
    Measure("first shown window, preview browser", self, {}, 1.0, rounds);
    Measure("first shown window, 100,000-link file", self, {large}, 2.0, rounds);
    return 0;
}
