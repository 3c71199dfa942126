// The launcher: command-line splitting, program lookup, and the real zquninst against a registry of its own.
#include <csignal>
#include <functional>

#include <sys/stat.h>

#include "ProgramRun.h"
#include "platform/uRegistry.h"
#include "tests/support/RowName.h"
#include "uninstall/uProcess.h"

namespace fs = std::filesystem;

namespace
{

// Tests the launcher from its parts up to the whole program. SplitCommandLine and FindProgram are
// called directly; the rest runs zquninst as a process of its own. For those tests the fixture
// registers a command in a store below its temporary directory, starts the launcher in another
// directory, and then looks at the exit code, the error text and the file Record. The registered
// command is mostly a shell script that writes down how it was started, so a missing Record means
// that it did not run.
struct TSplitCase
{
    const char *Name;
    const char *Line;
    std::vector<std::string> Words;
    bool Valid = true;
};

class SplitCommandLineTest : public ::testing::TestWithParam<TSplitCase>
{
};

TEST_P(SplitCommandLineTest, SplitsAsAShellWould)
{
    const auto &c = GetParam();
    const auto words = SplitCommandLine(c.Line);
    // Has to end the test on a mismatch, because the words are read below and an empty optional
    // has none.
    ASSERT_EQ(words.has_value(), c.Valid);
    if (c.Valid)
    {
        EXPECT_EQ(*words, c.Words);
    }
}

// Within double quotes a backslash goes away before a quote, a dollar sign or another backslash,
// but stays before n. A backslash at a line end vanishes with the line break, so the two halves
// form the one word ab. In OpenDoubleQuote the last quote is escaped and therefore closes nothing.
// Empty quotes still make a word, unlike blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SplitCommandLineTest,
    ::testing::Values(TSplitCase{"Blanks", "  rm \t -f\n x  ", {"rm", "-f", "x"}},
                      TSplitCase{"Empty", "", {}},
                      TSplitCase{"OnlyBlanks", " \t ", {}},
                      TSplitCase{
                          "SingleQuotesKeepAll", R"('/opt/my app/un"in\st' a)", {R"(/opt/my app/un"in\st)", "a"}},
                      TSplitCase{"DoubleQuoteEscapes", R"("a \"b\" \$x \\ \n")", {R"(a "b" $x \ \n)"}},
                      TSplitCase{"BackslashOutsideQuotes", R"(a\ b \'c)", {"a b", "'c"}},
                      TSplitCase{"PartsJoin", R"(pre'mid'"post"x)", {"premidpostx"}},
                      TSplitCase{"EmptyQuotesAreAWord", R"(cmd '' "")", {"cmd", "", ""}},
                      TSplitCase{"LineContinuation", "a\\\nb", {"ab"}},
                      TSplitCase{"NothingExpands", "$HOME ~ *.txt `id`", {"$HOME", "~", "*.txt", "`id`"}},
                      TSplitCase{"OpenSingleQuote", "run 'x", {}, false},
                      TSplitCase{"OpenDoubleQuote", "run \"x\\\"", {}, false}),
    TRowName());

// The stream is closed at the end of its statement, so the text is written out before the file is
// run. Setting the mode with chmod afterwards keeps the umask from taking bits away.
void WriteExecutable(const std::string &File, const std::string &Text, mode_t Mode = 0755)
{
    fs::create_directories(fs::path(File).parent_path());
    std::ofstream(File) << Text;
    chmod(File.c_str(), Mode);
}

TEST(FindProgramTest, LooksInAbsolutePathEntriesOnly)
{
    TTempDir temp;
    const std::string bin = temp.Path() + "/bin", here = temp.Path() + "/here";
    WriteExecutable(bin + "/tool", "#!/bin/sh\n");
    WriteExecutable(bin + "/plain", "data\n", 0644);
    fs::create_directories(bin + "/dir");
    WriteExecutable(here + "/local", "#!/bin/sh\n");
    // The current directory belongs to the whole process, so it is put back before temp is removed
    // and other tests run.
    const fs::path cwd = fs::current_path();
    fs::current_path(here);
    // An empty entry and "." both mean the current directory, where local lies, and "here" is
    // relative; only the last entry is absolute. A lookup that honoured the first two would find
    // local.
    setenv("PATH", (std::string(":.:here:") + bin).c_str(), 1);

    EXPECT_EQ(FindProgram("tool"), bin + "/tool");
    EXPECT_EQ(FindProgram("local"), ""); // only in the current directory
    // A name with a slash is taken as a path, relative or not, and is not looked up in PATH.
    EXPECT_EQ(FindProgram("./local"), "./local");
    EXPECT_EQ(FindProgram("plain"), ""); // not executable
    EXPECT_EQ(FindProgram("dir"), "");   // not a file
    EXPECT_EQ(FindProgram(bin + "/tool"), bin + "/tool");
    EXPECT_EQ(FindProgram(""), "");
    fs::current_path(cwd);
}

// The uninstall command of the tests: records how it was started, after a pause, so that a launcher that did
// not wait for it finds no record yet.
const char *const RecorderScript = R"SH(#!/bin/sh
out=$1
shift
sleep 0.3
{
    echo "args=$#"
    for a in "$@"; do echo "arg=$a"; done
    echo "pwd=$(pwd)"
    echo "mark=${STRAVIO_TEST_MARK-}"
    stat=$(cat /proc/$$/stat)
    set -- ${stat##*) }
    [ "$3" = "$$" ] && echo "own-group=yes" || echo "own-group=no"
    [ -e /proc/$$/fd/7 ] && echo "fd7=open" || echo "fd7=closed"
} > "$out.part" && mv "$out.part" "$out"
)SH";

// The places differ only in the blank in "Current Version". The launcher asks the first before the
// second.
const char *const Place1 = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char *const Place2 = "\\SOFTWARE\\Microsoft\\Windows\\Current Version\\Uninstall\\";

// Work, the script's directory and its name contain blanks, so commands and paths that lose their
// quoting fail in these tests. Nothing is registered by the constructor; a test does that itself
// before it calls Run.
class ZquninstTest : public ::testing::Test
{
protected:
    ZquninstTest()
    {
        Work = Temp.Path() + "/work dir";
        Script = Temp.Path() + "/my programs/record uninstall";
        Record = Temp.Path() + "/record";
        fs::create_directories(Work);
        WriteExecutable(Script, RecorderScript);
    }

    // Makes the key if needed and lets Write fill it. The registry object is gone on return,
    // before the launcher opens the same store from its own process.
    void Register(const char *Place, const std::string &App, const std::function<void(TRegistry &)> &Write)
    {
        auto dirs = TRegistryDirs::Below(Temp.Path() + "/reg");
        dirs.MachineWritable = true;
        TRegistry reg(TRegRootKey::HKEY_LOCAL_MACHINE, dirs);
        ASSERT_TRUE(reg.OpenKey(Place + App, true));
        Write(reg);
    }

    void RegisterCommand(const char *Place, const std::string &App, const std::string &Command)
    {
        Register(Place, App, [&](TRegistry &Reg) { Reg.WriteString("UninstallString", Command); });
    }

    // The script takes the first argument as the file to write, so it must come right after the
    // program; a test may append more words.
    std::string QuotedScript() const
    {
        return "'" + Script + "' '" + Record + "'";
    }

    TProgramResult Run(const std::vector<std::string> &Args, std::vector<std::string> Env = {}, int ExtraFd = -1)
    {
        // Added last, and RunProgram sets the entries in order, so the test's own store wins over
        // an earlier entry of that name.
        Env.push_back("STRAVIO_REGISTRY_DIR=" + Temp.Path() + "/reg");
        return RunProgram(BuiltProgram("zquninst"), Args, Work, Env, ExtraFd);
    }

    static void ExpectError(const TProgramResult &R, const std::string &Class, const std::string &Message)
    {
        // The whole error text is compared, so any extra output of the launcher or the command
        // fails the test too.
        EXPECT_EQ(R.ExitCode, 1);
        EXPECT_EQ(R.Err, "Application Error: " + Class + ": " + Message + "\n");
    }

    TTempDir Temp;
    std::string Work, Script, Record;
};

TEST_F(ZquninstTest, WithoutArgumentDoesNothing)
{
    RegisterCommand(Place1, "App", QuotedScript());
    const auto r = Run({});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "");
    // The script pauses 0.3 seconds before it writes. Looking at once would miss a command that
    // was started but not waited for.
    sleep(1);
    EXPECT_FALSE(fs::exists(Record));
}

TEST_F(ZquninstTest, EmptyNameIsRefused)
{
    // An empty name is an error, whereas no argument at all ends quietly with status 0.
    ExpectError(Run({""}), "ENoApplicationName", "No Application Name defined");
}

// The second place holds /bin/false, so taking the wrong entry would give status 1 and no record.
// The entry App is found as "app", and the launcher's extra argument is not handed on: the script
// drops its own first argument, which leaves the two registered words. The group line says yes
// when the script's process group equals its process number, so the launcher must start it in a
// new group.
TEST_F(ZquninstTest, RunsTheFirstPlacesCommandAndWaitsForItsEnd)
{
    RegisterCommand(Place1, "App", QuotedScript() + R"( "two words" plain\ too)");
    RegisterCommand(Place2, "App", "/bin/false");
    // Descriptor 7 is open and inheritable in the launcher; the command must not get it.
    const auto r = Run({"app", "ignored"}, {"STRAVIO_TEST_MARK=seen"}, 7);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The command's record exists as the launcher returns: it waited.
    EXPECT_EQ(ReadText(Record),
              "args=2\narg=two words\narg=plain too\npwd=" + Work + "\nmark=seen\nown-group=yes\nfd7=closed\n");
}

TEST_F(ZquninstTest, ExitsWithTheCommandsOwnStatus)
{
    RegisterCommand(Place1, "Fails", "/bin/sh -c 'exit 7'");
    // The single quotes carry $$ unexpanded to the inner shell, which then kills itself. SIGTERM
    // is 15 on Linux, so the status expected is 128 + 15 = 143, as a shell would report it.
    RegisterCommand(Place1, "Killed", "/bin/sh -c 'kill -TERM $$'");
    const auto failed = Run({"Fails"});
    EXPECT_EQ(failed.ExitCode, 7);
    EXPECT_EQ(failed.Err, "");
    EXPECT_EQ(Run({"Killed"}).ExitCode, 128 + SIGTERM);
}

TEST_F(ZquninstTest, FindsAnEntryOnlyUnderTheSecondPlace)
{
    RegisterCommand(Place2, "App", QuotedScript());
    const auto r = Run({"App"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Record));
}

// The key exists in the first place, but its value is an integer and no command. The search must
// go on to the second place instead of ending at the first key found.
TEST_F(ZquninstTest, SecondPlaceStandsInForAFirstWithoutAStringCommand)
{
    Register(Place1, "App", [](TRegistry &Reg) { Reg.WriteInteger("UninstallString", 1); });
    RegisterCommand(Place2, "App", QuotedScript());
    EXPECT_EQ(Run({"App"}).ExitCode, 0);
    EXPECT_TRUE(fs::exists(Record));
}

TEST_F(ZquninstTest, LooksTheProgramUpInPath)
{
    // The program is given without a slash, so it has to be found through PATH, whose first entry
    // has a blank in it. The system directories stay in PATH because the script itself needs
    // sleep, cat and mv.
    RegisterCommand(Place1, "App", "'record uninstall' '" + Record + "'");
    const auto r = Run({"App"}, {"PATH=" + Temp.Path() + "/my programs:/usr/bin:/bin"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(fs::exists(Record));
}

TEST_F(ZquninstTest, RunsACommandLineOfAnyLength)
{
    const std::string Long(5000, 'x');
    RegisterCommand(Place1, "App", QuotedScript() + " " + Long);
    EXPECT_EQ(Run({"App"}).ExitCode, 0);
    // The line end is part of the text searched for, so a word cut short or run together with
    // another does not match.
    EXPECT_NE(ReadText(Record).find("arg=" + Long + "\n"), std::string::npos);
}

struct TNotInstalledCase
{
    const char *Name;
    std::function<void(TRegistry &)> Write; // into the first place's key "App", or nothing at all
};

class ZquninstNotInstalledTest : public ZquninstTest, public ::testing::WithParamInterface<TNotInstalledCase>
{
};

TEST_P(ZquninstNotInstalledTest, ReportsTheApplicationAsNotInstalled)
{
    // An empty function counts as false: for MissingEntry the key App is not even made.
    if (GetParam().Write)
    {
        Register(Place1, "App", GetParam().Write);
    }
    // Another application is there, so the registry is not empty and the lookup must fail by name.
    // Were its command started by mistake, Record would appear.
    RegisterCommand(Place1, "Other", QuotedScript());
    ExpectError(Run({"App"}), "EAppNotInstalled", "Application was not installed on this computer");
    EXPECT_FALSE(fs::exists(Record));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         ZquninstNotInstalledTest,
                         ::testing::Values(TNotInstalledCase{"MissingEntry", nullptr},
                                           TNotInstalledCase{"NoUninstallString",
                                                             [](TRegistry &R)
                                                             {
                                                                 R.WriteString("DisplayName", "App");
                                                             }},
                                           TNotInstalledCase{"IntegerUninstallString",
                                                             [](TRegistry &R)
                                                             {
                                                                 R.WriteInteger("UninstallString", 3);
                                                             }}),
                         TRowName());

struct TCannotStartCase
{
    const char *Name;
    const char *Command; // "%s" stands for the test's temporary directory
};

class ZquninstCannotStartTest : public ZquninstTest, public ::testing::WithParamInterface<TCannotStartCase>
{
};

TEST_P(ZquninstCannotStartTest, ReportsCouldNotUninstall)
{
    // A text file marked executable but without an interpreter line: a shell would run it, the launcher must not.
    WriteExecutable(Temp.Path() + "/not-a-program", "touch '" + Record + "'\n");
    std::string command = GetParam().Command;
    // Commands without the mark are registered unchanged; the others hold it once, so one
    // replacement is enough.
    if (const auto at = command.find("%s"); at != std::string::npos)
    {
        command.replace(at, 2, Temp.Path());
    }
    RegisterCommand(Place1, "App", command);
    ExpectError(Run({"App"}), "ECouldNotUnInstallException", "Could not uninstall");
    EXPECT_FALSE(fs::exists(Record));
}

// With an empty or blank command the value still exists, so the application counts as installed
// and the failure comes at the start, as there is no word to run. An open quote, a missing program
// and a file that cannot be executed end in the same message.
INSTANTIATE_TEST_SUITE_P(Cases,
                         ZquninstCannotStartTest,
                         ::testing::Values(TCannotStartCase{"EmptyCommand", ""},
                                           TCannotStartCase{"BlankCommand", "   "},
                                           TCannotStartCase{"MissingProgram", "/no/such/uninstaller --all"},
                                           TCannotStartCase{"NotInPath", "no-such-uninstaller-anywhere"},
                                           TCannotStartCase{"NotAnExecutable", "%s/not-a-program"},
                                           TCannotStartCase{"UnterminatedQuote", "'%s/not-a-program"}),
                         TRowName());

TEST_F(ZquninstTest, ErrorGoesIntoAMessageBoxOnlyWhenADisplayIsThere)
{
    // The box program is looked up like any other; this one records what it was asked to show.
    const std::string box = Temp.Path() + "/box", shown = Temp.Path() + "/shown";
    // Writes one argument a line, so that an option and its value can be found as two neighbouring
    // lines.
    WriteExecutable(box + "/xmessage", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + shown + "'\n");
    const std::string path = "PATH=" + box + ":/usr/bin:/bin";

    // RunProgram takes DISPLAY out of the environment before it applies the entries, so this run
    // has none and the next one does. This run comes first, since the file the box writes would
    // otherwise already be there.
    ExpectError(Run({""}, {path}), "ENoApplicationName", "No Application Name defined");
    EXPECT_FALSE(fs::exists(shown));

    ExpectError(Run({""}, {path, "DISPLAY=:77"}), "ENoApplicationName", "No Application Name defined");
    const std::string args = ReadText(shown);
    EXPECT_NE(args.find("-title\nApplication Error\n"), std::string::npos) << args;
    EXPECT_NE(args.find("\nENoApplicationName: No Application Name defined\n"), std::string::npos) << args;
}

// With a store that cannot be read the launcher must not claim that the application is not
// installed. The error names the file, and the file keeps its content.
TEST_F(ZquninstTest, ADamagedRegistryIsReportedAsDamaged)
{
    fs::create_directories(Temp.Path() + "/reg/machine");
    std::ofstream(Temp.Path() + "/reg/machine/HKEY_LOCAL_MACHINE.db") << "damaged";
    ExpectError(Run({"App"}),
                "ERegistryDamaged",
                "Registry file " + Temp.Path() + "/reg/machine/HKEY_LOCAL_MACHINE.db is damaged");
    EXPECT_EQ(ReadText(Temp.Path() + "/reg/machine/HKEY_LOCAL_MACHINE.db"), "damaged");
}

} // namespace
