// The commands of the command-line companion.
#include "cli/uCliCommands.h"

#include <charconv>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <new>

#include "app/uHWTController.h"
#include "cli/uTreeDump.h"
#include "common/Errors.h"
#include "dirscan/uZQDirScanDreamTreeView.h"
#include "document/uJSDeployer.h"
#include "document/uLinkDocument.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"

namespace
{
// OUT is handed over as "-" when it is missing, so ConvertLinkFile sees one spelling for standard
// output and alone decides how the streams are used.
int Convert(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {}, {}, 1, 2);
    ConvertLinkFile(parsed.Words[0], parsed.Words.size() > 1 ? parsed.Words[1] : "-", Out, Err);
    return 0;
}

// Trouble reaches the exit code by two roads. What is raised, such as an unreadable link file,
// passes straight up to the caller; what the deployer reports through OnError is collected, so the
// run goes on and ends with 1 when the list is not empty.
int Publish(const std::vector<std::string> &Args, std::ostream &, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {"--home", "--index", "--tree", "--left", "--images"}, {}, 2, 2);
    TSiteFileNames names;
    names.HomeFileName = parsed.Value("--home", names.HomeFileName);
    names.MainHtml = parsed.Value("--index", names.MainHtml);
    names.JSFile = parsed.Value("--tree", names.JSFile);
    names.LFFileName = parsed.Value("--left", names.LFFileName);
    THtmlContainerFromDCTreeView writer;
    TJSDeployer deployer;
    std::vector<std::string> failures;
    // Messages are kept and printed after ReadWithProgress has returned, because its progress line
    // is erased at that point; printed earlier, they would share the terminal's line with it.
    deployer.OnError = [&](TJSDeployer &, const std::string &Message)
    {
        failures.push_back(Message);
    };
    // The name is joined without a separator, so ProgramFilesDir has to end in a slash.
    const std::string images = parsed.Value("--images", ProgramFilesDir() + "hwtimages");
    TLinkTree tree;
    std::size_t leftOut = 0;
    ReadWithProgress(
        Err,
        [&](THTMLDCMSTreeViewPArser &Reader, const TWarn &Warn)
        {
            leftOut = PublishLinkFile(
                Reader, tree, InputFile(parsed.Words[0]), writer, deployer, images, parsed.Words[1], names, Warn);
        });
    // Left-out script addresses are told to the user but do not change the exit code, which
    // depends on the failures alone.
    if (leftOut > 0)
        Err << "stravio: " << ScriptAddressReport(leftOut) << '\n';
    for (const std::string &failure : failures)
        Err << "stravio: " << failure << '\n';
    return failures.empty() ? 0 : 1;
}

// Everything the user can get wrong on the command line is settled before the scan starts, and OUT
// is written after it has finished. A bad option or a DIR that is no directory therefore leaves an
// existing OUT untouched.
int Scan(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {"--ext", "--levels", "--deploy"}, {"--empty-dirs", "--strict"}, 1, 2);
    TLinkTree tree;
    TLinkTreeNode *root = NewRootFolder(tree);
    TZQDirScanDreamTreeView scanner;
    ConfigureScanner(scanner, tree);
    std::vector<std::string> extensions;
    std::string list = parsed.Value("--ext", "htm,html");
    // Empty pieces are skipped. "htm,,html" has 9 characters: start 0 finds the comma at 3 and
    // keeps "htm", start 4 finds one at 4 and keeps nothing, start 5 finds none, so the end, 9,
    // serves as the comma and "html" is kept. Start then becomes 10 and the loop ends.
    for (std::size_t start = 0; start <= list.size();)
    {
        std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            extensions.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    // Reached with --ext= or --ext , where all pieces are empty.
    if (extensions.empty())
        throw EUsageError("--ext needs at least one extension");
    scanner.SetAcceptedFiles(extensions);
    if (parsed.Values.count("--levels"))
    {
        const std::string &text = parsed.Values["--levels"];
        int levels = 0;
        // Comparing end with the text's end refuses a number with something after it, such as
        // "3x", which from_chars alone would read as 3. Empty text and a number too large for int
        // come back in error.
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), levels);
        if (error != std::errc() || end != text.data() + text.size())
            throw EUsageError("--levels needs a number");
        scanner.SetLevels(levels);
    }
    scanner.SetEmptyDirs(parsed.Flags.count("--empty-dirs") > 0);
    // A relative deployment directory is taken from here, so the addresses come out relative to it.
    std::string deployDir = std::filesystem::absolute(parsed.Value("--deploy", DefaultDeployment())).string();
    // The handler gets its own copy of the path, so it does not depend on this local variable.
    BindScanHandlers(scanner, [deployDir] { return deployDir; });
    TProgress progress(Err);
    std::size_t directories = 0;
    scanner.OnDirFound = [&](TZQDirScan *, const std::string &DirName, bool &)
    {
        progress.Show("Scanning (" + std::to_string(++directories) + "): " + DirName);
    };
    std::size_t unreadable = 0;
    // An unreadable directory does not stop the command: it is told and counted, the link file is
    // still saved, and the count matters at the end only with --strict.
    scanner.OnDirError = [&](TZQDirScan *, const std::string &DirName, int Error)
    {
        ++unreadable;
        Err << "stravio: " << DirName << ": " << SystemReason(Error) << '\n';
    };
    std::filesystem::path directory = std::filesystem::absolute(parsed.Words[0]);
    std::error_code error;
    // When the path exists but is something other than a directory, the system reports no error
    // and error stays clear, so ENOTDIR supplies the reason that the failure line needs.
    if (!std::filesystem::is_directory(directory, error))
        throw EFOpenError(parsed.Words[0], SystemReason(error ? error.value() : ENOTDIR));
    ScanDirectory(scanner, root, directory.string());
    SaveLinkFile(tree, parsed.Words.size() > 1 ? parsed.Words[1] : "-", Out);
    return unreadable > 0 && parsed.Flags.count("--strict") ? 1 : 0;
}

int Dump(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = ParseArgs(Args, {}, {"--json"}, 1, 1);
    TLinkTree tree;
    LoadLinkFile(tree, parsed.Words[0], Err);
    if (parsed.Flags.count("--json"))
        DumpTreeJson(tree, Out);
    else
        DumpTreeText(tree, Out);
    return 0;
}
} // namespace

namespace
{
const char *const Summary = "stravio: read, write, scan and publish Stravio link files without the editor's window.\n";

const char *const Footer =
    "\n"
    "A file argument of - is standard input (or standard output for a file that is written). Errors go to\n"
    "standard error as \"stravio: FILE: REASON\" with exit code 1; a command line that cannot be understood\n"
    "gives exit code 2. Progress is shown on standard error when it is a terminal. \"stravio COMMAND --help\"\n"
    "tells about one command.\n";

// Shares its name with the body of the find command. Overload resolution keeps them apart: a call
// with one string comes here, while the Run field of the table, being a TCliRun, picks the other.
// The pointer goes into the static table and stays valid for the rest of the run; nullptr means no
// such command.
const TCliCommand *FindCommand(const std::string &Name)
{
    for (const TCliCommand &command : CliCommands())
        if (Name == command.Name)
            return &command;
    return nullptr;
}

std::string UsageOf(const TCliCommand &Command)
{
    return std::string("usage: stravio ") + Command.Name + " " + Command.Synopsis + "\n";
}

// Built from the table, so a new row shows up here by itself. The bar is put before each name but
// the first, when names is still empty.
std::string GeneralUsage()
{
    std::string names;
    for (const TCliCommand &command : CliCommands())
        names += (names.empty() ? "" : "|") + std::string(command.Name);
    return "usage: stravio " + names + " ARGUMENTS... | COMMAND --help | --help | --version\n";
}

// "--help" or "-h" among a command's options (not after "--").
bool AsksForHelp(const std::vector<std::string> &Args)
{
    // Starts at 1 because Args[0] is the command's name. Stopping at "--" lets such a word be
    // searched for: "find FILE -- --help" runs the search instead of printing help.
    for (std::size_t i = 1; i < Args.size() && Args[i] != "--"; ++i)
        if (Args[i] == "--help" || Args[i] == "-h")
            return true;
    return false;
}

// How standard error names a file: the descriptors that "-" stands for by their role.
std::string ShownName(const std::string &FileName)
{
    // InputFile and SaveLinkFile turn "-" into these device paths, which the user never typed, so
    // a failure on them is told in words instead.
    if (FileName == "/dev/stdin" || FileName == "/dev/fd/0")
        return "standard input";
    if (FileName == "/dev/stdout" || FileName == "/dev/fd/1")
        return "standard output";
    return FileName;
}

// The one line that tells a failure: "stravio: <file>: <reason>" when the system gave a reason.
std::string FailureLine(const std::exception &Error)
{
    // The tests go from the most telling kind of error to the least. A file error without a reason
    // falls through to its own what() at the end, and a filesystem_error is taken apart to get the
    // same "file: reason" shape as the others.
    if (auto file = dynamic_cast<const EFileError *>(&Error); file && !file->Reason().empty())
        return "stravio: " + ShownName(file->FileName()) + ": " + file->Reason();
    if (auto system = dynamic_cast<const std::filesystem::filesystem_error *>(&Error);
        system && !system->path1().empty())
        return "stravio: " + system->path1().string() + ": " + system->code().message();
    if (dynamic_cast<const std::bad_alloc *>(&Error))
        return "stravio: not enough memory";
    return std::string("stravio: ") + Error.what();
}
} // namespace

const std::vector<TCliCommand> &CliCommands()
{
    // Built on the first call and kept, which is what lets FindCommand hand out pointers to rows.
    // The order of the rows is the order shown in the general help and in the usage line.
    static const std::vector<TCliCommand> Commands = {
        {"convert",
         "IN [OUT]",
         "      Read a link file or any HTML page (bookmark exports included) and write it as a link file,\n"
         "      to OUT, or to standard output when OUT is - or missing.\n",
         Convert},
        {"publish",
         "LINKFILE DEPLOYDIR [--home NAME] [--index NAME] [--tree NAME] [--left NAME] [--images DIR]",
         "      Publish the link file as a web site in DEPLOYDIR, made when missing: the home page (default\n"
         "      home.html), the folder-tree script and images (default: the installed hwtimages), the\n"
         "      left-frame page (leftframe.html), the main page (index.html) and the tree script (tree.js).\n"
         "      Exits with 1 unless the whole site was written.\n",
         Publish},
        {"scan",
         "DIR [--ext htm,html] [--levels N] [--empty-dirs] [--deploy DIR] [--strict] [OUT]",
         "      Scan DIR into a new root folder and write the link file (standard output without OUT). Local\n"
         "      addresses are relative to the deployment directory (the editor's default without --deploy).\n"
         "      A directory that cannot be read is told on standard error; with --strict the exit code is\n"
         "      then 1.\n",
         Scan},
        {"dump", "[--json] FILE", "      Print the tree that FILE reads into, as indented text or as JSON.\n", Dump},
        {"export",
         "IN OUT [--deploy DIR]",
         "      Write the tree of IN as a browser bookmark file (UTF-8) to OUT, or to standard output when\n"
         "      OUT is -. Local links become file:// addresses against the deployment directory.\n",
         ExportCommand},
        {"find",
         "FILE WORDS...",
         "      Print the links whose title, address or notes hold every word (without regard to case or\n"
         "      accents), one a line: the folder path, the title and the address, apart by tabs.\n",
         FindCommand},
        {"dedupe",
         "IN [OUT]",
         "      Remove every later copy of a link whose address is the same (scheme and host case, default\n"
         "      port and a trailing slash aside) and write the link file to OUT or standard output.\n",
         DedupeCommand},
        {"import-browser",
         "[--list] [PROFILE] OUT",
         "      List the browser profiles of this user (--list), or write the bookmarks of one (named as the\n"
         "      list shows it, by its name, or by its directory; the only one when there is one) as a link\n"
         "      file.\n",
         ImportBrowserCommand},
        {"check",
         "FILE [--deploy DIR]",
         "      Ask for every web address of FILE and look for every local file (relative to the deployment\n"
         "      directory); print one line per link: its state (fine, moved, broken, unreachable), its\n"
         "      address and what was found. Exit code 1 when any link is broken or unreachable.\n",
         CheckCommand},
    };
    return Commands;
}

// The first word decides: the program's own help and version come first, then the table. Help goes
// to Out and returns 0, whereas a missing or unknown command is raised as a usage error.
int RunCommandLine(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    if (Args.empty())
        throw EUsageError("no command given");
    const std::string &name = Args[0];
    if (name == "--help" || name == "-h" || name == "help")
    {
        // "help scan" tells about scan alone, "help" by itself about all commands, and a second
        // word that is no command is an error instead of falling back to the general text.
        const TCliCommand *command = Args.size() > 1 ? FindCommand(Args[1]) : nullptr;
        if (Args.size() > 1 && !command)
            throw EUsageError("unknown command " + Args[1]);
        if (command)
        {
            Out << UsageOf(*command) << '\n' << command->Description;
            return 0;
        }
        Out << Summary << '\n';
        for (const TCliCommand &row : CliCommands())
            Out << "  stravio " << row.Name << ' ' << row.Synopsis << '\n' << row.Description;
        Out << Footer;
        return 0;
    }
    if (name == "--version")
    {
        Out << "stravio " << STRAVIO_VERSION << '\n';
        return 0;
    }
    const TCliCommand *command = FindCommand(name);
    if (!command)
        throw EUsageError("unknown command " + name);
    // Has to come before Run: ParseArgs knows no --help and would refuse it as an unknown option,
    // and asking for help must not require the command's arguments.
    if (AsksForHelp(Args))
    {
        Out << UsageOf(*command) << '\n' << command->Description;
        return 0;
    }
    try
    {
        return command->Run(std::vector<std::string>(Args.begin() + 1, Args.end()), Out, Err);
    }
    catch (const EUsageError &error)
    {
        // ParseArgs and the command bodies raise usage errors without knowing which command's
        // usage to show, so it is added here. Errors raised before this block carry none and get
        // GeneralUsage in StravioMain. Other exceptions pass through unchanged.
        throw EUsageError(error.what(), UsageOf(*command));
    }
}

int StravioMain(const std::vector<std::string> &Args)
{
    // A reader that went away is a failed write to report, not a signal that ends the program unseen.
    std::signal(SIGPIPE, SIG_IGN);
    // Standard output gets a buffer of this program's own because it keeps the errno of a failed
    // write, which the report below needs. It is declared before the stream that uses it, so it is
    // destroyed after it.
    TDescriptorBuf outBuffer(1);
    std::ostream out(&outBuffer);
    std::ostream &err = std::cerr;
    int status = 0;
    try
    {
        // Inside the try block, so that a failure here is reported in the same form as one of the
        // command.
        LoadReadLimit(*CreateEditorStore());
        status = RunCommandLine(Args, out, err);
    }
    catch (const EUsageError &error)
    {
        // Output made so far goes out before the message, which keeps the two in order when both
        // end up on one terminal or in one file.
        out.flush();
        err << "stravio: " << error.what() << '\n' << (error.Usage().empty() ? GeneralUsage() : error.Usage());
        return 2;
    }
    catch (const std::exception &error)
    {
        out.flush();
        err << FailureLine(error) << '\n';
        // Does not return yet, so a failed write to standard output is still reported below, in
        // addition to this error.
        status = 1;
    }
    // The last buffered bytes are written here and not left to the buffer's destructor, where a
    // failure would come too late to change the exit code. A command that returned 0 thus still
    // ends with 1 when its output was lost.
    out.flush();
    if (outBuffer.Error() != 0)
    {
        err << "stravio: standard output: " << SystemReason(outBuffer.Error()) << '\n';
        return 1;
    }
    return status;
}
