// The site deployer: the exact pages, the copy of the folder-tree script's files, and its failures.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "common/Errors.h"
#include "common/FileIO.h"
#include "document/uJSDeployer.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/htmlwrite/WriterFixture.h"

namespace fs = std::filesystem;

namespace
{

// Compared byte for byte, so letter case, blanks and line ends all count. It holds for the default
// file names only.
const std::string DefaultLeftFrame = CrLfLines({
    "<html><head></head>",
    "<script src=\"ftiens4.js\"></script>",
    "<script src=\"tree.js\"></script><script>",
    "</script></body></html>",
});

const std::string DefaultMainPage = CrLfLines({
    "<html><head></head>",
    "<FRAMESET cols=\"200,*\">",
    "<FRAME src=\"leftframe.html\" name=\"treeframe\" >",
    "<FRAME SRC=\"home.html\" name=\"basefrm\">",
    "</FRAMESET></HTML>",
});

class DeployerTest : public testing::Test
{
protected:
    // Builds an images folder that tests the limits of the copy: README has no dot in its name,
    // and sub/ holds a file that must stay behind.
    DeployerTest()
    {
        fs::create_directory(FSite);
        fs::create_directories(FImages);
        fs::create_directory(FImages + "/sub");
        WriteFileAtomically(FImages + "/ftiens4.js", "// tree");
        WriteFileAtomically(FImages + "/ftdoc.svg", "<svg/>");
        WriteFileAtomically(FImages + "/README", "no dot in the name");
        WriteFileAtomically(FImages + "/sub/inner.png", "not copied");
        // Collects failures of the copy, which are reported here and do not stop the deployer.
        // Pages that cannot be written raise an exception instead.
        FDeployer.OnError = [this](TJSDeployer &, const std::string &Message)
        {
            FErrors.push_back(Message);
        };

        TLinkTreeNode *top = AddFolder(FTree, nullptr, "Links", "", "Start");
        // One character fits in Latin-1 and the other does not, so both ways of writing a
        // character are exercised in each output file.
        AddLink(FTree, top, "Caf\u00e9 \u4e2d", "cafe.htm");
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(FSite))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no fixed order. Sorting goes by byte value, which puts README
        // before the lower-case names.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Must stay ahead of FSite and FImages: members are initialised in order of declaration, and
    // both paths are built from this one.
    TTempDir FDir;
    std::string FSite = FDir / "site";
    // The blanks check that a pattern whose path contains them still finds its files.
    std::string FImages = FDir / "program dir with blanks/hwtimages";
    TLinkTree FTree;
    THtmlContainerFromDCTreeView FWriter;
    TJSDeployer FDeployer;
    std::vector<std::string> FErrors;
};

TEST_F(DeployerTest, PublishWritesTheSiteByteForByte)
{
    PublishSite(FTree, FWriter, FDeployer, FImages, FSite);

    // sub/ is missing from the list because the copy takes the folder's files but does not go down
    // into its subdirectories.
    EXPECT_EQ(Files(),
              (std::vector<std::string>{
                  "README", "ftdoc.svg", "ftiens4.js", "home.html", "index.html", "leftframe.html", "tree.js"}));
    EXPECT_TRUE(FErrors.empty());
    EXPECT_EQ(ReadFileBytes(FSite + "/leftframe.html"), DefaultLeftFrame);
    EXPECT_EQ(ReadFileBytes(FSite + "/index.html"), DefaultMainPage);
    EXPECT_EQ(ReadFileBytes(FSite + "/ftiens4.js"), "// tree");
    EXPECT_EQ(ReadFileBytes(FSite + "/home.html"),
              CrLfLines({"<h1>Links</h1>",
                         "<dl>",
                         "<dt><a href=\"cafe.htm\">Caf&eacute; &#20013;</a><p></p>",
                         "</dt>",
                         "</dl>",
                         "<p>Start</p>"}));
    // The same link text is written differently here than in home.html: the first character is the
    // single byte E9 and the second a script escape, 4E2D, which is 20013 in decimal.
    EXPECT_EQ(ReadFileBytes(FSite + "/tree.js"),
              CrLfLines({"foldersTree = gFld(\"Links\",\"" + FSite + "/home.html\")",
                         "      insDoc(foldersTree,gLnk(0,\"Caf\xE9 \\u4E2D\",\"cafe.htm\"))",
                         "initializeDocument()"}));
    // PublishSite fills in the pattern itself, in quotes. As README was copied, "*.*" also matches
    // names without a dot.
    EXPECT_EQ(FDeployer.SourceFiles, std::vector<std::string>{"\"" + FImages + "/*.*\""});
}

TEST_F(DeployerTest, OtherFileNamesAreUsedInThePages)
{
    TSiteFileNames names;
    names.MainHtml = "start.html";
    names.HomeFileName = "links.html";
    // The blank must reach the page as it is, neither escaped nor cut off.
    names.JSFile = "my tree.js";
    names.LFFileName = "left.html";
    PublishSite(FTree, FWriter, FDeployer, FImages, FSite, names);
    EXPECT_TRUE(fs::exists(FSite + "/links.html"));
    EXPECT_TRUE(fs::exists(FSite + "/my tree.js"));
    EXPECT_NE(ReadFileBytes(FSite + "/start.html").find("<FRAME SRC=\"links.html\" name=\"basefrm\">\r\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(FSite + "/start.html").find("<FRAME src=\"left.html\" name=\"treeframe\" >\r\n"),
              std::string::npos);
    EXPECT_NE(ReadFileBytes(FSite + "/left.html").find("<script src=\"my tree.js\"></script><script>\r\n"),
              std::string::npos);
}

TEST_F(DeployerTest, MissingImagesFolderIsReportedAndThePagesAreWritten)
{
    PublishSite(FTree, FWriter, FDeployer, FDir / "nowhere", FSite);
    // Stops the test here if the list is empty, since the next line reads its first element.
    ASSERT_EQ(FErrors.size(), 1u);
    EXPECT_NE(FErrors[0].find(FDir / "nowhere"), std::string::npos) << FErrors[0];
    // A failed copy does not hold up the pages: all four are written, and only the copied files
    // are absent.
    EXPECT_EQ(Files(), (std::vector<std::string>{"home.html", "index.html", "leftframe.html", "tree.js"}));
    EXPECT_EQ(ReadFileBytes(FSite + "/leftframe.html"), DefaultLeftFrame);
}

TEST_F(DeployerTest, PublishingAgainReplacesTheCopies)
{
    PublishSite(FTree, FWriter, FDeployer, FImages, FSite);
    WriteFileAtomically(FImages + "/ftiens4.js", "// newer tree");
    PublishSite(FTree, FWriter, FDeployer, FImages, FSite);
    EXPECT_EQ(ReadFileBytes(FSite + "/ftiens4.js"), "// newer tree");
    EXPECT_TRUE(FErrors.empty());
}

TEST_F(DeployerTest, MissingDeploymentDirectoryIsMade)
{
    // Two levels are missing, so the parent has to be made as well.
    const std::string missing = FDir / "no such dir/site";
    PublishSite(FTree, FWriter, FDeployer, FImages, missing);
    EXPECT_EQ(ReadFileBytes(missing + "/leftframe.html"), DefaultLeftFrame);
    EXPECT_TRUE(fs::is_regular_file(missing + "/home.html"));
    EXPECT_TRUE(FErrors.empty());
}

TEST_F(DeployerTest, DeploymentDirectoryThatCannotBeMadeStopsPublish)
{
    WriteFileAtomically(FDir / "a file", "x");
    // A path below a regular file can never become a directory, whatever rights the user has, so
    // the test also holds when run as root.
    const std::string impossible = FDir / "a file/site";
    try
    {
        PublishSite(FTree, FWriter, FDeployer, FImages, impossible);
        FAIL() << "no error";
    }
    catch (const EFCreateError &e)
    {
        // The exception is caught by hand so that its file name and reason can be checked, not
        // just its type.
        EXPECT_EQ(e.FileName(), impossible);
        EXPECT_EQ(e.Reason(), "Not a directory");
    }
    EXPECT_TRUE(FErrors.empty()); // nothing was copied
}

TEST_F(DeployerTest, DeployIntoMissingDirectoryReportsTheCopyThenFails)
{
    FDeployer.SourceFiles = {"\"" + FImages + "/*.svg\""};
    // Deploy is called directly and does not make the folder, whereas PublishSite does.
    FDeployer.DestFolder = FDir / "gone";
    EXPECT_THROW(FDeployer.Deploy(), EFCreateError);
    EXPECT_EQ(FErrors.size(), 1u); // the one svg could not be copied; the page write then failed
}

TEST_F(DeployerTest, PatternsSelectFiles)
{
    FDeployer.SourceFiles = {FImages + "/*.svg", FImages + "/READ??"};
    FDeployer.DestFolder = FSite;
    FDeployer.Deploy();
    // There is no home.html, because Deploy writes only the other three pages. ftiens4.js matches
    // neither pattern and is left out.
    EXPECT_EQ(Files(), (std::vector<std::string>{"README", "ftdoc.svg", "index.html", "leftframe.html", "tree.js"}));
}

TEST(ShippedImagesTest, TheProgramsFolderTreeScriptIsPublished)
{
    const char *bin = std::getenv("STRAVIO_BIN_DIR");
    // Has to stop the test, because building a std::string from a null pointer is undefined.
    ASSERT_NE(bin, nullptr);
    TTempDir dir;
    TLinkTree tree;
    THtmlContainerFromDCTreeView writer;
    TJSDeployer deployer;
    // An empty tree is enough, since only the copied files are looked at.
    PublishSite(tree, writer, deployer, std::string(bin) + "/hwtimages", dir.Path());
    for (const char *name : {"ftiens4.js", "ftfoldc.svg", "ftfoldo.svg", "ftdoc.svg"})
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
    // tree.js ends with a call to this function, so the script that is shipped must define it.
    EXPECT_NE(ReadFileBytes(dir / "ftiens4.js").find("function initializeDocument()"), std::string::npos);
}

} // namespace
