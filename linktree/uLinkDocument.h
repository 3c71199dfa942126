// The sequences behind Open, Save, Read from file, Save to file, Scan dir, Publish and the re-basing of
// local links, without a toolkit: the editor's main frame and the command-line program both run these.
#pragma once

#include <string>
#include <string_view>

class TLinkTree;
class TLinkTreeNode;

// The path of File relative to the directory Base (which ends in "/"): one "../" for each level of Base
// that File does not share, then File's remaining directories and name. Names compare case-sensitively.
// A path that is not absolute, or a base that is not, comes back unchanged.
std::string RelativePath(const std::string &File, const std::string &Base);

// Every line end (CR LF, LF or a lone CR) as CR LF, and a CR LF after the last line: the text of a file
// read as a list of lines.
std::string NormalizeLineEnds(std::string_view Text);

// After a load: every node with its has-children mark set shows the folder images, every other node the
// link images, so folders and links are decided by structure alone.
void SetImagesFromStructure(TLinkTree &Tree);

// Gives every local link (kind 0) an address relative to NewBase (a directory ending in "/"): the file is
// its FullPath, or else its address completed against OldDir, the directory the addresses were relative
// to. Records without an address or full path, and addresses with a scheme ("http:", "file:" ...), are
// left alone. Raises std::filesystem::filesystem_error when OldDir is not an accessible directory, and
// then changes nothing. Returns how many local links name a file that does not exist (their addresses
// are rewritten all the same, so they stay correct relative to the new base).
std::size_t RebaseLocalLinks(TLinkTree &Tree, const std::string &NewBase, const std::string &OldDir);
