// The link record: a link's address, title, notes, how it opens and the local file it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// How a link opens. The record keeps the number itself, since link files, the registry and dumps store it.
enum TLinkKind : std::uint8_t
{
    lkLocalFile = 0,  // a local file
    lkNewWindow = 1,  // a web address opened in a new window
    lkSameWindow = 2, // a web address opened in the same window
};

// A plain record, shared by every node, frame and editor that refers to it; it lives as long as one does.
class TZQURLLink
{
public:
    std::string URL;
    std::string Title;
    std::string Notes;
    std::uint8_t Kind = lkLocalFile; // a TLinkKind
    std::string FullPath;
};

using TZQURLLinkPtr = std::shared_ptr<TZQURLLink>;

// An empty record for a reader making them by the thousand: it and its counts lie in blocks shared with the
// records made around it, without an allocation of their own. Otherwise as std::make_shared<TZQURLLink>().
TZQURLLinkPtr MakeBulkLinkRecord();

// "http", "www" or "web" anywhere, case-sensitive: the test of most of the editor.
bool IsWebAddress(const std::string &URL);

// The link editor's test: IsWebAddress or "ftp".
bool IsEditorWebAddress(const std::string &URL);

// The link-file reader's test: "http" alone.
bool IsReaderWebAddress(const std::string &URL);
