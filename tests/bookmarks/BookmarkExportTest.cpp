// The bookmark export: the exact text browsers expect, the addresses it writes, reading it back with our own
// reader, and importing it with a real bookmark manager.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bookmarks/uBookmarkExport.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/bookmarks/BookmarkTrees.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"
#include "tests/uninstall/ProgramRun.h"

namespace
{
TBookmarkExportOptions Options()
{
    TBookmarkExportOptions options;
    options.DeployDir = "/srv/site/";
    options.AddDate = 1700000000;
    return options;
}

// Every case that is hard for a bookmark file: nesting, an empty folder, notes on folders and links,
// markup characters, quotes, non-Latin titles, a long address and a local link.
void BuildHardTree(TLinkTree &Tree)
{
    TLinkTreeNode *root = AddFolder(Tree, nullptr, "Folder Tree");
    TLinkTreeNode *tools = AddFolder(Tree, root, "Tools & <Docs>", "Folder \"notes\" & more");
    AddLink(Tree, tools, "Search 'quoted' \"twice\"", "https://example.org/find?q=a&b=<c>", "Line one\nline two");
    TLinkTreeNode *deep = AddFolder(Tree, tools, "Глубже 深い");
    AddLink(Tree, deep, "Ελληνικά 中文", "https://例え.jp/パス");
    AddFolder(Tree, deep, "Empty");
    AddLink(Tree, root, "Long", "https://example.com/" + std::string(3000, 'x'));
    AddLink(Tree, root, "Local page", "docs\\intro page.htm", "on disk");
}

const char *const ExpectedSmall = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file.
     It will be read and overwritten.
     DO NOT EDIT! -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Links &amp; more</TITLE>
<H1>Links &amp; more</H1>

<DL><p>
    <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000000">A &lt;b&gt;</H3>
    <DD>it&#39;s &quot;here&quot;
    <DL><p>
        <DT><A HREF="https://example.org/?a=1&amp;b=&quot;2&quot;" ADD_DATE="1700000000">Café</A>
        <DD>two&#10;lines
        <DT><H3 ADD_DATE="1700000000" LAST_MODIFIED="1700000000">Empty</H3>
        <DL><p>
        </DL><p>
    </DL><p>
    <DT><A HREF="file:///srv/other/a%20b.html" ADD_DATE="1700000000">Local</A>
</DL><p>
)";

TEST(BookmarkExport, WritesTheBrowsersFormat)
{
    TLinkTree tree;
    TLinkTreeNode *root = AddFolder(tree, nullptr, "Links & more");
    TLinkTreeNode *a = AddFolder(tree, root, "A <b>", "it's \"here\"");
    AddLink(tree, a, "Café", "https://example.org/?a=1&b=\"2\"", "two\nlines");
    AddFolder(tree, a, "Empty");
    AddLink(tree, root, "Local", "../other/a b.html");
    // A link without an address has nothing a browser could open.
    AddLink(tree, root, "No address", "");
    EXPECT_EQ(ExportBookmarksText(tree, nullptr, Options()), ExpectedSmall);
}

TEST(BookmarkExport, AFolderAloneOrATreeOfSeveralTops)
{
    TLinkTree tree;
    TLinkTreeNode *first = AddFolder(tree, nullptr, "First");
    TLinkTreeNode *inner = AddFolder(tree, first, "Inner");
    AddLink(tree, inner, "In", "https://in.example/");
    AddLink(tree, nullptr, "Top link", "https://top.example/");

    std::string several = ExportBookmarksText(tree, nullptr, Options());
    EXPECT_NE(several.find("<H1>Bookmarks</H1>"), std::string::npos);
    EXPECT_NE(several.find("<DT><H3 ADD_DATE=\"1700000000\" LAST_MODIFIED=\"1700000000\">First</H3>"),
              std::string::npos);
    EXPECT_NE(several.find("https://top.example/"), std::string::npos);

    std::string folder = ExportBookmarksText(tree, inner, Options());
    EXPECT_NE(folder.find("<H1>Inner</H1>"), std::string::npos);
    EXPECT_NE(folder.find("https://in.example/"), std::string::npos);
    EXPECT_EQ(folder.find("First"), std::string::npos);
    EXPECT_EQ(folder.find("top.example"), std::string::npos);
}

struct TAddressCase
{
    const char *Name;
    const char *URL;
    const char *Expected;
};

const TAddressCase AddressCases[] = {
    {"web_address_as_it_stands", "https://example.org/a?b=c#d", "https://example.org/a?b=c#d"},
    {"surrounding_blanks_dropped", " \r\n https://example.org/ \t", "https://example.org/"},
    {"blanks_around_a_local_file_dropped", "  docs/a b.htm  ", "file:///srv/site/docs/a%20b.htm"},
    {"other_schemes_as_they_stand", "mailto:someone@example.org", "mailto:someone@example.org"},
    {"file_url_as_it_stands", "file:///etc/hosts", "file:///etc/hosts"},
    {"www_without_scheme_as_it_stands", "www.example.org", "www.example.org"},
    {"relative_against_the_deployment_directory", "docs/intro.htm", "file:///srv/site/docs/intro.htm"},
    {"backslashes_and_climbing", "..\\up\\x.htm", "file:///srv/up/x.htm"},
    {"absolute_path", "/home/u/My File.html", "file:///home/u/My%20File.html"},
    {"percent_hash_query_and_utf8_encoded", "a%b#c?d é.htm", "file:///srv/site/a%25b%23c%3Fd%20%C3%A9.htm"},
    {"doubled_separators_made_one", "docs//a\\b.htm", "file:///srv/site/docs/a/b.htm"},
    {"dot_names_dropped", "./docs/./a.htm", "file:///srv/site/docs/a.htm"},
    {"climbing_inside", "docs/old/../a.htm", "file:///srv/site/docs/a.htm"},
    {"climbing_past_the_root", "/../../a.htm", "file:///a.htm"},
    {"a_name_beginning_with_a_dot_kept", "docs/.hidden/a..htm", "file:///srv/site/docs/.hidden/a..htm"},
    {"trailing_dot_dropped", "docs/.", "file:///srv/site/docs/"},
};

class BookmarkAddressTest : public testing::TestWithParam<TAddressCase>
{
};

TEST_P(BookmarkAddressTest, Address)
{
    EXPECT_EQ(BookmarkAddress(GetParam().URL, "/srv/site/"), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, BookmarkAddressTest, testing::ValuesIn(AddressCases), TRowName());

TEST(BookmarkAddressEdgeTest, AnEmptyAddressWithoutADeploymentDirectoryIsTheBareScheme)
{
    EXPECT_EQ(BookmarkAddress("", ""), "file://");
    EXPECT_EQ(BookmarkAddress("a.htm", ""), "file://a.htm");
}

const char *const HardTreeReadBack = "+ Folder Tree\n"
                                     "  + Tools & <Docs> notes=Folder \"notes\" & more\n"
                                     "    - Search 'quoted' \"twice\" url=https://example.org/find?q=a&b=<c> "
                                     "notes=Line one\nline two\n"
                                     "    + Глубже 深い\n"
                                     "      - Ελληνικά 中文 url=https://例え.jp/パス\n"
                                     "      + Empty\n"
                                     "  - Long url=https://example.com/LONG\n"
                                     "  - Local page url=file:///srv/site/docs/intro%20page.htm notes=on disk\n";

std::string WithLongAddressShort(std::string Text)
{
    std::string longPart(3000, 'x');
    std::size_t at = Text.find(longPart);
    if (at != std::string::npos)
        Text.replace(at, longPart.size(), "LONG");
    return Text;
}

TEST(BookmarkExport, OurReaderGetsTheSameTreeBack)
{
    TTempDir dir;
    TLinkTree tree;
    BuildHardTree(tree);
    ExportBookmarksFile(tree, nullptr, Options(), dir / "bookmarks.html");

    TLinkTree back;
    THTMLDCMSTreeViewPArser reader;
    LoadTree(reader, back, dir / "bookmarks.html", nullptr);
    EXPECT_EQ(WithLongAddressShort(BookmarkTreeText(back)), HardTreeReadBack);
}

TEST(BookmarkExport, ALargeTreeIsWrittenInPiecesThatMakeTheSameText)
{
    TTempDir dir;
    TLinkTree tree;
    TLinkTreeNode *root = AddFolder(tree, nullptr, "Root");
    TLinkTreeNode *folder = nullptr;
    for (int i = 0; i < 30000; ++i)
    {
        if (i % 1000 == 0)
            folder = AddFolder(tree, root, "Folder " + std::to_string(i));
        AddLink(tree, folder, "Link <" + std::to_string(i) + ">", "https://example.org/" + std::to_string(i));
    }
    ExportBookmarksFile(tree, nullptr, Options(), dir / "large.html");
    const std::string text = ExportBookmarksText(tree, nullptr, Options());
    EXPECT_GT(text.size(), 2u << 20);
    EXPECT_EQ(ReadText(dir / "large.html"), text);
}

TEST(BookmarkExport, FailsClearlyWhenTheFileCannotBeWritten)
{
    TLinkTree tree;
    BuildHardTree(tree);
    EXPECT_THROW(ExportBookmarksFile(tree, nullptr, Options(), "/nonexistent-dir/x.html"), std::runtime_error);
}

// The real bookmark manager, through the real command-line program: every web link arrives with its title,
// notes and folder. Local files are not bookmarks to it (it skips every file:// address by design).
TEST(BookmarkExportPeer, BukuImportsEveryWebLink)
{
    TTempDir dir;
    TLinkTree tree;
    BuildHardTree(tree);
    THtmlContainerFromDCTreeView writer;
    SaveTree(writer, tree, dir / "links.html", nullptr);

    TProgramResult exported =
        RunProgram(BuiltProgram("stravio"),
                   {"export", dir / "links.html", dir / "bookmarks.html", "--deploy", "/srv/site"},
                   dir.Path());
    ASSERT_EQ(exported.ExitCode, 0) << exported.Err;

    const std::vector<std::string> env{"XDG_DATA_HOME=" + dir.Path(), "HOME=" + dir.Path()};
    TProgramResult imported =
        RunProgram("/usr/bin/buku", {"--nostdin", "--tacit", "--import", dir / "bookmarks.html"}, dir.Path(), env);
    ASSERT_EQ(imported.ExitCode, 0) << "buku (Debian package buku) must be installed: " << imported.Err;
    TProgramResult listed = RunProgram("/usr/bin/buku", {"--nostdin", "-p", "-j"}, dir.Path(), env);
    ASSERT_EQ(listed.ExitCode, 0) << listed.Err;

    std::map<std::string, std::pair<std::string, std::string>> got;
    std::map<std::string, std::string> tags;
    for (const auto &entry : nlohmann::json::parse(listed.Out))
    {
        got[entry["uri"]] = {entry["title"], entry["description"]};
        tags[entry["uri"]] = entry["tags"];
    }
    std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"https://example.org/find?q=a&b=<c>", {"Search 'quoted' \"twice\"", "Line one\nline two"}},
        {"https://例え.jp/パス", {"Ελληνικά 中文", ""}},
        {"https://example.com/" + std::string(3000, 'x'), {"Long", ""}},
    };
    EXPECT_EQ(got, expected);
    EXPECT_NE(tags["https://example.org/find?q=a&b=<c>"].find("tools & <docs>"), std::string::npos);
}

TEST(BookmarkExportCli, ReportsAMissingInputAndAMissingOutput)
{
    TTempDir dir;
    TProgramResult missing =
        RunProgram(BuiltProgram("stravio"), {"export", dir / "none.html", dir / "out.html"}, dir.Path());
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("none.html"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.html"));
    EXPECT_EQ(RunProgram(BuiltProgram("stravio"), {"export", dir / "none.html"}, dir.Path()).ExitCode, 2);
}
} // namespace
