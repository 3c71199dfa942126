// The commands of the command-line companion.
#include "cli/uCliCommands.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/uHWTController.h"
#include "cli/uTreeDump.h"
#include "common/Errors.h"
#include "dirscan/uZQDirScanDreamTreeView.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "htmlwrite/uJSDeployer.h"
#include "linktree/uLinkDocument.h"
#include "linktree/uLinkTree.h"
#include "platform/uProgramPath.h"
#include <unistd.h>

const char *const UsageLine =
    "usage: stravio convert IN [OUT] | publish LINKFILE DEPLOYDIR [options] | "
    "scan DIR [options] [OUT] | dump [--json] FILE | export IN OUT | find FILE WORDS... | "
    "dedupe IN [OUT] | import-browser [--list] [PROFILE] OUT | check FILE | --help | --version";

const char *const HelpText =
    "stravio: read, write, scan and publish Stravio link files without the editor's window.\n"
    "\n"
    "  stravio convert IN [OUT]\n"
    "      Read a link file or any HTML page (bookmark exports included) and write it as a link file,\n"
    "      to OUT, or to standard output when OUT is - or missing.\n"
    "  stravio publish LINKFILE DEPLOYDIR [--home NAME] [--index NAME] [--tree NAME] [--left NAME]\n"
    "                  [--images DIR]\n"
    "      Publish the link file as a web site in DEPLOYDIR: the home page (default home.html), the\n"
    "      folder-tree script and images (default: hwtimages beside the program), the left-frame page\n"
    "      (leftframe.html), the main page (index.html) and the tree script (tree.js).\n"
    "  stravio scan DIR [--ext htm,html] [--levels N] [--empty-dirs] [--deploy DIR] [OUT]\n"
    "      Scan DIR into a new root folder and write the link file (standard output without OUT). Local\n"
    "      addresses are relative to the deployment directory (the editor's default without --deploy).\n"
    "  stravio dump [--json] FILE\n"
    "      Print the tree that FILE reads into, as indented text or as JSON.\n"
    "  stravio export IN OUT [--deploy DIR]\n"
    "      Write the tree of IN as a browser bookmark file (UTF-8) to OUT, or to standard output when\n"
    "      OUT is -. Local links become file:// addresses against the deployment directory.\n"
    "  stravio find FILE WORDS...\n"
    "      Print the links whose title, address or notes hold every word (without regard to case or\n"
    "      accents), one a line: the folder path, the title and the address, apart by tabs.\n"
    "  stravio dedupe IN [OUT]\n"
    "      Remove every later copy of a link whose address is the same (scheme and host case, default\n"
    "      port and a trailing slash aside) and write the link file to OUT or standard output.\n"
    "  stravio import-browser --list\n"
    "  stravio import-browser [PROFILE] OUT\n"
    "      List the browser profiles of this user, or write the bookmarks of one (named as the list\n"
    "      shows it, by its name, or by its directory; the only one when there is one) as a link file.\n"
    "  stravio check FILE [--deploy DIR]\n"
    "      Ask for every web address of FILE and look for every local file (relative to the deployment\n"
    "      directory); print one line per link: its state (fine, moved, broken, unreachable), its\n"
    "      address and what was found. Exit code 1 when any link is broken or unreachable.\n"
    "\n"
    "Errors go to standard error with exit code 1; a command line that cannot be understood gives exit\n"
    "code 2. Progress is shown on standard error when it is a terminal.\n";

std::string TParsed::Value(const std::string &Name, const std::string &Default) const
{
    auto found = Values.find(Name);
    return found == Values.end() ? Default : found->second;
}

TParsed Parse(const std::vector<std::string> &Args,
              std::size_t From,
              const std::set<std::string> &ValueOptions,
              const std::set<std::string> &FlagOptions,
              std::size_t MinWords,
              std::size_t MaxWords)
{
    TParsed parsed;
    bool optionsEnded = false;
    for (std::size_t i = From; i < Args.size(); ++i)
    {
        const std::string &arg = Args[i];
        if (!optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg[0] != '-')
        {
            parsed.Words.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::string value;
        bool inlineValue = false;
        if (std::size_t equals = arg.find('='); equals != std::string::npos)
        {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            inlineValue = true;
        }
        if (ValueOptions.count(name))
        {
            if (!inlineValue)
            {
                if (i + 1 >= Args.size())
                    throw EUsageError("option " + name + " needs a value");
                value = Args[++i];
            }
            parsed.Values[name] = value;
        }
        else if (FlagOptions.count(name) && !inlineValue)
            parsed.Flags.insert(name);
        else
            throw EUsageError("unknown option " + arg);
    }
    if (parsed.Words.size() < MinWords)
        throw EUsageError("missing arguments");
    if (parsed.Words.size() > MaxWords)
        throw EUsageError("too many arguments");
    return parsed;
}

TProgress::TProgress(std::ostream &Err)
    : FErr(Err)
    , FShown(::isatty(STDERR_FILENO) == 1)
{
}

TProgress::~TProgress()
{
    if (FShown && FUsed)
        FErr << "\r\033[K" << std::flush;
}

void TProgress::Show(const std::string &Text)
{
    if (!FShown)
        return;
    FUsed = true;
    FErr << "\r\033[K" << Text << std::flush;
}

void Load(TLinkTree &Tree, const std::string &FileName, std::ostream &Err)
{
    TProgress progress(Err);
    THTMLDCMSTreeViewPArser reader;
    std::size_t links = 0;
    reader.OnLinkRead = [&](THTMLDCMSTreeViewPArser &, const std::string &, const std::string &)
    {
        if (++links % 10000 == 0)
            progress.Show("Reading: " + std::to_string(links) + " links");
    };
    LoadTree(reader, Tree, FileName, nullptr);
}

std::string DefaultDeployment()
{
    return DefaultDeployDir(ProgramDir(), DataHome());
}

// Writes the link file to OUT, or to standard output through a temporary file when OUT is "-" or missing:
// the writer replaces files atomically, which a terminal or pipe cannot be.
void Save(TLinkTree &Tree, const std::string &Target, std::ostream &Out)
{
    THtmlContainerFromDCTreeView writer;
    if (!Target.empty() && Target != "-")
    {
        SaveTree(writer, Tree, Target, nullptr);
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "stravio-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        throw EFCreateError(pattern);
    ::close(fd);

    struct TRemove
    {
        std::string Name;

        ~TRemove()
        {
            std::remove(Name.c_str());
        }
    } remove{pattern};

    SaveTree(writer, Tree, pattern, nullptr);
    std::ifstream written(pattern, std::ios::binary);
    if (!written)
        throw EFOpenError(pattern);
    Out << written.rdbuf();
    Out.flush();
}

namespace
{
int Convert(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = Parse(Args, 1, {}, {}, 1, 2);
    TLinkTree tree;
    Load(tree, parsed.Words[0], Err);
    Save(tree, parsed.Words.size() > 1 ? parsed.Words[1] : "-", Out);
    return 0;
}

int Publish(const std::vector<std::string> &Args, std::ostream &, std::ostream &Err)
{
    TParsed parsed = Parse(Args, 1, {"--home", "--index", "--tree", "--left", "--images"}, {}, 2, 2);
    TLinkTree tree;
    Load(tree, parsed.Words[0], Err);
    TSiteFileNames names;
    names.HomeFileName = parsed.Value("--home", names.HomeFileName);
    names.MainHtml = parsed.Value("--index", names.MainHtml);
    names.JSFile = parsed.Value("--tree", names.JSFile);
    names.LFFileName = parsed.Value("--left", names.LFFileName);
    THtmlContainerFromDCTreeView writer;
    TJSDeployer deployer;
    std::vector<std::string> failures;
    deployer.OnError = [&](TJSDeployer &, const std::string &Message)
    {
        failures.push_back(Message);
    };
    PublishSite(tree, writer, deployer, parsed.Value("--images", ProgramDir() + "hwtimages"), parsed.Words[1], names);
    for (const std::string &failure : failures)
        Err << failure << '\n';
    return failures.empty() ? 0 : 1;
}

int Scan(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = Parse(Args, 1, {"--ext", "--levels", "--deploy"}, {"--empty-dirs"}, 1, 2);
    TLinkTree tree;
    TLinkTreeNode *root = NewRootFolder(tree);
    TZQDirScanDreamTreeView scanner;
    ConfigureScanner(scanner, tree);
    std::vector<std::string> extensions;
    std::string list = parsed.Value("--ext", "htm,html");
    for (std::size_t start = 0; start <= list.size();)
    {
        std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start)
            extensions.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    if (extensions.empty())
        throw EUsageError("--ext needs at least one extension");
    scanner.SetAcceptedFiles(extensions);
    if (parsed.Values.count("--levels"))
    {
        const std::string &text = parsed.Values["--levels"];
        int levels = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), levels);
        if (error != std::errc() || end != text.data() + text.size())
            throw EUsageError("--levels needs a number");
        scanner.SetLevels(levels);
    }
    scanner.SetEmptyDirs(parsed.Flags.count("--empty-dirs") > 0);
    std::string deployDir = parsed.Value("--deploy", DefaultDeployment());
    BindScanHandlers(scanner, [deployDir] { return deployDir; });
    TProgress progress(Err);
    std::size_t directories = 0;
    scanner.OnDirFound = [&](TZQDirScan *, const std::string &DirName, bool &)
    {
        progress.Show("Scanning (" + std::to_string(++directories) + "): " + DirName);
    };
    std::filesystem::path directory = std::filesystem::absolute(parsed.Words[0]);
    if (!std::filesystem::is_directory(directory))
        throw EFOpenError(parsed.Words[0]);
    ScanDirectory(scanner, root, directory.string());
    Save(tree, parsed.Words.size() > 1 ? parsed.Words[1] : "-", Out);
    return 0;
}

int Dump(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    TParsed parsed = Parse(Args, 1, {}, {"--json"}, 1, 1);
    TLinkTree tree;
    Load(tree, parsed.Words[0], Err);
    if (parsed.Flags.count("--json"))
        DumpTreeJson(tree, Out);
    else
        DumpTreeText(tree, Out);
    Out.flush();
    return 0;
}
} // namespace

int RunCommandLine(const std::vector<std::string> &Args, std::ostream &Out, std::ostream &Err)
{
    if (Args.empty())
        throw EUsageError("no command given");
    const std::string &command = Args[0];
    if (command == "--help" || command == "-h" || command == "help")
    {
        Out << HelpText;
        return 0;
    }
    if (command == "--version")
    {
        Out << "stravio " << STRAVIO_VERSION << '\n';
        return 0;
    }
    if (command == "convert")
        return Convert(Args, Out, Err);
    if (command == "publish")
        return Publish(Args, Out, Err);
    if (command == "scan")
        return Scan(Args, Out, Err);
    if (command == "dump")
        return Dump(Args, Out, Err);
    if (command == "export")
        return ExportCommand(Args, Out, Err);
    if (command == "find")
        return FindCommand(Args, Out, Err);
    if (command == "dedupe")
        return DedupeCommand(Args, Out, Err);
    if (command == "import-browser")
        return ImportBrowserCommand(Args, Out, Err);
    if (command == "check")
        return CheckCommand(Args, Out, Err);
    throw EUsageError("unknown command " + command);
}
