// Publishing: the copy of the folder-tree script's files and the pages of the frameset site.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "htmlwrite/TextLines.h"

class TLinkTree;
class THtmlContainerFromDCTreeView;
class THTMLDCMSTreeViewPArser;

enum class TFileOperationType
{
    foCopy,
    foDelete,
    foMove,
    foRename,
};

enum TFileOperationFlag : std::uint16_t
{
    ffAllowUndo = 1 << 0,
    ffFilesOnly = 1 << 1,
    ffNoConfirmation = 1 << 2,
    ffNoConfirmMkDir = 1 << 3,
    ffNoErrorUI = 1 << 4,
    ffRenameCollision = 1 << 5,
    ffSilent = 1 << 6,
    ffSimpleProgress = 1 << 7,
};

using TFileOperationFlags = std::uint16_t;

class TJSDeployer
{
public:
    // Source patterns of the copy: a folder and a wildcard name ("*.*" is every file), optionally between
    // double quotes so that blanks in the path stay.
    std::vector<std::string> SourceFiles;
    std::string DestFolder;
    // The deployer always copies regular files, replacing without asking and silently; these say so.
    TFileOperationType Operation = TFileOperationType::foCopy;
    TFileOperationFlags Options = ffAllowUndo | ffFilesOnly | ffNoConfirmation | ffSilent;
    std::string IndexFileName = "index.html";
    std::string HomeFileName = "home.html";
    std::string LFFileName = "leftframe.html";
    std::string FTFileName = "tree.js";
    // The tree script's lines as the bytes of its file (Windows-1252), as the writer makes them.
    TTextLines JSStrings;
    // The writer has put the tree script into its file in DestFolder already (its ScriptFileName), so
    // JSStrings is not written.
    bool ScriptWritten = false;

    // A file or folder of the copy that failed, as "<file>: <system's reason>"; the deployment goes on.
    std::function<void(TJSDeployer &Sender, const std::string &Message)> OnError;

    // Copies the source files into DestFolder, then writes the left-frame page, the main page and the tree
    // script there. A page that cannot be written raises EFCreateError and ends the deployment.
    void Deploy();

    // The page texts, as the program's UTF-8.
    std::string LeftFramePage() const;
    std::string MainPage() const;

private:
    void CopySourceFiles();
    void Error(const std::string &Message);
};

// The names a published site uses, from the deployment settings.
struct TSiteFileNames
{
    std::string MainHtml = "index.html";
    std::string JSFile = "tree.js";
    std::string LFFileName = "leftframe.html";
    std::string HomeFileName = "home.html";
};

// Publish: DeployDir is made when missing, the writer writes the whole tree as the home page into it
// (EFCreateError, and nothing else is done, when either cannot be done), then the deployer copies every file
// of ImagesFolder and writes the other pages with the writer's script lines. Returns how many script addresses
// the site shows as plain text instead of links.
std::size_t PublishSite(TLinkTree &Tree,
                        THtmlContainerFromDCTreeView &Writer,
                        TJSDeployer &Deployer,
                        const std::string &ImagesFolder,
                        const std::string &DeployDir,
                        const TSiteFileNames &Names = {});

// PublishSite of the link file FileName, read into Tree as LoadTree reads it: the home page and the tree script
// are written while the file is read (LoadAndWriteTree), and DeployDir is made only once the file is known to
// hold links. The errors are LoadTree's, then PublishSite's.
std::size_t PublishLinkFile(THTMLDCMSTreeViewPArser &Reader,
                            TLinkTree &Tree,
                            const std::string &FileName,
                            THtmlContainerFromDCTreeView &Writer,
                            TJSDeployer &Deployer,
                            const std::string &ImagesFolder,
                            const std::string &DeployDir,
                            const TSiteFileNames &Names = {},
                            const std::function<void(const std::string &)> &OnWarning = {});

// What the publish tells the user about the script addresses it left out as links; empty for none.
std::string ScriptAddressReport(std::size_t Count);
