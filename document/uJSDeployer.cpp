// The deployer: copies the folder-tree script's files and writes the frameset site's pages.
#include "document/uJSDeployer.h"

#include <filesystem>
#include <system_error>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "document/uLinkDocument.h"
#include "htmlwrite/HTMLElements.h"
#include "htmlwrite/Win1252File.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"

namespace fs = std::filesystem;

namespace
{

// Wildcards as the copy patterns use them: "*" any run, "?" one character, and "*.*" every name, with
// or without a dot.
bool MatchesPattern(std::string_view Name, std::string_view Pattern)
{
    if (Pattern == "*.*")
        return true;
    std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < Name.size())
    {
        if (p < Pattern.size() && (Pattern[p] == '?' || Pattern[p] == Name[n]))
        {
            ++n;
            ++p;
        }
        else if (p < Pattern.size() && Pattern[p] == '*')
        {
            starP = p++;
            starN = n;
        }
        else if (starP != std::string_view::npos)
        {
            p = starP + 1;
            n = ++starN;
        }
        else
            return false;
    }
    while (p < Pattern.size() && Pattern[p] == '*')
        ++p;
    return p == Pattern.size();
}

std::string Attribute(const std::string &Value)
{
    std::string out;
    AppendEncodedAttribute(out, Value);
    return out;
}

} // namespace

void TJSDeployer::Error(const std::string &Message)
{
    if (OnError)
        OnError(*this, Message);
}

void TJSDeployer::CopySourceFiles()
{
    for (std::string entry : SourceFiles)
    {
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"')
            entry = entry.substr(1, entry.size() - 2);
        const std::size_t slash = entry.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : entry.substr(0, slash);
        const std::string pattern = slash == std::string::npos ? entry : entry.substr(slash + 1);

        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            std::error_code typeError;
            if (!MatchesPattern(name, pattern) || !it->is_regular_file(typeError))
                continue;
            try
            {
                WriteFileAtomically(DestFolder + "/" + name, ReadFileBytes(it->path().string()));
            }
            catch (const EFileError &e)
            {
                Error(e.Reason().empty() ? e.what() : e.FileName() + ": " + e.Reason());
            }
            catch (const std::exception &e)
            {
                Error(e.what());
            }
        }
        if (ec)
            Error(folder + ": " + ec.message());
    }
}

std::string TJSDeployer::LeftFramePage() const
{
    return "<html><head></head>\r\n"
           "<script src=\"ftiens4.js\"></script>\r\n"
           "<script src=\""
           + Attribute(FTFileName)
           + "\"></script><script>\r\n"
             "</script></body></html>\r\n";
}

std::string TJSDeployer::MainPage() const
{
    return "<html><head></head>\r\n"
           "<FRAMESET cols=\"200,*\">\r\n"
           "<FRAME src=\""
           + Attribute(LFFileName)
           + "\" name=\"treeframe\" >\r\n"
             "<FRAME SRC=\""
           + Attribute(HomeFileName)
           + "\" name=\"basefrm\">\r\n"
             "</FRAMESET></HTML>\r\n";
}

void TJSDeployer::Deploy()
{
    CopySourceFiles();
    WriteWin1252File(DestFolder + "/" + LFFileName, LeftFramePage(), TUnmappable::HTMLReference);
    WriteWin1252File(DestFolder + "/" + IndexFileName, MainPage(), TUnmappable::HTMLReference);
    // The writer's script lines are the file's bytes already.
    if (!ScriptWritten)
        WriteFileAtomically(DestFolder + "/" + FTFileName, JSStrings.Text());
}

std::string ScriptAddressReport(std::size_t Count)
{
    if (Count == 0)
        return {};
    return Count == 1 ? "1 script address (javascript:, vbscript:) was published as plain text, not as a link"
                      : std::to_string(Count)
                            + " script addresses (javascript:, vbscript:) were published as plain text, not as links";
}

namespace
{
// A deployment directory that is not there yet is made, as an installer would have made the default one.
void MakeDeployDir(const std::string &DeployDir)
{
    std::error_code made;
    fs::create_directories(DeployDir, made);
    if (made)
        throw EFCreateError(DeployDir, SystemReason(made.value()));
}

// Writes the home page and the tree script through Writer, by Write (which may also read the tree first); with
// ScriptToFile the script goes straight into its file in DeployDir, like the page, instead of ScriptLines.
template <class TWrite>
void WriteHomePage(THtmlContainerFromDCTreeView &Writer,
                   const std::string &DeployDir,
                   const TSiteFileNames &Names,
                   bool ScriptToFile,
                   TWrite Write)
{
    Writer.FileName = DeployDir + "/" + Names.HomeFileName;
    Writer.ScriptFileName = ScriptToFile ? DeployDir + "/" + Names.JSFile : std::string();
    Writer.MakeScript = true;
    Writer.Publishing = true;
    auto restore = [&Writer]
    {
        Writer.Publishing = false;
        Writer.ScriptFileName.clear();
    };
    try
    {
        Write();
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
}

// The rest of a publish once the home page is written: the deployer's copy and pages, and the tree script
// unless the writer has written its file (ScriptWritten).
std::size_t DeploySite(THtmlContainerFromDCTreeView &Writer,
                       TJSDeployer &Deployer,
                       const std::string &ImagesFolder,
                       const std::string &DeployDir,
                       const TSiteFileNames &Names,
                       bool ScriptWritten)
{
    // The script lines, as large as the page, go to the deployer and come back rather than being copied.
    Deployer.JSStrings = std::move(Writer.ScriptLines);
    Deployer.ScriptWritten = ScriptWritten;
    Deployer.SourceFiles = {"\"" + ImagesFolder + "/*.*\""};
    Deployer.DestFolder = DeployDir;
    Deployer.IndexFileName = Names.MainHtml;
    Deployer.FTFileName = Names.JSFile;
    Deployer.LFFileName = Names.LFFileName;
    Deployer.HomeFileName = Names.HomeFileName;
    auto restore = [&]
    {
        Writer.ScriptLines = std::move(Deployer.JSStrings);
        Deployer.ScriptWritten = false;
    };
    try
    {
        Deployer.Deploy();
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
    return Writer.ScriptAddressesLeftOut;
}
} // namespace

std::size_t PublishSite(TLinkTree &Tree,
                        THtmlContainerFromDCTreeView &Writer,
                        TJSDeployer &Deployer,
                        const std::string &ImagesFolder,
                        const std::string &DeployDir,
                        const TSiteFileNames &Names)
{
    MakeDeployDir(DeployDir);
    WriteHomePage(Writer, DeployDir, Names, false, [&] { Writer.Write(&Tree, nullptr); });
    return DeploySite(Writer, Deployer, ImagesFolder, DeployDir, Names, false);
}

std::size_t PublishLinkFile(THTMLDCMSTreeViewPArser &Reader,
                            TLinkTree &Tree,
                            const std::string &FileName,
                            THtmlContainerFromDCTreeView &Writer,
                            TJSDeployer &Deployer,
                            const std::string &ImagesFolder,
                            const std::string &DeployDir,
                            const TSiteFileNames &Names,
                            const std::function<void(const std::string &)> &OnWarning)
{
    // Nothing waits for the script lines here, so they go into their file as they are made.
    WriteHomePage(Writer,
                  DeployDir,
                  Names,
                  true,
                  [&]
                  {
                      LoadAndWriteTree(
                          Reader, Tree, FileName, Writer, [&] { MakeDeployDir(DeployDir); }, OnWarning);
                  });
    return DeploySite(Writer, Deployer, ImagesFolder, DeployDir, Names, true);
}
