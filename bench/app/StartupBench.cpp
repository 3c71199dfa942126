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
                         auto Report = std::make_shared<std::function<void()>>();
                         *Report = [&Form, Report]
                         {
                             if (!Form.windowHandle() || !Form.windowHandle()->isExposed())
                                 return QTimer::singleShot(1, &Form, *Report);
                             std::printf("shown %zu\n", Form.mainFrame1->Tree().Count());
                             std::fflush(stdout);
                             Form.close();
                         };
                         (*Report)();
                     });
}

// A link file as the editor writes it: 100 folders of 1,000 links.
std::string WriteLinkFile(const std::string &Dir, int Folders, int LinksPerFolder)
{
    const std::string Name = Dir + "/links-" + std::to_string(Folders * LinksPerFolder) + ".htm";
    if (std::filesystem::exists(Name))
        return Name;
    std::ofstream Out(Name, std::ios::binary);
    Out << "<h1>Folder Tree</h1>\r\n<dl>\r\n";
    for (int F = 0; F < Folders; ++F)
    {
        Out << "<h2>Folder " << F << "</h2>\r\n<dl>\r\n";
        for (int L = 0; L < LinksPerFolder; ++L)
            Out << "<dt><a href=\"http://example.org/" << F << "/" << L << ".html\">Link " << F << "." << L
                << "</a><p>Notes of link " << L << "</p>\r\n</dt>\r\n";
        Out << "</dl>\r\n<p></p>\r\n";
    }
    Out << "</dl>\r\n<p></p>\r\n";
    return Name;
}

struct TRun
{
    double Seconds = 0;
    std::string Report;
};

// Starts this program as the editor and waits for its report of the first showing.
TRun TimeStart(const std::string &Self, const std::vector<std::string> &Arguments)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        std::exit(2);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    std::vector<std::string> Words{Self, "--child"};
    Words.insert(Words.end(), Arguments.begin(), Arguments.end());
    std::vector<char *> Argv;
    for (std::string &Word : Words)
        Argv.push_back(Word.data());
    Argv.push_back(nullptr);

    const TClock::time_point Start = TClock::now();
    pid_t Pid = 0;
    if (posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv.data(), environ) != 0)
        std::exit(2);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    TRun Run;
    char Buffer[256];
    ssize_t Got = 0;
    while (Run.Report.find('\n') == std::string::npos && (Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0)
        Run.Report.append(Buffer, static_cast<std::size_t>(Got));
    Run.Seconds = std::chrono::duration<double>(TClock::now() - Start).count();
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    if (Run.Report.rfind("shown", 0) != 0)
    {
        std::fprintf(stderr, "the editor did not report its window (status %d)\n", Status);
        std::exit(1);
    }
    return Run;
}

void Measure(
    const char *What, const std::string &Self, const std::vector<std::string> &Arguments, double Goal, int Rounds)
{
    std::vector<double> Times;
    std::string Report;
    for (int I = 0; I < Rounds; ++I)
    {
        TRun Run = TimeStart(Self, Arguments);
        Times.push_back(Run.Seconds);
        Report = Run.Report;
    }
    std::sort(Times.begin(), Times.end());
    const double Median = Times[Times.size() / 2];
    Report.erase(Report.find_last_not_of('\n') + 1);
    std::printf("%-44s best %6.3f s  median %6.3f s  (%s nodes)  goal < %.1f s: %s\n",
                What,
                Times.front(),
                Median,
                Report.substr(6).c_str(),
                Goal,
                Median < Goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "--child")
    {
        // The editor sees its usual command line: the program and an optional link file.
        std::vector<char *> Editor{argv[0]};
        for (int I = 2; I < argc; ++I)
            Editor.push_back(argv[I]);
        Editor.push_back(nullptr);
        return Child(static_cast<int>(Editor.size()) - 1, Editor.data());
    }

    const std::string Work = argc > 1 ? argv[1] : "/tmp/stravio-bench-startup";
    const int Rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::filesystem::create_directories(Work);
    // A store of its own, so that no remembered file or window state of the user's takes part.
    std::filesystem::remove_all(Work + "/registry");
    setenv("STRAVIO_REGISTRY_DIR", (Work + "/registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (Work + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Work + "/config").c_str(), 1);
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string Self = std::filesystem::canonical("/proc/self/exe").string();
    const std::string Large = WriteLinkFile(Work, 100, 1000);

    std::printf("Start-up of the editor (%d runs each, platform %s)\n",
                Rounds,
                getenv("QT_QPA_PLATFORM") ? getenv("QT_QPA_PLATFORM") : "default");
    Measure("first shown window, preview browser", Self, {}, 1.0, Rounds);
    Measure("first shown window, 100,000-link file", Self, {Large}, 2.0, Rounds);
    return 0;
}
