// Tests of the favorites folder without a toolkit: listing, captions, shortcut files, the version test and
// the bookmark-file conversions.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "common/FileIO.h"
#include "favorites/uFavoritesFolder.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

// Each test gets its own temporary directory, and names in the tests are relative to it. No folder
// named "fav" is made here; tests that want one create it or let an import do so.
class FavoritesFolderTest : public testing::Test
{
protected:
    std::string Path(const std::string &Name) const
    {
        return (FDir / Name).string();
    }

    // Creates missing parent folders first and replaces the content of an existing file.
    void Touch(const std::string &Name, const std::string &Text = "")
    {
        fs::create_directories(fs::path(Path(Name)).parent_path());
        std::ofstream(Path(Name)) << Text;
    }

    // Declared before FDir, which is initialized from it.
    TTempDir FTemp{"stravio-favfolder"};
    fs::path FDir = FTemp.Path();
};

TEST_F(FavoritesFolderTest, ListsVisibleFoldersAndUrlFilesInCaseInsensitiveOrder)
{
    // Folders whose name starts with a dot are left out, but a shortcut file such as ".dot.url" is
    // listed. A link to a folder counts as a folder, and a file named just "url" is no shortcut
    // because the dot is missing.
    fs::create_directories(FDir / "beta");
    fs::create_directories(FDir / "Alpha");
    fs::create_directories(FDir / ".hidden");
    fs::create_directories(FDir / "dir.url"); // a folder named like a shortcut is a folder
    fs::create_symlink(FDir / "beta", FDir / "gamma");
    Touch("b.url");
    Touch("A.URL");
    Touch(".dot.url");
    Touch("notes.txt");
    Touch("url");

    EXPECT_EQ(ListFavoriteFolders(FDir.string()), (std::vector<std::string>{"Alpha", "beta", "dir.url", "gamma"}));
    // Passed with a trailing slash here and without one above: both forms have to work.
    EXPECT_EQ(ListFavoriteShortcuts(FDir.string() + "/"), (std::vector<std::string>{".dot.url", "A.URL", "b.url"}));
    // A missing directory gives an empty list and no exception.
    EXPECT_TRUE(ListFavoriteFolders(Path("missing")).empty());
}

// Names that differ only in case are all listed, in one fixed order (upper case first), every time.
TEST_F(FavoritesFolderTest, NamesThatDifferOnlyInCaseAreAllListed)
{
    // Compared without case, a.URL comes before both others, and the two b names are equal. The
    // tie is broken by the exact characters, where B sorts before b. Without such a tie-break the
    // order could depend on how the directory happens to be read.
    Touch("b.url");
    Touch("B.url");
    Touch("a.URL");
    EXPECT_EQ(ListFavoriteShortcuts(FDir.string()), (std::vector<std::string>{"a.URL", "B.url", "b.url"}));
}

// Maps a file name to the text shown for it. Both are std::string because some rows build their
// names by repetition.
struct TCaptionCase
{
    const char *Name;
    std::string FileName;
    std::string Caption;
};

class FavoriteCaptionTest : public testing::TestWithParam<TCaptionCase>
{
};

TEST_P(FavoriteCaptionTest, CutsAtFortyCharacters)
{
    EXPECT_EQ(FavoriteCaption(GetParam().FileName), GetParam().Caption);
}

// The extension is removed before counting, so 40 characters plus ".url" still fit uncut. From 45
// characters the first 40 are kept and three dots added, which makes the caption 43 long.
const TCaptionCase CaptionCases[] = {
    {"Short", "News.url", "News"},
    {"Exactly40", std::string(40, 'x') + ".url", std::string(40, 'x')},
    {"FortyFive", std::string(45, 'y') + ".url", std::string(40, 'y') + "..."},
    {"OnlyExtension", ".url", ""},
};

INSTANTIATE_TEST_SUITE_P(Captions, FavoriteCaptionTest, testing::ValuesIn(CaptionCases), TRowName());

TEST(FavoriteCaptionUtf8Test, KeepsMultiByteCharactersWhole)
{
    // 45 letters of two bytes each, 90 bytes in all. The limit counts characters, so 40 letters or
    // 80 bytes remain. Counting bytes would keep only 20 letters.
    std::string umlauts;
    for (int i = 0; i < 45; ++i)
        umlauts += "\xC3\xBC"; // ü
    const std::string caption = FavoriteCaption(umlauts + ".url");
    EXPECT_EQ(caption, umlauts.substr(0, 80) + "...");
}

TEST_F(FavoritesFolderTest, ReadsAndWritesShortcutFiles)
{
    // BASEURL stands in another section and only ends in the wanted key, so it must not match. The
    // blank after the address is trimmed.
    Touch(
        "win.url",
        "[DEFAULT]\r\nBASEURL=http://wrong/\r\n[InternetShortcut]\r\nIconIndex=0\r\nURL=http://example.org/a?b=1 \r\n");
    EXPECT_EQ(ReadShortcutURL(Path("win.url")), "http://example.org/a?b=1");
    // A URL key before any section header is ignored.
    Touch("nosection.url", "URL=http://wrong/\n");
    EXPECT_EQ(ReadShortcutURL(Path("nosection.url")), "");
    // Section and key in any case; a "[" line ends the section even without its "]".
    Touch("lower.url", "[internetshortcut]\n\turl=http://lower/\t\n");
    EXPECT_EQ(ReadShortcutURL(Path("lower.url")), "http://lower/");
    Touch("unclosed.url", "[InternetShortcut]\n[Other=1\nURL=http://wrong/\n");
    EXPECT_EQ(ReadShortcutURL(Path("unclosed.url")), "");
    // The byte E9 on its own is not valid UTF-8. It is read as the Windows-1252 letter and comes
    // back as the two bytes C3 A9.
    Touch("cp1252.url", "[InternetShortcut]\nURL=http://example.org/caf\xE9\n");
    EXPECT_EQ(ReadShortcutURL(Path("cp1252.url")), "http://example.org/caf\xC3\xA9");
    // A file that cannot be opened gives the same empty answer as a file without an address.
    EXPECT_EQ(ReadShortcutURL(Path("missing.url")), "");

    // A line break in the address must not smuggle another key into the file.
    WriteShortcut(Path("new.url"), "http://example.org/x\r\nURL=http://evil/");
    // Both line-end characters are removed and the rest is joined, so the file keeps exactly one
    // key line and reads back as one address.
    EXPECT_EQ(ReadFileBytes(Path("new.url")), "[InternetShortcut]\r\nURL=http://example.org/xURL=http://evil/\r\n");
    EXPECT_EQ(ReadShortcutURL(Path("new.url")), "http://example.org/xURL=http://evil/");
}

TEST_F(FavoritesFolderTest, NewShortcutNamesAreSafeAndUnique)
{
    // The folder is passed with its trailing slash, and the returned name is the full path.
    // Nothing is created by the call, so the test itself creates the files that take up names.
    const std::string dir = FDir.string() + "/";
    EXPECT_EQ(NewShortcutName(dir, "A page"), dir + "A page.url");
    Touch("A page.url");
    Touch("A page (2).url");
    // The plain name and number 2 are taken, so counting goes on to 3.
    EXPECT_EQ(NewShortcutName(dir, "A page"), dir + "A page (3).url");
    // Slashes turn into underscores, and so do the leading dots. The later ".." stays because,
    // without slashes around it, it is just part of a name.
    EXPECT_EQ(NewShortcutName(dir, "../../etc/passwd"), dir + "___.._etc_passwd.url");
    // A title of blanks alone leaves nothing to use, so a fixed name takes its place.
    EXPECT_EQ(NewShortcutName(dir, "   "), dir + "Untitled.url");
    // The title is cut to 200 characters before the extension is added, which makes a file name of
    // 204.
    EXPECT_EQ(NewShortcutName(dir, std::string(300, 'z')), dir + std::string(200, 'z') + ".url");
}

// Above4 is strict: version 4 itself, with any minor part, gives false.
struct TVersionCase
{
    const char *Name;
    std::string Version;
    bool Above4;
};

class BrowserVersionTest : public testing::TestWithParam<TVersionCase>
{
};

TEST_P(BrowserVersionTest, ReadsTheWholeLeadingNumber)
{
    EXPECT_EQ(BrowserVersionAbove4(GetParam().Version), GetParam().Above4);
}

// "11.0" and "108.0.5359" would fail if only the first digit were read, as 1 is not above 4.
// Thirty nines do not fit in a 64-bit integer, yet the answer must still be true. Text that does
// not begin with a digit counts as no version.
const TVersionCase VersionCases[] = {
    {"Five", "5.0", true},
    {"Nine", "9", true},
    {"Four", "4.72", false},
    {"Missing", "", false},
    {"Zero", "0", false},
    {"Eleven", "11.0", true},
    {"Hundred", "108.0.5359", true},
    {"NotANumber", "x5", false},
    {"LeadingZeros", "0004", false},
    {"HugeNumber", std::string(30, '9'), true},
};

INSTANTIATE_TEST_SUITE_P(Versions, BrowserVersionTest, testing::ValuesIn(VersionCases), TRowName());

// A bookmark file with the usual unclosed DT and DD tags. It also holds the awkward cases: a link
// inside a comment, a single-quoted address, numeric references, a link without a title, a link
// without an address, an empty folder and a folder name that tries to climb out.
const char *const BookmarkFile = R"(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<!-- This is an automatically generated file. <A HREF="http://comment/">no</A> -->
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
<TITLE>Bookmarks</TITLE>
<H1>Bookmarks</H1>
<DL><p>
    <DT><H3 ADD_DATE="1">Tools &amp; Docs</H3>
    <DD>A folder description
    <DL><p>
        <DT><A HREF="https://example.org/?a=1&amp;b=2" ADD_DATE="2">Ex &lt;ample&gt;</A>
        <DT><H3>Deeper</H3>
        <DL><p>
            <DT><A href='http://deep.example/'>Deep</A>
        </DL><p>
        <DT><H3>Empty</H3>
        <DL><p>
        </DL><p>
    </DL><p>
    <DT><A HREF="http://top.example/">Caf&#233; &#x263A;</A>
    <DD>Description text
    <DT><A HREF="http://untitled.example/"></A>
    <DT><A>no address</A>
    <DT><H3>../escape</H3>
    <DL><p>
        <DT><A HREF="http://contained/">In</A>
    </DL><p>
</DL><p>
)";

TEST_F(FavoritesFolderTest, ImportsNestedFoldersAndShortcuts)
{
    // The target folder does not exist yet; the import creates it.
    const std::string dir = Path("fav");
    const TImportCounts counts = ImportBookmarks(BookmarkFile, dir);
    // The folders are Tools & Docs, Deeper, Empty and ../escape. The shortcuts are Ex, Deep, Café,
    // the untitled one and In. The link in the comment and the anchor without an address are not
    // counted.
    EXPECT_EQ(counts.Folders, 4);
    EXPECT_EQ(counts.Shortcuts, 5);
    // The underscore sorts before the T because names are compared in lower case, where t comes
    // after the underscore.
    EXPECT_EQ(ListFavoriteFolders(dir), (std::vector<std::string>{"___escape", "Tools & Docs"}));
    EXPECT_EQ(ListFavoriteFolders(dir + "/Tools & Docs"), (std::vector<std::string>{"Deeper", "Empty"}));
    EXPECT_EQ(ReadShortcutURL(dir + "/Tools & Docs/Ex <ample>.url"), "https://example.org/?a=1&b=2");
    EXPECT_EQ(ReadShortcutURL(dir + "/Tools & Docs/Deeper/Deep.url"), "http://deep.example/");
    EXPECT_EQ(ReadShortcutURL(dir + "/Caf\xC3\xA9 \xE2\x98\xBA.url"), "http://top.example/");
    // A link without a title is named after its address, with the slashes replaced.
    EXPECT_EQ(ReadShortcutURL(dir + "/http:__untitled.example_.url"), "http://untitled.example/");
    EXPECT_EQ(ReadShortcutURL(dir + "/___escape/In.url"), "http://contained/");
    // Taken literally, "../escape" below "fav" would have ended up here, beside the target folder.
    EXPECT_FALSE(fs::exists(FDir / "escape"));

    // Importing again adds copies beside the existing files and overwrites nothing.
    ImportBookmarks(BookmarkFile, dir);
    // The existing folder is used again, and the second copy gets its number inside it.
    EXPECT_EQ(ReadShortcutURL(dir + "/Tools & Docs/Ex <ample> (2).url"), "https://example.org/?a=1&b=2");
}

TEST_F(FavoritesFolderTest, ExportReadsBackToTheSameTree)
{
    const std::string dir = Path("fav");
    fs::create_directories(dir + "/B folder/inner");
    fs::create_directories(dir + "/.hidden");
    fs::create_directories(dir + "/a folder");
    WriteShortcut(dir + "/top.url", "http://top/?x=1&y=\"2\"");
    WriteShortcut(dir + "/B folder/inner/leaf.url", "http://leaf/");
    // Makes a cycle: "B folder" now contains a link that leads back to itself, so following every
    // link would never end.
    fs::create_directory_symlink(dir + "/B folder", dir + "/B folder/inner/loop");

    const std::string html = ExportBookmarks(dir);
    // Both the ampersand and the quote are escaped, since a bare quote would end the attribute
    // early. The title is the file name without its extension.
    EXPECT_NE(html.find("<DT><A HREF=\"http://top/?x=1&amp;y=&quot;2&quot;\">top</A>"), std::string::npos);
    EXPECT_EQ(html.find(".hidden"), std::string::npos);

    // The bookmark file is written beside "fav" and not in it, and the import goes to a fresh
    // folder, so nothing from the original can satisfy the checks below.
    ExportBookmarkFile(dir, Path("bookmarks.html"));
    const std::string copy = Path("copy");
    ImportBookmarkFile(Path("bookmarks.html"), copy);
    EXPECT_EQ(ListFavoriteFolders(copy), (std::vector<std::string>{"a folder", "B folder"}));
    // The link back to an outer folder is left out instead of being written without end.
    EXPECT_TRUE(ListFavoriteFolders(copy + "/B folder/inner").empty());
    EXPECT_EQ(ReadShortcutURL(copy + "/top.url"), "http://top/?x=1&y=\"2\"");
    EXPECT_EQ(ReadShortcutURL(copy + "/B folder/inner/leaf.url"), "http://leaf/");
}

TEST_F(FavoritesFolderTest, DeepFoldersImportAndExportWithoutRecursion)
{
    std::string html = "<DL>";
    // Each level adds only "/d" to the path, two characters, so 60 levels add 120.
    constexpr int Depth = 60; // deep enough to matter, short enough for PATH_MAX
    for (int i = 0; i < Depth; ++i)
        html += "<DT><H3>d</H3><DL>";
    html += "<DT><A HREF=\"http://bottom/\">bottom</A>";
    // Runs once more than the opening loop because of the first list tag: 61 lists were opened in
    // all.
    for (int i = 0; i <= Depth; ++i)
        html += "</DL>";
    ImportBookmarks(html, Path("deep"));
    std::string bottom = Path("deep");
    for (int i = 0; i < Depth; ++i)
        bottom += "/d";
    EXPECT_EQ(ReadShortcutURL(bottom + "/bottom.url"), "http://bottom/");
    EXPECT_NE(ExportBookmarks(Path("deep")).find("http://bottom/"), std::string::npos);
}

TEST_F(FavoritesFolderTest, ImportReadsAsTheLinkReaderDoes)
{
    // The reader's references, raw text and charsets: a title keeps no reference, and its export writes the
    // character itself rather than an escaped reference.
    const std::string html = "<DL><script>var s = '<A HREF=\"http://script/\">x</A>';</script>"
                             "<DT><H3>Caf&eacute;s</H3><DL><DT><A HREF=\"http://x/?a=1&amp;b=2&copy=3\">"
                             "Caf&eacute; &rsquo;n&nbsp;more</A></DL></DL>";
    const std::string dir = Path("fav");
    const TImportCounts counts = ImportBookmarks(html, dir);
    EXPECT_EQ(counts.Folders, 1);
    EXPECT_EQ(counts.Shortcuts, 1);
    // The title is decoded before it becomes a file name: accented letter, curly apostrophe, and a
    // space for the &nbsp; reference.
    EXPECT_EQ(ReadShortcutURL(dir + "/Caf\u00e9s/Caf\u00e9 \u2019n more.url"), "http://x/?a=1&b=2&copy=3");
    EXPECT_NE(ExportBookmarks(dir).find(">Caf\u00e9 \u2019n more</A>"), std::string::npos);

    // A UTF-16 export with its byte-order mark.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string_view("<DL><DT><A HREF=\"http://w/\">Wide</A></DL>"))
        utf16 += std::string{c, '\0'};
    {
        // The surrounding block closes the stream, and with it flushes the file, before the import
        // reads it.
        std::ofstream(Path("wide.html"), std::ios::binary) << utf16;
    }
    ImportBookmarkFile(Path("wide.html"), Path("wide"));
    EXPECT_EQ(ReadShortcutURL(Path("wide") + "/Wide.url"), "http://w/");
}

TEST_F(FavoritesFolderTest, UnreadableBookmarkFileRaisesOpenError)
{
    EXPECT_THROW(ImportBookmarkFile(Path("none.html"), Path("fav")), std::runtime_error);
    // The source folder is fine here; the output cannot be opened because its directories do not
    // exist, and the export does not create them.
    EXPECT_THROW(ExportBookmarkFile(FDir.string(), Path("no/such/dir/out.html")), std::runtime_error);
}

} // namespace
