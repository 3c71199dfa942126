// Publishes the sample site of the browser tests: publish_sample_site SITE_DIR IMAGES_DIR.
#include <exception>
#include <filesystem>
#include <iostream>

#include "common/FileIO.h"
#include "document/uJSDeployer.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "linktree/uLinkTree.h"

namespace
{

// Builds a link tree in memory and publishes it as a site into the directory given on the command
// line. Add creates a record, hangs it under a parent and returns the node, so that later calls
// can add children to it; a null parent makes the root. The two small pages are written first,
// then the tree is filled and handed to PublishSite with the image directory. The exit code is 2
// for wrong arguments, and 1 for an exception or an unexpected count of left-out addresses.
TLinkTreeNode *Add(TLinkTree &Tree,
                   TLinkTreeNode *Parent,
                   const std::string &Title,
                   const std::string &URL,
                   std::uint8_t Kind = lkLocalFile,
                   const std::string &Notes = {})
{
    auto record = std::make_shared<TZQURLLink>();
    record->Title = Title;
    record->URL = URL;
    record->Kind = Kind;
    record->Notes = Notes;
    TLinkTreeNode *link = Tree.AddChild(Parent, Title, record);
    link->SetImages(false);
    return link;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: publish_sample_site SITE_DIR IMAGES_DIR\n";
        return 2;
    }
    const std::string site = argv[1];
    try
    {
        // Creates the site directory as well, as the parent of pages.
        std::filesystem::create_directories(site + "/pages");
        WriteFileAtomically(site + "/pages/local.html", "<title>Local</title><p id=marker>local page</p>");
        WriteFileAtomically(site + "/pages/inside.html", "<title>Inside</title><p id=marker>inside page</p>");

        TLinkTree tree;
        TLinkTreeNode *root = Add(tree, nullptr, "Sample links", "", lkLocalFile, "Links of the browser test");
        // A backslash here and a slash in the next page's address: both spellings of a local path
        // get published.
        Add(tree, root, "Local page", "pages\\local.html");
        TLinkTreeNode *closed = Add(tree, root, "Closed folder", "");
        Add(tree, closed, "Inside page", "pages/inside.html");
        // Written without "http://" in the tree script; the folder tree puts it back.
        Add(tree, root, "Web in a new window", "http://www.example.com/new.html", lkNewWindow);
        Add(tree, root, "Web in the content frame", "https://secure.example.com/same.html", lkSameWindow);
        // Markup in the title and notes must come out as text. Each script in this tree sets
        // top.pwned to a number of its own, so the value tells which one ran.
        Add(tree,
            root,
            "<img src=x onerror=\"top.pwned=1\"><script>top.pwned=2</script>",
            "pages/local.html",
            0,
            "<script>top.pwned=3</script>");
        // Characters beyond ASCII, quotes and a closing backslash, which would end or break a
        // script string if written unescaped.
        Add(tree, root, "\u4e2d\u6587 Caf\u00e9 \"quoted\" \\", "pages/local.html");
        TLinkTreeNode *webFolder = Add(tree, root, "Web folder", "http://www.example.com/folder.html");
        Add(tree, webFolder, "In the web folder", "pages/inside.html");
        TLinkTreeNode *open = Add(tree, root, "Open folder", "");
        Add(tree, open, "Shown at start", "pages/inside.html");
        // Addresses that would run a script in the site, in the forms browsers still read as such.
        TLinkTreeNode *scripts = Add(tree, root, "Script addresses", "");
        Add(tree, scripts, "Script link", "javascript:top.pwned=4;alert(4)", lkSameWindow);
        Add(tree, scripts, "Spaced script", " \tJaVa\tScRiPt:top.pwned=5;alert(5)", lkSameWindow);
        Add(tree, scripts, "VB script", "VBScript:top.pwned=6", lkSameWindow);
        Add(tree, scripts, "Disguised script", "http://javascript:top.pwned=7;alert(7)", lkSameWindow);
        Add(tree, scripts, "Data page", "data:text/html,<script>top.pwned=8;alert(8)</script>", lkSameWindow);
        // A folder can carry an address too, and its child has an ordinary one.
        TLinkTreeNode *scriptFolder = Add(tree, scripts, "Script folder", "javascript:top.pwned=9;alert(9)");
        Add(tree, scriptFolder, "In the script folder", "pages/inside.html");
        // Only the root and "Open folder" are expanded; the other folders keep their initial
        // state.
        root->SetExpanded(true);
        open->SetExpanded(true);

        THtmlContainerFromDCTreeView writer;
        TJSDeployer deployer;
        deployer.OnError = [](TJSDeployer &, const std::string &Message)
        {
            std::cerr << Message << '\n';
        };
        const std::size_t leftOut = PublishSite(tree, writer, deployer, argv[2], site);
        // The count is tied to the entries above: a change to the script addresses may need a new
        // number here.
        if (leftOut != 5)
        {
            std::cerr << "published " << leftOut << " script addresses as text, not 5\n";
            return 1;
        }
    }
    catch (const std::exception &e)
    {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}
