// A bookmark export read, saved as a link file by the writer, and read back gives the same tree.
#include <gtest/gtest.h>

#include "htmlread/URLDCMSTreeViewFiller.h"
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/TempDir.h"

TEST(RoundTrip, BookmarkExportThroughALinkFile)
{
    TLinkTree first;
    ReadLinkFile(STRAVIO_HTMLREAD_TEST_DATA "/bookmarks.html", first);
    const std::string expected = DumpLinks(first);

    const TTempDir dir{"stravio-roundtrip"};
    const std::string file = dir / "roundtrip.html";
    THtmlContainerFromDCTreeView writer;
    writer.FileName = file;
    writer.Write(&first);

    TLinkTree second;
    ReadLinkFile(file, second);
    EXPECT_EQ(DumpLinks(second), expected);
}
