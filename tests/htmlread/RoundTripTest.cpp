// A bookmark export read, saved as a link file by the writer, and read back gives the same tree.
#include <filesystem>

#include <gtest/gtest.h>

#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/htmlread/TreeDump.h"
#include <unistd.h>

TEST(RoundTrip, BookmarkExportThroughALinkFile)
{
    TLinkTree first;
    ReadLinkFile(STRAVIO_HTMLREAD_TEST_DATA "/bookmarks.html", first);
    const std::string expected = DumpLinks(first);

    std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("stravio-roundtrip-" + std::to_string(::getpid()) + ".html");
    THtmlContainerFromDCTreeView writer;
    writer.FileName = file.string();
    writer.Write(&first);

    TLinkTree second;
    ReadLinkFile(file.string(), second);
    std::filesystem::remove(file);
    EXPECT_EQ(DumpLinks(second), expected);
}
