// The bookmark file that browsers and bookmark managers write and import, made from the link tree.
#pragma once

#include <cstdint>
#include <string>

class TLinkTree;
class TLinkTreeNode;

struct TBookmarkExportOptions
{
    // The directory that local addresses are relative to (the deployment directory), ending in "/".
    std::string DeployDir;
    // The ADD_DATE of every entry, in seconds since 1970: the tree keeps no dates of its own.
    std::int64_t AddDate = 0;
};

// The bookmark file (UTF-8, LF line ends) of Root's subtree: Root's caption is the file's heading and its
// children the entries. With no Root, a tree of one top-level folder is exported as that folder, any other
// tree under the heading "Bookmarks". A node is a folder when it has children or the folder images; a link
// needs an address. Local addresses become file:// URLs against DeployDir.
std::string
ExportBookmarksText(const TLinkTree &Tree, const TLinkTreeNode *Root, const TBookmarkExportOptions &Options);

// ExportBookmarksText written atomically to FileName; EFCreateError when it cannot be written.
void ExportBookmarksFile(const TLinkTree &Tree,
                         const TLinkTreeNode *Root,
                         const TBookmarkExportOptions &Options,
                         const std::string &FileName);

// The address a record's URL has in the bookmark file, without surrounding blanks: an address with a scheme
// or a web address as it stands, a local file as a file:// URL (percent-encoded) resolved against DeployDir,
// "\" read as "/".
std::string BookmarkAddress(std::string_view URL, const std::string &DeployDir);

// Appends Text with & < > " ' written as character references, as browsers escape text and attributes;
// line breaks become references too, so notes of several lines keep them.
void AppendBookmarkEscaped(std::string &Out, std::string_view Text);
