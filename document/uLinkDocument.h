// The sequences behind Open, Save, Read from file, Save to file, Scan dir, Publish and the re-basing of
// local links, without a toolkit: the editor's main frame and the command-line program both run these.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class TLinkTree;
class TLinkTreeNode;
class TZQDirScanDreamTreeView;
class THTMLDCMSTreeViewPArser;
class THtmlContainerFromDCTreeView;

// The path of File relative to the directory Base (which ends in "/"): one "../" for each level of Base
// that File does not share, then File's remaining directories and name. Names compare case-sensitively.
// A path that is not absolute, or a base that is not, comes back unchanged.
std::string RelativePath(const std::string &File, const std::string &Base);

// Whether an address starts with a scheme ("http:", "file:", "mailto:"): it names no file relative to a
// directory.
bool HasScheme(std::string_view URL);

// Adds the folder that New makes, "Folder Tree" with a record of that title and the folder images, as the
// last top-level node, and returns it.
TLinkTreeNode *NewRootFolder(TLinkTree &Tree);

// --- Open, Read from file --------------------------------------------------------------------------------

// Reads the link file (or any HTML page) into Tree through Reader: in place of the whole tree when Node is
// none, otherwise under Node; then every node with children has the folder images. EFOpenError when
// the file cannot be read, ENoLinksError when it holds no folder and no link; the tree is unchanged then.
// OnWarning (when given) is told how the file was read where that is a guess: a character set it names that
// no converter knows. Only the tree is kept: the file's text goes as it is read (the reader's parse is not to
// be read afterwards).
void LoadTree(THTMLDCMSTreeViewPArser &Reader,
              TLinkTree &Tree,
              const std::string &FileName,
              TLinkTreeNode *Node,
              const std::function<void(const std::string &)> &OnWarning = {});

// LoadTree of a whole file (in place of the whole tree) that has Writer write the tree, as Writer.Write(&Tree)
// would, while the file is read, so that the writing goes on beside the reading instead of after it.
// BeforeWrite (when given) runs before anything is written, once the file is known to hold links. The
// errors are LoadTree's, then Write's.
void LoadAndWriteTree(THTMLDCMSTreeViewPArser &Reader,
                      TLinkTree &Tree,
                      const std::string &FileName,
                      THtmlContainerFromDCTreeView &Writer,
                      const std::function<void()> &BeforeWrite = {},
                      const std::function<void(const std::string &)> &OnWarning = {});

// --- Save, Save As, Save to file ------------------------------------------------------------------------

// Writes the link file through Writer: the whole tree when Node is none, otherwise Node's children with their
// subtrees. No tree script is made, since only Publish uses one. EFCreateError when it cannot be written.
// Publishing is PublishSite of document/uJSDeployer.h, which runs this write for the home page.
void SaveTree(THtmlContainerFromDCTreeView &Writer, TLinkTree &Tree, const std::string &FileName, TLinkTreeNode *Node);

// LoadTree of FileName into Tree, then SaveTree of the whole tree as SaveAs, which is written while the file is
// read (LoadAndWriteTree).
void LoadAndSaveTree(THTMLDCMSTreeViewPArser &Reader,
                     TLinkTree &Tree,
                     const std::string &FileName,
                     THtmlContainerFromDCTreeView &Writer,
                     const std::string &SaveAs,
                     const std::function<void(const std::string &)> &OnWarning = {});

// After a load: every node with its has-children mark set shows the folder images; a childless node keeps
// the images it was made with (the reader makes folders and links, the scanner directories and files), so
// an empty folder stays a folder.
void SetImagesFromStructure(TLinkTree &Tree);

// Gives every local link (kind 0) an address relative to NewBase (a directory ending in "/"): the file is
// its FullPath, or else its address completed against OldDir, the directory the addresses were relative
// to. Records without an address or full path, and addresses with a scheme ("http:", "file:" ...), are
// left alone. Raises std::filesystem::filesystem_error when OldDir is not an accessible directory, and
// then changes nothing. Returns how many local links name a file that does not exist (their addresses
// are rewritten all the same, so they stay correct relative to the new base).
std::size_t RebaseLocalLinks(TLinkTree &Tree, const std::string &NewBase, const std::string &OldDir);

// --- Scan dir ------------------------------------------------------------------------------------------------

// Sets the scanner up as the editor's own: 15 levels, recursive, "*.HTM" and "*.HTML", complete data,
// no empty directories, building in Tree.
void ConfigureScanner(TZQDirScanDreamTreeView &Scanner, TLinkTree &Tree);

// Binds the handlers that give the scanned nodes their images and records: a directory node gets the folder
// images and no record; a file node the link images and a new record (FullPath the file, Title its name, Kind
// lkLocalFile, URL relative to the deployment directory that DeployDir returns when the file is found); a directory
// that ends up as a link loses its has-children mark. The directory-found event stays free for a progress
// display.
void BindScanHandlers(TZQDirScanDreamTreeView &Scanner, std::function<std::string()> DeployDir);

// Why a node cannot take a scan.
enum class TScanRefusal
{
    None,
    NoNode,
    Leaf,     // "Cannot scan on a leaf"
    NotEmpty, // "Scanning must be done on empty folders"
};
TScanRefusal CheckScanTarget(const TLinkTreeNode *Node);

// Scans Directory into the empty folder Node (a "/" is appended when missing), after CheckScanTarget allowed it.
void ScanDirectory(TZQDirScanDreamTreeView &Scanner, TLinkTreeNode *Node, const std::string &Directory);
