// The link editor with real fields: what typing stores in the record, the events, the local file and the
// panel heights.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "linktree/uLinkFrame.h"
#include "platform/uDialogs.h"
#include "tests/support/RowName.h"

namespace
{
// Drives a TLinkFrame through keys, clicks and focus events and checks the record it edits, the
// fields it shows and the callbacks it makes. ShowLink gives the editor a shared record, and later
// edits go straight into that same object, so the tests keep their pointer and look at it
// afterwards. The callbacks collect their arguments in Changed and Entered. File questions go to
// scripted dialogs, whose answers a test queues before the click that asks.
class LinkFrameTest : public ::testing::Test
{
public:
    LinkFrameTest()
    {
        Frame.OnLinkChanged = [this](TLinkFrame *, const TZQURLLinkPtr &Link)
        {
            Changed.push_back(Link);
        };
        Frame.OnURLEntered = [this](TLinkFrame *, const std::string &URL)
        {
            Entered.push_back(URL);
        };
        Frame.resize(600, 138);
        // A hidden widget gets its resize event only when it is shown and cannot hold the focus
        // until then, and the tests rely on both.
        Frame.show();
    }

    TZQURLLinkPtr Record(const std::string &URL, std::uint8_t Kind, const std::string &Title = "T")
    {
        auto record = std::make_shared<TZQURLLink>();
        record->URL = URL;
        record->Kind = Kind;
        record->Title = Title;
        return record;
    }

    void Type(QPlainTextEdit *Field, const QString &Text)
    {
        Field->setFocus();
        // Typing goes after the text already in the field and does not replace it.
        Field->moveCursor(QTextCursor::End);
        QTest::keyClicks(Field, Text);
    }

    TScriptedDialogs Dialogs;
    // Dialogs and this string come before Frame because its constructor takes the dialogs and a
    // function that reads the string. The function looks it up on each call, so a test can change
    // the directory while the editor is open.
    std::string DeployDir = "/deploy";
    TLinkFrame Frame{Dialogs,
                     [this]
                     {
                         return DeployDir;
                     }};
    std::vector<TZQURLLinkPtr> Changed;
    std::vector<std::string> Entered;
};

struct TUrlCase
{
    const char *Name;
    const char *Start;
    int StartKind;
    const char *Typed;
    const char *Stored;
    int Kind;
};

const TUrlCase UrlCases[] = {
    {"PlainFileMakesLocal", "http://old", lkSameWindow, "a.htm", "a.htm", lkLocalFile},
    {"WwwKeepsKind", "http://old", lkSameWindow, "www.example.org", "www.example.org", lkSameWindow},
    {"FtpIsRemoteHere", "http://old", lkNewWindow, "ftp://host/x", "ftp://host/x", lkNewWindow},
    {"CapitalSchemeIsLocal", "http://old", lkNewWindow, "HTTP://X.ORG", "HTTP://X.ORG", lkLocalFile},
    {"BlanksTrimmed", "http://old", lkSameWindow, "  http://x.org  ", "http://x.org", lkSameWindow},
};

class LinkFrameUrlTest : public LinkFrameTest, public ::testing::WithParamInterface<TUrlCase>
{
};

TEST_P(LinkFrameUrlTest, TypingAnAddressStoresItAndItsKind)
{
    auto record = Record(GetParam().Start, static_cast<std::uint8_t>(GetParam().StartKind));
    Frame.ShowLink(record);
    // Forgets reports made while the record was being shown, so that the checks below see only
    // those caused by the new address.
    Changed.clear();
    // Pasted in one piece: typed key by key, the first letters alone would already make the link local.
    Frame.URLMemo->setPlainText(GetParam().Typed);
    EXPECT_EQ(record->URL, GetParam().Stored);
    EXPECT_EQ(record->Kind, GetParam().Kind);
    ASSERT_FALSE(Changed.empty());
    // Pointers are compared: the report carries the very record that was shown, not a copy.
    EXPECT_EQ(Changed.back(), record);
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkFrameUrlTest, ::testing::ValuesIn(UrlCases), TRowName());

TEST_F(LinkFrameTest, TitleAndNotesAreStoredAsTypedWithCrLf)
{
    auto record = Record("x", lkLocalFile, "");
    Frame.ShowLink(record);
    Type(Frame.TitleMemo, " two");
    QTest::keyClick(Frame.TitleMemo, Qt::Key_Return);
    QTest::keyClicks(Frame.TitleMemo, "lines ");
    Type(Frame.NotesMemo, "n");
    // Unlike the address, the title keeps its outer blanks, and a line break in the field is
    // stored as CR LF.
    EXPECT_EQ(record->Title, " two\r\nlines ");
    EXPECT_EQ(record->Notes, "n");
    // The text reads from the left, as in every text field.
    for (QPlainTextEdit *field : {Frame.URLMemo, Frame.TitleMemo, Frame.NotesMemo})
        EXPECT_FALSE(field->document()->defaultTextOption().alignment() & Qt::AlignRight);
}

TEST_F(LinkFrameTest, EnterAndLeavingTheFieldReportTheAddress)
{
    auto record = Record("", lkSameWindow);
    Frame.ShowLink(record);
    Type(Frame.URLMemo, "http://a.org");
    // With the cursor at the start, the x and then Return go before the address, so the break
    // falls in the middle, where trimming the ends does not remove it.
    Frame.URLMemo->moveCursor(QTextCursor::StartOfLine);
    QTest::keyClicks(Frame.URLMemo, "x");
    QTest::keyClick(Frame.URLMemo, Qt::Key_Return);
    // The address before the key is reported; the line break stays in the middle of the stored URL.
    EXPECT_EQ(Entered, std::vector<std::string>{"xhttp://a.org"});
    EXPECT_EQ(record->URL, "x\r\nhttp://a.org");
    // The event is sent directly, so the test does not depend on the window being active. Leaving
    // the field reports the address a second time, now with the line break.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(Frame.URLMemo, &leave);
    EXPECT_EQ(Entered.size(), 2u);
    EXPECT_EQ(Entered.back(), "x\r\nhttp://a.org");
}

TEST_F(LinkFrameTest, ShowClearAndNewLink)
{
    auto web = Record("http://a.org", lkNewWindow, "A");
    web->Notes = "line\r\nbreak";
    Frame.ShowLink(web);
    EXPECT_EQ(TLinkFrame::FieldText(Frame.URLMemo), "http://a.org");
    EXPECT_EQ(TLinkFrame::FieldText(Frame.NotesMemo), "line\r\nbreak");
    EXPECT_TRUE(Frame.NewWindowCheckBox->isChecked());

    // Set only in the record, after it was shown. The new record is filled from the fields, so it
    // must not carry this path over.
    web->FullPath = "/somewhere/a.htm";
    TZQURLLinkPtr copy = Frame.NewLinkFromEditor();
    EXPECT_NE(copy, web);
    // The new record also becomes the one being edited, so later typing no longer reaches the old
    // one.
    EXPECT_EQ(Frame.Link, copy);
    EXPECT_EQ(copy->URL, "http://a.org");
    EXPECT_EQ(copy->Title, "A");
    EXPECT_EQ(copy->Kind, lkNewWindow);
    EXPECT_EQ(copy->FullPath, "");

    Changed.clear();
    Frame.ClearLink();
    EXPECT_EQ(Frame.Link, nullptr);
    // Emptying the fields is not an edit and must not be reported as one.
    EXPECT_TRUE(Changed.empty());
    EXPECT_FALSE(Frame.NewWindowCheckBox->isChecked());
    TZQURLLinkPtr empty = Frame.NewLinkFromEditor();
    EXPECT_EQ(empty->URL + empty->Title + empty->Notes + empty->FullPath.str(), "");
    EXPECT_EQ(empty->Kind, lkLocalFile);
}

TEST_F(LinkFrameTest, TickingNewWindowNeverWritesAWebKind)
{
    auto web = Record("http://a.org", lkSameWindow);
    auto local = Record("a.htm", lkSameWindow);
    Frame.ShowLink(web);
    Frame.NewWindowCheckBox->click();
    // The box is now ticked, but the record of a web address keeps its kind.
    EXPECT_EQ(web->Kind, lkSameWindow);
    Frame.ShowLink(local);
    // Showing the record is enough to correct it: a.htm is no web address, so its kind becomes
    // local without any typing.
    EXPECT_EQ(local->Kind, lkLocalFile);
}

TEST_F(LinkFrameTest, LocalFileFromTheDialogIsRelativeToTheDeploymentDirectory)
{
    auto record = Record("http://a.org", lkSameWindow);
    Frame.ShowLink(record);
    // No value stands for a cancelled dialog, which must leave the record as it was.
    Dialogs.FileAnswers.push_back(std::nullopt);
    Frame.OpenBtn->click();
    EXPECT_EQ(record->URL, "http://a.org");

    Dialogs.FileAnswers.push_back("/deploy/sub/a.htm");
    Frame.OpenBtn->click();
    // The address is the path as seen from /deploy, while FullPath keeps the whole path. The kind
    // changes along with the address, from web to local.
    EXPECT_EQ(record->URL, "sub/a.htm");
    EXPECT_EQ(record->FullPath, "/deploy/sub/a.htm");
    EXPECT_EQ(record->Kind, lkLocalFile);
    EXPECT_EQ(TLinkFrame::FieldText(Frame.URLMemo), "sub/a.htm");

    DeployDir = "/deploy/other/";
    Frame.SetLocalFile("/deploy/sub/b.htm");
    // One step up from /deploy/other, then down into sub; the slash at the end of the directory
    // makes no difference.
    EXPECT_EQ(record->URL, "../sub/b.htm");
    // SetLocalFile takes its path from the caller, so only the two clicks have asked.
    EXPECT_EQ(Dialogs.FileQuestions.size(), 2u);
}

TEST_F(LinkFrameTest, AddressAndTitleFromTheBrowser)
{
    auto record = Record("", lkSameWindow, "Old");
    Frame.ShowLink(record);
    Frame.SetURL(" www.a.org ");
    // An address set by the program is stored with its blanks, unlike a typed one, and is still
    // recognised as a web address.
    EXPECT_EQ(record->URL, " www.a.org ");
    EXPECT_EQ(record->Kind, lkSameWindow);
    Frame.SetTitleFromBrowser("");
    // An empty title from the browser does not overwrite the one already there.
    EXPECT_EQ(record->Title, "Old");
    Frame.SetTitleFromBrowser("Page");
    EXPECT_EQ(record->Title, "Page");
    EXPECT_EQ(TLinkFrame::FieldText(Frame.TitleMemo), "Page");

    // Without a record the address is still shown, and nothing is stored.
    Frame.ClearLink();
    Frame.SetURL("plain");
    EXPECT_EQ(TLinkFrame::FieldText(Frame.URLMemo), "plain");
    EXPECT_EQ(record->URL, " www.a.org ");
}

TEST_F(LinkFrameTest, PanelsShareTheHeight)
{
    for (auto [height, panel] : {std::pair{138, 39}, std::pair{200, 60}})
    {
        Frame.resize(600, height);
        // Lets pending layout events run first; otherwise the heights read below could still be
        // the old ones.
        QApplication::processEvents();
        EXPECT_EQ(Frame.UrlPanel->height(), panel) << height;
        EXPECT_EQ(Frame.NotesPanel->height(), panel) << height;
    }
}
} // namespace
