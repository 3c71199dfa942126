// The browsers' profiles on this computer, and reading a profile's bookmarks into the link tree.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

class TLinkTree;
class TLinkTreeNode;

enum class TBrowserKind
{
    Firefox,  // places.sqlite
    Chromium, // the Bookmarks file
};

struct TBrowserProfile
{
    TBrowserKind Kind = TBrowserKind::Firefox;
    std::string Browser; // "Firefox", "Chromium", "Google Chrome"
    std::string Name;    // the profile's own name
    std::string Dir;     // the profile directory

    // "Browser: Name", as lists show it and the imported folder is called.
    std::string Label() const;
};

// Where the browsers keep their profiles: the home directory and the XDG configuration directory.
struct TProfilePlaces
{
    std::string Home;
    std::string ConfigHome;

    static TProfilePlaces FromEnvironment();
};

// Every profile found: Firefox profiles from profiles.ini (in ~/.mozilla/firefox and
// $XDG_CONFIG_HOME/mozilla/firefox; Firefox ESR shares them), Chromium and Google Chrome profiles under the
// configuration directory, named as their "Local State" names them. Only profiles whose directory exists.
std::vector<TBrowserProfile> FindBrowserProfiles(const TProfilePlaces &Places);

// A profile that cannot be read: locked by a program writing to it, damaged, or without bookmarks.
class EBrowserImportError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One entry of a profile's bookmarks, in pre-order: a folder or a link under the entry Parent (-1: top).
struct TBookmarkEntry
{
    int Parent = -1;
    bool Folder = false;
    std::string Title;
    std::string URL;
};

// The profile's bookmarks: the browser's roots (menu, toolbar, other; mobile when it holds anything) as
// top-level folders, separators and the browser's own query entries left out. The Firefox database is
// read from a private copy, so a running browser does not stand in the way. EBrowserImportError when the
// profile cannot be read.
std::vector<TBookmarkEntry> ReadBrowserBookmarks(const TBrowserProfile &Profile);
std::vector<TBookmarkEntry> ReadFirefoxPlaces(const std::string &PlacesFile);
std::vector<TBookmarkEntry> ReadChromiumBookmarks(const std::string &BookmarksFile);

// Reads the profile and adds one folder named after it, holding its bookmarks, as the last child of Parent
// (the last top-level node when none), as Read from file adds a file's folders; returns the folder. Nothing
// is added when the profile cannot be read.
TLinkTreeNode *ImportBrowserProfile(const TBrowserProfile &Profile, TLinkTree &Tree, TLinkTreeNode *Parent);

// Adds the entries under a new folder Caption, the last child of Parent; returns the folder.
TLinkTreeNode *AddBookmarkEntries(const std::vector<TBookmarkEntry> &Entries,
                                  const std::string &Caption,
                                  TLinkTree &Tree,
                                  TLinkTreeNode *Parent);
