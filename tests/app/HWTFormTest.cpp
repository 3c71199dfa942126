// Tests of the main window with its real working area, dialogs and stores in temporary directories; the
// message boxes and file dialogs are answered through the dialog seam.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/UOptionsDialog.h"
#include "app/XWReg.h"
#include "app/uDuplicatesDialog.h"
#include "app/uExtsForm.h"
#include "app/uFormPlacement.h"
#include "app/uHWTAbout.h"
#include "app/uHWTController.h"
#include "app/uHWTForm.h"
#include "app/uScanningUnit.h"
#include "bookmarks/uLinkCheckWindow.h"
#include "common/FileIO.h"
#include "common/StringFns.h"
#include "favorites/Favorites.h"
#include "linktree/uLinkFrame.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uZQDCTreeView.h"
#include "linktree/umainFrame.h"
#include "platform/uDialogs.h"
#include "platform/uFakePreviewBrowser.h"
#include "tests/bookmarks/LoopbackHttpServer.h"
#include "tests/support/LinkTreeText.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"
#include "tests/support/TreeNodes.h"

namespace fs = std::filesystem;

namespace
{

// The tree as indented captions, a "/" after a folder.
std::string Outline(const TLinkTree &Tree)
{
    // Folders are marked because a link and a folder may carry the same caption, and several tests
    // tell them apart by the slash.
    return TreeText(Tree, {.Folders = true});
}

// Answers the next modal dialog once it is up.
void WhenModal(std::function<void(QWidget *Dialog)> Answer)
{
    // Asks every 5 ms until a modal widget is up, then answers that one and stops. It has to be
    // called before the command that opens the dialog, since the command does not return while the
    // dialog's own loop runs. For each further dialog it is called again. The shared pointer lets
    // the function pass itself on to the next timer.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [answer = std::move(Answer), poll]
    {
        if (QWidget *dialog = QApplication::activeModalWidget())
            return answer(dialog);
        QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
}

// The store, the settings, the scripted dialogs and the directory live as long as the test, while
// the window comes and goes with Start(). A second Start() therefore acts like a new run of the
// editor over the same stored state.
class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The editor gets a complete small world below the temporary directory: its program files,
        // a place to publish to and a place for link files.
        fs::create_directories(FDir / "program/hwtimages");
        fs::create_directories(FDir / "deploy");
        fs::create_directories(FDir / "files");
        // Publishing copies this script into the deployment directory, and a test below looks for
        // it there.
        std::ofstream(FDir / "program/hwtimages/ftiens4.js") << "// tree script\n";
        FDirs = TRegistryDirs::Below((FDir / "registry").string());
        FDirs.MachineWritable = true;
        FStore = CreateEditorStore(FDirs);
        FSettings = std::make_unique<TJSController>((FDir / "deploy").string());
        // The hook keeps a pointer to this fixture, so TearDown has to take it out again.
        SetShellOpenHook([this](const std::string &Target) { FOpened.push_back(Target); });
    }

    void TearDown() override
    {
        // The window works with plain pointers to the settings, the store and the dialogs, so it
        // goes first, while they still exist.
        FForm.reset();
        SetShellOpenHook(nullptr);
    }

    // Starts the editor's window on the fixture's stores. Without Show the window is only built:
    // work that belongs to the first showing, such as reading the remembered file, has not
    // happened yet.
    THWTForm &Start(std::vector<std::string> Arguments = {}, bool Show = true)
    {
        // The former window has to be gone before the next one is built, as both would work on the
        // same store. Pointers to its nodes and widgets end here.
        FForm.reset();
        THWTFormSetup setup;
        setup.Settings = FSettings.get();
        setup.WindowStore = FStore.get();
        setup.Dialogs = &FDialogs;
        // The window owns the browser; the fixture keeps a plain pointer to look at it, which
        // holds until the next Start() or TearDown().
        setup.CreateBrowser = [this]
        {
            auto browser = std::make_unique<TFakePreviewBrowser>();
            FBrowser = browser.get();
            return browser;
        };
        setup.PlacementDirs = FDirs;
        // The trailing slash belongs to the name: the help file's path is formed from it.
        setup.ProgramDir = (FDir / "program").string() + "/";
        setup.Arguments = std::move(Arguments);
        // Favorites and browser profiles are looked for below the temporary directory too, so the
        // tests do not depend on what the user of the machine has.
        setup.FavoritesFolder = (FDir / "favorites").string();
        setup.ProfilePlaces = {(FDir / "home").string(), (FDir / "home/.config").string()};
        FForm = std::make_unique<THWTForm>(std::move(setup));
        if (Show)
        {
            FForm->show();
            // Lets the layout and the work posted by the showing take place before a test looks at
            // the window.
            QApplication::processEvents();
        }
        return *FForm;
    }

    TLinkTree &Tree()
    {
        return FForm->mainFrame1->Tree();
    }

    std::string File(const std::string &Name) const
    {
        return (FDir / "files" / Name).string();
    }

    // A link file with one folder holding one link, written through the editor itself.
    std::string SampleFile(const std::string &Name)
    {
        // Uses a window of its own and destroys it at the end, so a test has to call this before
        // its own Start().
        Start({}, false);
        FForm->ActionNewFolderExecute();
        // The new folder is selected after its command, so the link lands inside it. Read back,
        // the file gives "Folder Tree/", "New Folder/" and "Sample link", each one level deeper.
        FForm->ActionNewLinkExecute();
        FForm->mainFrame1->LinkFrame->TitleMemo->setPlainText("Sample link");
        FForm->mainFrame1->LinkFrame->URLMemo->setPlainText("http://example.org/sample");
        // With a null pointer in place of a node the whole tree is written.
        FForm->mainFrame1->SaveTree(File(Name), nullptr);
        FForm.reset();
        return File(Name);
    }

    // Plants a value as an earlier run would have left it. The store is closed again, because the
    // window expects to open it itself.
    void Remember(const std::string &Name, const std::string &Value)
    {
        FStore->SetActive(true);
        FStore->WriteString("", Name, Value);
        FStore->SetActive(false);
    }

    std::string Stored(const std::string &Section, const std::string &Name)
    {
        FStore->SetActive(true);
        return FStore->ReadString(Section, Name, "<none>");
    }

    int StoredInteger(const std::string &Name)
    {
        FStore->SetActive(true);
        // No size is negative, so -1 shows that nothing was stored.
        return FStore->ReadInteger("Forms", Name, -1);
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &message : FDialogs.Messages)
            texts.push_back(message.Text);
        return texts;
    }

    TTempDir FTemp{"stravio-mainwindow"}; // first, so that it goes after everything that works in it
    fs::path FDir = FTemp.Path();
    TRegistryDirs FDirs;
    std::unique_ptr<TXWReg> FStore;
    std::unique_ptr<TJSController> FSettings;
    TScriptedDialogs FDialogs;
    TFakePreviewBrowser *FBrowser = nullptr;
    // Declared after the things it points to, so it would also be destroyed before them without
    // TearDown.
    std::unique_ptr<THWTForm> FForm;
    std::vector<std::string> FOpened;
};

// --- Start and closing -------------------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstStartWithAnEmptyStore)
{
    THWTForm &form = Start();
    // "[*]" is Qt's placeholder for the modified mark. windowTitle() returns it as it stands, so
    // it appears in the expected titles whether or not the mark is shown.
    EXPECT_EQ(form.windowTitle(), "Stravio [*]");
    EXPECT_FALSE(form.isWindowModified());
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_TRUE(FDialogs.FileQuestions.empty());
    // With nothing stored the panels must come up with these built-in sizes.
    EXPECT_EQ(form.mainFrame1->VertSplitter->sizes().value(0), 200);
    EXPECT_EQ(form.mainFrame1->DCSplitter->sizes().value(0), 138);
    EXPECT_EQ(form.mainFrame1->LinkFrame->PanelSplitter->sizes().value(0), 60);
    EXPECT_EQ(form.HTMLOpenDialog.FileName, "");
    EXPECT_EQ(form.HTMLSaveDialog.FileName, "");
    // Paste stays off until something has been cut.
    EXPECT_FALSE(form.Action(TCommand::Paste)->isEnabled());
}

TEST_F(MainWindowTest, ARememberedFileThatIsGoneGivesOneErrorOnShowing)
{
    const std::string gone = File("gone.htm");
    // The name is remembered but the file is not created, as if it had been deleted between two
    // runs.
    Remember("Filename", gone);
    THWTForm &form = Start({}, false);
    EXPECT_TRUE(FDialogs.Messages.empty()); // nothing is read before the first showing
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, "Cannot open file " + gone + ": No such file or directory");
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(MainWindowTest, TheRememberedFileIsReopened)
{
    const std::string sample = SampleFile("sample.htm");
    // The name is planted after SampleFile has finished, since that runs a window of its own on
    // the same store.
    Remember("Filename", sample);
    Start();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
}

TEST_F(MainWindowTest, ACommandLineFileIsNotReplacedByTheRememberedOne)
{
    const std::string sample = SampleFile("sample.htm");
    // This file does not exist. Had the editor tried to open it as well, an error message would
    // have come, so the empty message list below proves that it did not.
    Remember("Filename", File("other.htm"));
    Remember("SaveFilename", File("saved.htm"));
    THWTForm &form = Start({sample});
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
    // The command line decides what is opened; the names preset in the two dialogs still come from
    // the store.
    EXPECT_EQ(form.HTMLOpenDialog.FileName, File("other.htm"));
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File("saved.htm"));
}

TEST_F(MainWindowTest, ClosingStoresSizesAndNamesAndTheNextStartRestoresThem)
{
    THWTForm &form = Start();
    // Three kinds of state are changed here: names in the dialogs, a splitter and the window's
    // size. The second start below has to bring back the save name, the splitter and the size.
    form.HTMLOpenDialog.FileName = File("open.htm");
    form.HTMLSaveDialog.FileName = File("save.htm");
    form.mainFrame1->VertSplitter->setSizes({250, 400});
    form.resize(700, 500);
    form.close(); // the close box asks nothing
    EXPECT_TRUE(FDialogs.Messages.empty());
    // The file reopened at start is the document's: a new one has none.
    EXPECT_EQ(Stored("", "Filename"), "");
    EXPECT_EQ(Stored("", "SaveFilename"), File("save.htm"));
    // The first of the two sizes given to the splitter, 250, is the width of the tree.
    EXPECT_EQ(StoredInteger("LinkTreeViewWidth"), 250);
    for (const char *name : {"LinkFrameHeight", "UrlPanelHeight", "TitlePanelHeight", "NotesPanelHeight"})
        EXPECT_GT(StoredInteger(name), 0) << name;

    THWTForm &again = Start({}, false);
    EXPECT_EQ(again.HTMLSaveDialog.FileName, File("save.htm"));
    // The window has not been shown yet, so its stored geometry is applied here by hand before it
    // is compared. The splitter is checked after the showing, when the layout has given it real
    // sizes.
    EXPECT_TRUE(again.FormPlacement1->Restore(again));
    EXPECT_EQ(again.size(), QSize(700, 500));
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.mainFrame1->VertSplitter->sizes().value(0), 250);
}

TEST_F(MainWindowTest, ASettingsStoreThatCannotBeWrittenIsReportedAndTheWindowStillCloses)
{
    THWTForm &form = Start();
    // A plain file takes the place of the store's directory, so the directory cannot be created
    // and writing fails for whichever user runs the test.
    fs::remove_all(FDir / "registry");
    std::ofstream(FDir / "registry") << "a file where the store's directory should be";
    // close() must still return true: an error in storing sizes must not trap the user in the
    // window.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.isVisible());
    ASSERT_FALSE(FDialogs.Messages.empty());
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
}

TEST_F(MainWindowTest, ExitAsksAndCancelLeavesEverythingAsItWas)
{
    THWTForm &form = Start();
    // False is the Cancel of the confirmation.
    FDialogs.MessageAnswers = {false};
    form.Action(TCommand::Exit)->trigger();
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Title, "Confirmation");
    EXPECT_EQ(FDialogs.Messages[0].Text, "Are you sure you want to leave?");
    EXPECT_EQ(FDialogs.Messages[0].Buttons, TMessageButtons::OkCancel);
    // Nothing is stored on Cancel. After the confirmed exit the same value exists and is empty, as
    // the document has no file.
    EXPECT_EQ(Stored("", "Filename"), "<none>");

    FDialogs.MessageAnswers = {true};
    form.Action(TCommand::Exit)->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Stored("", "Filename"), "");
}

// --- Files -------------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SaveWritesTheDocumentsFileOrAsksLikeSaveAs)
{
    const std::string sample = SampleFile("sample.htm");
    THWTForm &form = Start({sample});
    form.Action(TCommand::NewFolder)->trigger();
    // SaveDef is the plain Save and writes the document's own file. TCommand::Save is Save As and
    // asks for a name.
    form.Action(TCommand::SaveDef)->trigger();
    EXPECT_NE(ReadFileBytes(sample).find("New Folder"), std::string::npos);
    EXPECT_TRUE(FDialogs.FileQuestions.empty());

    // A new document has no file: Save asks for one, and a name that another dialog remembers is not it.
    form.Action(TCommand::New)->trigger();
    // A name is put into the save dialog on purpose, to show that Save does not take it for the
    // document's file and still asks.
    form.HTMLSaveDialog.FileName = File("remembered.htm");
    FDialogs.FileAnswers = {File("asked.htm")};
    form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.FileQuestions[0].What, "save");
    EXPECT_EQ(FDialogs.FileQuestions[0].Filter, "HTML Files (*.HTML *.HTM);;All Files (*)");
    EXPECT_TRUE(fs::exists(File("asked.htm")));
    // A name chosen once becomes the preset of both dialogs.
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File("asked.htm"));
    EXPECT_EQ(form.HTMLOpenDialog.FileName, File("asked.htm"));
    EXPECT_EQ(FBrowser->Navigations.back(), File("asked.htm")); // the written file is shown
}

TEST_F(MainWindowTest, SaveOverAReadOnlyFileOffersSaveAsAndKeepsTheFile)
{
    const std::string locked = File("locked.htm");
    // A link in the form the editor itself writes, because a file without links or folders would
    // be refused on opening.
    const std::string own = "<dt><a href=\"own.htm\">The user's own</a><p></p>\r\n</dt>\r\n";
    std::ofstream(locked) << own;
    // Leaves the owner the right to read, so the file can be opened but Save has to turn aside.
    fs::permissions(locked, fs::perms::owner_read);
    THWTForm &form = Start({locked}); // the document's file, which Save writes

    // The first round refuses the offer, so no file dialog may come. The second accepts it, and
    // the document is written under the new name.
    FDialogs.MessageAnswers = {false}; // cancels the offer
    form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, ReadOnlyQuestion(locked));
    EXPECT_EQ(FDialogs.Messages[0].Title, "Confirmation");
    EXPECT_TRUE(FDialogs.FileQuestions.empty());

    FDialogs.MessageAnswers = {true};
    FDialogs.FileAnswers = {File("copy.htm")};
    form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_TRUE(fs::exists(File("copy.htm")));
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File("copy.htm"));
    // The bytes are compared, since the locked file must be left exactly as it was.
    EXPECT_EQ(ReadFileBytes(locked), own);

    // Chosen again through Save As, the file is refused with its reason.
    FDialogs.FileAnswers = {locked};
    form.Action(TCommand::Save)->trigger();
    EXPECT_EQ(FDialogs.Messages.back().Text, locked + " is read-only");
    EXPECT_EQ(ReadFileBytes(locked), own);
}

// Both names are relative to the test's directory for link files: what the user picks and what has
// to exist afterwards.
struct TSaveAsCase
{
    const char *Name;
    std::string Chosen;
    std::string Written;
};

class SaveAsTest : public MainWindowTest, public testing::WithParamInterface<TSaveAsCase>
{
};

// "htm" is the dialogs' default extension: a name without one gets it, and nothing is asked.
TEST_P(SaveAsTest, ANameWithoutExtensionGetsHtm)
{
    THWTForm &form = Start();
    // The third row writes into this directory, whose name has a dot.
    fs::create_directories(FDir / "files/sub.d");
    form.HTMLSaveDialog.FileName = File("previous.htm");
    FDialogs.FileAnswers = {File(GetParam().Chosen)};
    form.Action(TCommand::Save)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.at(0).Directory, File("previous.htm")); // preset with the save name
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_TRUE(fs::is_regular_file(File(GetParam().Written)));
    // The name with the extension added has to reach the document and both dialogs, not just the
    // disk; otherwise the next Save would go to another file.
    EXPECT_EQ(form.mainFrame1->Document().FileName(), File(GetParam().Written));
    EXPECT_EQ(form.HTMLOpenDialog.FileName, File(GetParam().Written));
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File(GetParam().Written));
}

// "links.html" keeps its extension and "links" becomes "links.htm". In "sub.d/plain" the dot
// belongs to the directory and does not count as an extension, so the result is "sub.d/plain.htm".
const TSaveAsCase SaveAsCases[] = {
    {"WithExtension", "links.html", "links.html"},
    {"WithoutExtension", "links", "links.htm"},
    {"DotInDirectoryOnly", "sub.d/plain", "sub.d/plain.htm"},
};

INSTANTIATE_TEST_SUITE_P(Names, SaveAsTest, testing::ValuesIn(SaveAsCases), TRowName());

TEST_F(MainWindowTest, OpenAndReadFromFileChangeTheRememberedNames)
{
    const std::string sample = SampleFile("sample.htm");
    THWTForm &form = Start();
    // A name that Open has to replace, so that a later Save cannot write the opened tree over
    // another file.
    form.HTMLSaveDialog.FileName = File("before.htm");

    FDialogs.FileAnswers = {std::nullopt};
    form.Action(TCommand::Open)->trigger(); // cancelled
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");

    FDialogs.FileAnswers = {sample};
    form.Action(TCommand::Open)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_EQ(form.HTMLOpenDialog.FileName, sample);
    EXPECT_EQ(form.HTMLSaveDialog.FileName, sample); // Save writes back to the opened file

    // Read from file into the selected folder: the open name changes, the save name does not.
    form.HTMLSaveDialog.FileName = File("whole.htm");
    // The file is read into this folder, so its root arrives as a folder within it and the old
    // content stays in front. That gives the doubled outline below.
    Tree().SetSelected(Tree().Root()->Item(0));
    FDialogs.FileAnswers = {sample};
    form.Action(TCommand::ReadFromFile)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.back().What, "open");
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  New Folder/\n    Sample link\n    Folder Tree/\n      New Folder/\n"
              "        Sample link\n");
    EXPECT_EQ(form.HTMLOpenDialog.FileName, sample);
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File("whole.htm"));

    // Save to file writes the folder to its own file; Save still writes the opened one, which is also the file
    // reopened at the next start.
    FDialogs.FileAnswers = {File("part")};
    form.Action(TCommand::SaveNode)->trigger();
    EXPECT_TRUE(fs::exists(File("part.htm")));
    EXPECT_EQ(form.HTMLSaveDialog.FileName, File("whole.htm"));
    EXPECT_EQ(form.mainFrame1->Document().FileName(), sample);
    EXPECT_TRUE(FDialogs.Messages.empty());
    // The number of questions so far. It must not grow during the Save that follows, which shows
    // that Save knew its file.
    const std::size_t asked = FDialogs.FileQuestions.size();
    form.Action(TCommand::SaveDef)->trigger();
    EXPECT_NE(ReadFileBytes(sample).find("Sample link"), std::string::npos);
    EXPECT_EQ(FDialogs.FileQuestions.size(), asked);
    FDialogs.SaveAnswers = {TSaveChoice::Discard};
    form.close();
    // The file stored for the next start is the document's, not "part.htm", the last one written
    // through a dialog.
    EXPECT_EQ(Stored("", "Filename"), sample);
}

TEST_F(MainWindowTest, AFailingCommandShowsItsMessageAndTheEditorGoesOn)
{
    THWTForm &form = Start();
    // The directories on the way do not exist, so creating the file fails inside the command.
    const std::string bad = File("no/such/dir/x.htm");
    FDialogs.FileAnswers = {bad};
    form.Action(TCommand::Save)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, "Cannot create file " + bad + ": No such file or directory");
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    // A command after the failure shows that the window was left in a working state.
    form.Action(TCommand::NewFolder)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n");
}

// --- Editing commands and enabling -------------------------------------------------------------------------

// The commands that a rule turns off, in the table's order, named without their "Action".
std::string Disabled(bool (*Rule)(TCommand, const TSelectionFacts &), const TSelectionFacts &Facts)
{
    // The rule comes in as a function, so the same loop serves CommandEnabled and ButtonEnabled.
    // The names follow the order of the command table, and the expected strings have to keep that
    // order.
    std::string off;
    for (const TCommandRow &row : CommandRows())
    {
        if (!Rule(row.Id, Facts))
            off += (off.empty() ? "" : " ") + std::string(row.Name).substr(std::strlen("Action"));
    }
    return off;
}

// One selection and what it turns off. There are two lists because a popup entry or a toolbar
// button can be off while the menu entry of the same command stays on.
struct TEnablingCase
{
    const char *Name;
    TSelectionFacts Facts;
    const char *CommandsOff; // the commands with their main-menu entries and shortcuts
    const char *ButtonsOff;  // their popup entries and toolbar buttons
};

class EnablingRulesTest : public testing::TestWithParam<TEnablingCase>
{
};

TEST_P(EnablingRulesTest, Decide)
{
    // The whole lists are compared, so a command that is off without reason fails the row just
    // like one that is wrongly on.
    EXPECT_EQ(Disabled(CommandEnabled, GetParam().Facts), GetParam().CommandsOff);
    EXPECT_EQ(Disabled(ButtonEnabled, GetParam().Facts), GetParam().ButtonsOff);
}

// Facts: CanScanSelection, IsFolderSelected, IsRootSelected, Scanning, CanUndo, CanRedo, PasteArmed.
const TEnablingCase EnablingCases[] = {
    {"EmptyRoot",
     {true, true, true, false, false, false, false},
     "Delete Cut Paste Undo Redo",
     "Delete Cut Paste Undo Redo"},
    {"RootWithChildren", {false, true, true, false, true, false, true}, "Delete Cut Redo", "Delete Cut Scan Redo"},
    {"FolderWithChildren", {false, true, false, false, true, true, true}, "", "Scan"},
    {"Link",
     {false, false, false, false, false, true, false},
     "Paste ReadFromFile SaveNode ExportNodeBookmarks ImportBrowser Undo",
     "Paste Scan ReadFromFile SaveNode ExportNodeBookmarks ImportBrowser Undo"},
    {"NothingSelected", {false, true, false, false, false, false, false}, "Paste Undo Redo", "Paste Scan Undo Redo"},
    // Saving, publishing, finding and checking read the tree only, and stay.
    {"WhileScanning",
     {true, true, false, true, true, true, true},
     "New Open Exit NewLink NewFolder Delete Cut Paste Rename Change Scan ReadFromFile SaveNode ExportNodeBookmarks "
     "ImportBrowser Undo Redo FindDuplicates SortFolder SortFolderDeep",
     "New Open Exit NewLink NewFolder Delete Cut Paste Rename Change Scan ReadFromFile SaveNode ExportNodeBookmarks "
     "ImportBrowser Undo Redo FindDuplicates SortFolder SortFolderDeep"},
};

// unused
INSTANTIATE_TEST_SUITE_P(Rules, EnablingRulesTest, testing::ValuesIn(EnablingCases), TRowName());

// The main menu's entries, the popup's and the toolbar's show what the command's row decides, after a
// selection change and when the popup opens.
TEST_F(MainWindowTest, EntriesAndButtonsShowWhatTheirRowsDecide)
{
    // unused
    THWTForm &form = Start();
    auto check = [&form](const std::string &State)
    {
        // The facts are taken from the window at the moment of the check, so a button left over
        // from an earlier selection shows up as a mismatch.
        const TSelectionFacts facts = form.SelectionFacts();
        for (const TCommandRow &row : CommandRows())
        {
            EXPECT_EQ(form.Action(row.Id)->isEnabled(), CommandEnabled(row.Id, facts)) << State << ": " << row.Name;
            for (const QAction *button : {form.PopupEntry(row.Id), form.ToolButton(row.Id)})
            {
                // A command without a popup entry or toolbar button gives a null pointer here.
                if (button)
                {
                    EXPECT_EQ(button->isEnabled(), ButtonEnabled(row.Id, facts)) << State << ": " << row.Name;
                }
            }
        }
    };
    check("the root");
    form.Action(TCommand::NewFolder)->trigger();
    check("a new folder");

    // A folder that gains a child keeps its selection; the popup opening sees that it can no longer be scanned.
    ASSERT_TRUE(form.PopupEntry(TCommand::Scan)->isEnabled());
    // The child is added straight to the tree, with no command and no change of selection, so the
    // entries are out of date until the popup opens.
    Tree().AddChild(Tree().Selected(), "Inside");
    // Stands for the right click in the tree. The popup does not block, so the test goes on while
    // it is open and closes it below.
    emit form.mainFrame1->LinkTreeView->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(form.PopupEntry(TCommand::Scan)->isEnabled());
    check("a folder that gained a child");
    form.MainPopupMenu->close();

    // The folder is still selected, so the link goes into it and becomes the selection, which
    // turns the folder commands off.
    form.Action(TCommand::NewLink)->trigger();
    check("a new link");
    form.Action(TCommand::Cut)->trigger();
    check("after Cut");
}

TEST_F(MainWindowTest, SelectionChangesApplyTheRulesToEntriesAndButtons)
{
    THWTForm &form = Start();
    // The root is selected after a new tree.
    EXPECT_FALSE(form.Action(TCommand::Cut)->isEnabled());
    EXPECT_FALSE(form.PopupEntry(TCommand::Delete)->isEnabled());
    // An empty root may be scanned, so the button starts enabled and goes off once the root has a
    // child.
    EXPECT_TRUE(form.ToolButton(TCommand::Scan)->isEnabled());
    EXPECT_TRUE(form.Action(TCommand::ReadFromFile)->isEnabled());

    form.Action(TCommand::NewLink)->trigger();
    EXPECT_TRUE(form.Action(TCommand::Cut)->isEnabled());
    EXPECT_TRUE(form.PopupEntry(TCommand::Delete)->isEnabled());
    EXPECT_FALSE(form.ToolButton(TCommand::Scan)->isEnabled());
    EXPECT_FALSE(form.PopupEntry(TCommand::Scan)->isEnabled());
    EXPECT_TRUE(form.Action(TCommand::Scan)->isEnabled()); // the Node menu's entry is never disabled
    EXPECT_FALSE(form.Action(TCommand::SaveNode)->isEnabled());
    EXPECT_FALSE(form.PopupEntry(TCommand::ReadFromFile)->isEnabled());

    Tree().SetSelected(Tree().Root());
    // unused
    EXPECT_FALSE(form.ToolButton(TCommand::Scan)->isEnabled()); // the root has a child now
    EXPECT_TRUE(form.Action(TCommand::SaveNode)->isEnabled());
}

TEST_F(MainWindowTest, CutArmsPasteAndASuccessfulPasteDisarmsIt)
{
    THWTForm &form = Start();
    form.Action(TCommand::Cut)->setEnabled(true);
    // The handler is called directly, since the rules keep Cut off while the root is selected.
    form.ActionCutExecute(); // the root: nothing is cut, Paste is armed all the same
    EXPECT_TRUE(form.Action(TCommand::Paste)->isEnabled());
    // Nothing is waiting to be moved, although Paste is on.
    EXPECT_EQ(Tree().PendingNode(), nullptr);

    TLinkTreeNode *folder = FForm->mainFrame1->AddFolder("Target");
    // The root is selected again so that the link goes beside the folder and not into it.
    Tree().SetSelected(Tree().Root());
    TLinkTreeNode *link = FForm->mainFrame1->AddLink();
    Tree().SetSelected(link);
    form.Action(TCommand::Cut)->trigger();
    Tree().SetSelected(link); // a link: the paste is refused and Paste stays armed
    form.Action(TCommand::Paste)->trigger();
    EXPECT_TRUE(form.Action(TCommand::Paste)->isEnabled());
    Tree().SetSelected(folder);
    form.Action(TCommand::Paste)->trigger();
    EXPECT_FALSE(form.Action(TCommand::Paste)->isEnabled());
    // The last line has no slash: it is the moved link, whose caption happens to equal the root's,
    // and not a second root.
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Target/\n    Folder Tree\n");
}

TEST_F(MainWindowTest, TheDeleteKeyDeletesOnlyWhileTheTreeHasTheFocus)
{
    THWTForm &form = Start();
    // Keyboard focus needs an active window, and this test is about nothing but the focus.
    QApplication::setActiveWindow(&form);
    form.Action(TCommand::NewFolder)->trigger();
    QPlainTextEdit *title = form.mainFrame1->LinkFrame->TitleMemo;
    title->setFocus();
    title->setPlainText("Named");
    // With the cursor at the start, Delete takes the "N" of "Named" and leaves "amed". The tree
    // still counts two nodes, the root and the folder, so the key did not reach it.
    title->moveCursor(QTextCursor::Start);
    QTest::keyClick(title, Qt::Key_Delete);
    EXPECT_EQ(title->toPlainText(), "amed");
    EXPECT_EQ(Tree().Count(), 2u);

    // The same key with the focus moved to the tree now removes the selected folder.
    form.mainFrame1->LinkTreeView->setFocus();
    QTest::keyClick(form.mainFrame1->LinkTreeView, Qt::Key_Delete);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(MainWindowTest, MenusToolbarAndPopupInTheirOrder)
{
    THWTForm &form = Start();
    std::vector<std::string> top;
    for (QAction *menu : form.MainMenu->actions())
        top.push_back(menu->text().toStdString());
    EXPECT_EQ(top, (std::vector<std::string>{"&File", "Favorites", "&Edit", "&Options", "&Node", "&Help"}));

    auto entries = [](const QMenu *Menu)
    {
        // Separators appear as "-" so that the grouping is compared along with the order.
        std::vector<std::string> texts;
        for (const QAction *entry : Menu->actions())
            texts.push_back(entry->isSeparator() ? "-" : entry->text().toStdString());
        return texts;
    };
    // Index 2 is the Edit menu in the list checked above.
    EXPECT_EQ(entries(form.MainMenu->actions()[2]->menu<QMenu *>()),
              (std::vector<std::string>{"&Undo",
                                        "&Redo",
                                        "-",
                                        "New &Link",
                                        "New &Folder",
                                        "-",
                                        "&Delete",
                                        "C&ut",
                                        "&Paste",
                                        "-",
                                        "&Find",
                                        "Find D&uplicates",
                                        "-",
                                        "&Publish",
                                        "P&review"}));
    EXPECT_EQ(entries(form.MainPopupMenu),
              (std::vector<std::string>{"&Read From File",
                                        "&Save To File",
                                        "Scan &Dir",
                                        "-",
                                        "&Cut ",
                                        "&Paste",
                                        "&Delete",
                                        "-",
                                        "Re&name",
                                        "New &Folder",
                                        "New &Link"}));
    std::vector<std::string> tips;
    // Takes the actions that have both a tip and an icon, which leaves out separators and the
    // like.
    for (QAction *button : form.TopPanel->actions())
        if (!button->toolTip().isEmpty() && !button->icon().isNull())
            tips.push_back(button->toolTip().toStdString());
    EXPECT_EQ(tips,
              (std::vector<std::string>{"New File",
                                        "Open File",
                                        "Save",
                                        "Preview",
                                        "New Link",
                                        "New Folder",
                                        "Change Environment Options",
                                        "Cut",
                                        "Paste",
                                        "Delete Node",
                                        "Publish",
                                        "Help",
                                        "About",
                                        "Scan Directory",
                                        "Read from File to Node",
                                        "Save from Node To File",
                                        "Undo",
                                        "Redo",
                                        "Exit"}));
    EXPECT_EQ(form.Action(TCommand::Preview)->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(form.Action(TCommand::SaveDef)->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST_F(MainWindowTest, AStoredTrueFavouritesValueLeavesTheMenuOut)
{
    FStore->SetActive(true);
    // The value works the other way round from what its name suggests: true hides the menu. That
    // leaves five of the six top menus.
    FStore->WriteBool("", "Favourites", true);
    THWTForm &form = Start();
    EXPECT_EQ(form.MainMenu->actions().size(), 5);
    EXPECT_EQ(form.Favorites1->RootItem(), nullptr);
}

TEST_F(MainWindowTest, AChosenFavoriteGoesIntoTheLinkEditorAndTheBrowser)
{
    fs::create_directories(FDir / "favorites");
    {
        // The inner block closes the file, so its text is on disk before the window reads the
        // folder.
        std::ofstream(FDir / "favorites/Example.url") << "[InternetShortcut]\nURL=http://example.org/\n";
    }
    THWTForm &form = Start();
    // The chosen address needs a selected link to go into, so one is made first.
    form.Action(TCommand::NewLink)->trigger();
    QMenu *favorites = form.Favorites1->RootItem()->menu<QMenu *>();
    // The fixed entries stand in front, so the favorite read from the folder is the last.
    QAction *example = favorites->actions().last();
    ASSERT_EQ(example->text(), "Example");
    example->trigger();
    EXPECT_EQ(FBrowser->Navigations.back(), "http://example.org/");
    EXPECT_EQ(form.mainFrame1->LinkFrame->URLMemo->toPlainText(), "http://example.org/");
}

// --- Scan and Options --------------------------------------------------------------------------------------

class ScanTest : public MainWindowTest
{
protected:
    // Two pages that the extension list accepts, one of them in a subdirectory, and a text file
    // that it does not; the text file must not turn up in the tree.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fs::create_directories(FDir / "site/sub");
        std::ofstream(FDir / "site/a.htm") << "<html></html>";
        std::ofstream(FDir / "site/sub/b.html") << "<html></html>";
        std::ofstream(FDir / "site/notes.txt") << "text";
    }

    std::string Site() const
    {
        return (FDir / "site").string();
    }
};

TEST_F(ScanTest, CancellingTheFolderDialogEndsBeforeTheExtensionDialog)
{
    THWTForm &form = Start();
    // The folder dialog comes first and the extension dialog second, so cancelling the first must
    // keep the second from appearing.
    FDialogs.FileAnswers = {std::nullopt};
    form.Action(TCommand::Scan)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.FileQuestions[0].What, "directory");
    EXPECT_FALSE(form.ExtsForm->isVisible());
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(ScanTest, ScanFillsTheEmptyFolderAndShowsProgress)
{
    THWTForm &form = Start();
    std::vector<std::string> Found;
    // Both start as true, the opposite of what is expected, so they also fail if the callback is
    // not called.
    bool NewWhileScanning = true, Closed = true;
    // Puts the test's own callback in place of the window's, so that it can act in the middle of a
    // scan. The window's handler is then called by hand, or the progress window would not appear
    // with its directory.
    form.mainFrame1->ZQDirScanDreamTreeView1.OnDirFound = [&](TZQDirScan *, const std::string &Dir, bool &)
    {
        form.mainFrame1ZQDirScanDreamTreeView1DirFound(Dir);
        Found.push_back(form.ScanningForm->DirLabel->text().toStdString());
        // Cancel only closes the progress window; the scan goes on.
        if (Found.size() == 1)
        {
            EXPECT_TRUE(form.ScanningForm->isVisible());
            form.ScanningForm->CancelButton->click();
        }
        // During the scan New is off and close() is refused, because both would pull the tree away
        // from under the scanner.
        NewWhileScanning = form.Action(TCommand::New)->isEnabled();
        Closed = form.close();
    };
    FDialogs.FileAnswers = {Site()};
    // Set up before the command is triggered, as the extension dialog is modal and the trigger
    // returns only after the whole scan.
    WhenModal(
        [&](QWidget *Dialog)
        {
            EXPECT_EQ(Dialog, form.ExtsForm);
            form.ExtsForm->OkBitBtn->click();
        });
    form.Action(TCommand::Scan)->trigger();
    // The scanner keeps the order of the directory listing.
    const std::string scanned = Outline(Tree());
    // The file system may list the subdirectory before or after the page, so both orders are
    // right.
    EXPECT_TRUE(scanned == "Folder Tree/\n  sub/\n    b.html\n  a.htm\n"
                || scanned == "Folder Tree/\n  a.htm\n  sub/\n    b.html\n")
        << scanned;
    ASSERT_EQ(Found.size(), 1u); // the one subdirectory
    EXPECT_NE(Found[0].find(Site() + "/sub"), std::string::npos) << Found[0];
    EXPECT_FALSE(NewWhileScanning);
    EXPECT_FALSE(Closed);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.ScanningForm->isVisible());
    // The commands have to come back when the scan is over.
    EXPECT_TRUE(form.Action(TCommand::New)->isEnabled());
}

TEST_F(ScanTest, ExtensionDialogCancelOrCloseBoxStartsNoScanAfterAnEarlierOk)
{
    THWTForm &form = Start();
    // An empty directory is scanned first with OK. It leaves Result() true and the root still
    // empty, so the rounds below could scan if the old answer were used again.
    FDialogs.FileAnswers = {(FDir / "empty").string()};
    fs::create_directories(FDir / "empty");
    WhenModal([&](QWidget *) { form.ExtsForm->OkBitBtn->click(); });
    form.Action(TCommand::Scan)->trigger();
    EXPECT_TRUE(form.ExtsForm->Result());

    // Round 0 uses the Cancel button and round 1 the close box; neither may start a scan.
    for (int Round = 0; Round < 2; ++Round)
    {
        FDialogs.FileAnswers = {Site()};
        WhenModal(
            [&](QWidget *)
            {
                if (Round == 0)
                    form.ExtsForm->CancelBitBtn->click();
                else
                    form.ExtsForm->close();
            });
        form.Action(TCommand::Scan)->trigger();
        EXPECT_EQ(Outline(Tree()), "Folder Tree/\n") << Round;
    }
}

TEST_F(ScanTest, ScanOnALinkOrAFullFolderEndsWithTheWarning)
{
    THWTForm &form = Start();
    form.Action(TCommand::NewLink)->trigger();
    // The first round has the new link selected, the second the root that holds it. The warning
    // comes after both dialogs have been answered.
    for (const char *warning : {"Cannot scan on a leaf", "Scanning must be done on empty folders"})
    {
        // Cleared so that each round compares its own message only.
        FDialogs.Messages.clear();
        FDialogs.FileAnswers = {Site()};
        WhenModal([&](QWidget *) { form.ExtsForm->OkBitBtn->click(); });
        form.Action(TCommand::Scan)->trigger();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{warning});
        EXPECT_EQ(FDialogs.Messages.at(0).Title, "Warning");
        Tree().SetSelected(Tree().Root()); // next round: the root, which has the link
    }
}

TEST_F(MainWindowTest, OptionsOkRebasesLocalLinksAndCancelLeavesThem)
{
    // The page exists in the old deployment directory, so the link is a real local one when the
    // directory changes.
    fs::create_directories(FDir / "deploy/pages");
    std::ofstream(FDir / "deploy/pages/p.htm") << "<html></html>";
    THWTForm &form = Start();
    TLinkTreeNode *link = form.mainFrame1->AddLink();
    link->Record()->URL = "pages/p.htm";
    // The link has to be marked as a local file, as an address on the web must not be rebased.
    link->Record()->Kind = lkLocalFile;

    // The first visit types another directory and cancels, so neither the settings nor the link
    // may change.
    WhenModal(
        [&](QWidget *)
        {
            form.OptionsDlg->DirectoryEdit->setText(QString::fromStdString((FDir / "elsewhere").string()));
            form.OptionsDlg->CancelBtn->click();
        });
    form.Action(TCommand::Change)->trigger();
    EXPECT_EQ(link->Record()->URL, "pages/p.htm");

    fs::create_directories(FDir / "new");
    WhenModal(
        [&](QWidget *)
        {
            form.OptionsDlg->DirectoryEdit->setText(QString::fromStdString((FDir / "new").string()));
            form.OptionsDlg->OKBtn->click();
        });
    form.Action(TCommand::Change)->trigger();
    EXPECT_EQ(FSettings->DeployDir(), (FDir / "new").string());
    // Seen from "new", the page lies one level up and then in "deploy/pages", so "pages/p.htm"
    // becomes "../deploy/pages/p.htm" and still leads to the same file.
    EXPECT_EQ(link->Record()->URL, "../deploy/pages/p.htm");
    EXPECT_TRUE(FDialogs.Messages.empty());
}

// --- Publish, Preview, Help, About ---------------------------------------------------------------------------

TEST_F(MainWindowTest, PublishPreviewHelpAndAbout)
{
    THWTForm &form = Start();
    // Preview publishes first and then opens the main page, so the files in the deployment
    // directory and the opened target are both checked after this one command.
    form.Action(TCommand::Preview)->trigger();
    EXPECT_TRUE(FDialogs.Messages.empty()) << (FDialogs.Messages.empty() ? "" : FDialogs.Messages[0].Text);
    EXPECT_TRUE(fs::exists(FDir / "deploy" / FSettings->HomeFileName));
    EXPECT_TRUE(fs::exists(FDir / "deploy" / FSettings->MainHtml));
    EXPECT_TRUE(fs::exists(FDir / "deploy/ftiens4.js"));
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_NE(FOpened[0].find(FSettings->MainHtml), std::string::npos);

    form.Action(TCommand::Help)->trigger();
    // The path goes to the shell hook as it is; the test has no such help file, and none is
    // needed.
    EXPECT_EQ(FOpened.back(), (FDir / "program/hwt.html").string());

    form.Action(TCommand::About)->trigger();
    EXPECT_TRUE(form.AboutBox->isVisible());
    // About does not block: the trigger returns while the box is still open.
    EXPECT_FALSE(form.AboutBox->isModal());
}

} // namespace

// --- Bookmarks that travel ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, ExportAsBrowserBookmarksWritesTheTreeOrTheSelectedFolder)
{
    // The window of SampleFile is gone before the next one starts, and the file serves as the
    // command line's document.
    const std::string sample = SampleFile("sample.htm");
    THWTForm &form = Start({sample});
    const std::string whole = File("whole.html"), folder = File("folder.html");

    // No file name means no export, and no message either.
    FDialogs.FileAnswers = {std::nullopt};
    form.Action(TCommand::ExportBookmarks)->trigger(); // cancelled: nothing written
    FDialogs.FileAnswers = {whole};
    form.Action(TCommand::ExportBookmarks)->trigger();
    const std::string wholeText = ReadFileBytes(whole);
    EXPECT_NE(wholeText.find("<H1>Folder Tree</H1>"), std::string::npos);
    EXPECT_NE(wholeText.find(">New Folder</H3>"), std::string::npos);
    EXPECT_NE(wholeText.find("<DT><A HREF=\"http://example.org/sample\""), std::string::npos);

    Tree().SetSelected(Tree().Root()->Item(0)->Item(0)); // a link: the folder export is off
    EXPECT_FALSE(form.Action(TCommand::ExportNodeBookmarks)->isEnabled());
    Tree().SetSelected(Tree().Root()->Item(0));
    EXPECT_TRUE(form.Action(TCommand::ExportNodeBookmarks)->isEnabled());
    FDialogs.FileAnswers = {folder};
    form.Action(TCommand::ExportNodeBookmarks)->trigger();
    const std::string folderText = ReadFileBytes(folder);
    EXPECT_NE(folderText.find("<H1>New Folder</H1>"), std::string::npos);
    // The folder becomes the heading of its own export, so the root's caption must not appear in
    // it.
    EXPECT_EQ(folderText.find("Folder Tree"), std::string::npos);
    EXPECT_NE(folderText.find("http://example.org/sample"), std::string::npos);
    EXPECT_TRUE(FDialogs.Messages.empty());
    // Three questions: the cancelled export and the two that wrote a file.
    EXPECT_EQ(FDialogs.FileQuestions.size(), 3u);
}

TEST_F(MainWindowTest, ImportFromBrowserReadsTheChosenProfileIntoTheSelectedFolder)
{
    fs::create_directories(FDir / "home");
    // The environment variable has to be set for the test run, since a string cannot be built from
    // a null pointer. The archive is unpacked with the system's tar into the directory that the
    // window was told to search.
    const std::string archive =
        std::string(std::getenv("STRAVIO_SOURCE_DIR")) + "/tests/bookmarks/data/profiles.tar.gz";
    ASSERT_EQ(std::system(("tar -xzf '" + archive + "' -C '" + (FDir / "home").string() + "'").c_str()), 0);
    THWTForm &form = Start();
    Tree().SetSelected(Tree().Root());
    EXPECT_TRUE(form.Action(TCommand::ImportBrowser)->isEnabled());

    // No answer has been scripted, which the dialog takes as Cancel.
    form.Action(TCommand::ImportBrowser)->trigger(); // cancelled
    ASSERT_EQ(FDialogs.ChoiceQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.ChoiceQuestions[0], (std::vector<std::string>{"Firefox: Testing", "Chromium: Your Chromium"}));
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");

    // The answer is an index into the list just offered, so 1 is the second name.
    FDialogs.ChoiceAnswers = {1};
    form.Action(TCommand::ImportBrowser)->trigger();
    // The import arrives as one new folder named after the profile, below the selected root.
    // "<main>", "&" and the UTF-8 bytes have to come through unchanged, and an empty folder is
    // kept.
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  Chromium: Your Chromium/\n    Bookmarks bar/\n      Tools & Docs/\n        Docs <main>\n"
              "        \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\n"
              "        Empty/\n      Example\n    Other bookmarks/\n      Elsewhere\n");

    // A damaged profile: the error is shown and the tree stays as it was.
    fs::resize_file(FDir / "home/.config/mozilla/firefox/testing.profile/places.sqlite", 100);
    const std::string before = Outline(Tree());
    // Index 0 is the profile whose database was just cut.
    FDialogs.ChoiceAnswers = {0};
    form.Action(TCommand::ImportBrowser)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    EXPECT_NE(FDialogs.Messages[0].Text.find("places.sqlite"), std::string::npos);
    EXPECT_EQ(Outline(Tree()), before);
}

// The check runs in the background while the window stays usable, so the test drives the event
// loop itself and looks at the results afterwards.
TEST_F(MainWindowTest, CheckLinksMarksTheTreeAndListsResultsWhoseRowsSelectTheirLink)
{
    // A server on the local machine gives each path a known answer, so the check does not need a
    // network.
    TLoopbackHttpServer server;
    THWTForm &form = Start();
    TLinkTree &links = Tree();
    // Adds the node to the tree directly, with a complete record, and so leaves the link editor
    // out of it.
    auto addLinkNode = [&](const std::string &Title, const std::string &Url)
    {
        auto record = std::make_shared<TZQURLLink>();
        record->Title = Title;
        record->URL = Url;
        TLinkTreeNode *node = links.AddChild(links.Root(), Title, record);
        node->SetImages(false);
        return node;
    };
    TLinkTreeNode *ok = addLinkNode("Ok", server.Url("/ok"));
    TLinkTreeNode *missing = addLinkNode("Missing", server.Url("/missing"));
    addLinkNode("Moved", server.Url("/moved"));
    addLinkNode("Gone", "gone.htm"); // relative to the deployment directory, where it is not
    links.SetSelected(links.Root());

    form.Action(TCommand::CheckLinks)->trigger();
    TLinkCheckWindow *window = form.LinkCheckWindow;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Not modal, because the user may go on working in the tree during the check.
    EXPECT_FALSE(window->isModal());
    QElapsedTimer waited;
    waited.start();
    // The checker makes progress only while events are handled. The limit of 20 seconds keeps a
    // check that hangs from holding up the test run.
    while (window->Checker().Running() && waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(window->Checker().Running());

    std::vector<std::string> groups;
    for (int i = 0; i < window->Results()->topLevelItemCount(); ++i)
        groups.push_back(window->Results()->topLevelItem(i)->text(0).toStdString());
    // Broken counts the 404 and the missing local file, Moved and Fine one address each. A group
    // without entries is still listed, with a zero.
    EXPECT_EQ(groups, (std::vector<std::string>{"Broken (2)", "Moved (1)", "Unreachable (0)", "Fine (1)"}));
    // The same button cancels while the check runs and closes the window after it.
    EXPECT_EQ(window->CancelButton()->text(), "Close");

    TLinkTreeModel *model = form.mainFrame1->LinkTreeView->Model();
    EXPECT_EQ(model->data(model->IndexOf(missing), Qt::ToolTipRole).toString(), "broken: 404 Not Found");
    EXPECT_EQ(model->data(model->IndexOf(ok), Qt::ToolTipRole).toString(), "fine: 200 OK");
    // The root has no address, so it gets no result and no tip.
    EXPECT_FALSE(model->data(model->IndexOf(links.Root()), Qt::ToolTipRole).isValid());
    // The picture of a checked link has to differ from the plain one; the cache keys tell the two
    // icons apart.
    EXPECT_NE(model->data(model->IndexOf(ok), Qt::DecorationRole).value<QIcon>().cacheKey(),
              LinkTreeImage(ImgLink).cacheKey());

    // Choosing the missing page's row selects its node.
    QTreeWidgetItem *broken = window->Results()->topLevelItem(0);
    // The row is looked up by its title, so the order within the group does not matter.
    for (int i = 0; i < broken->childCount(); ++i)
        if (broken->child(i)->text(0) == "Missing")
            window->Results()->setCurrentItem(broken->child(i));
    EXPECT_EQ(links.Selected(), missing);

    // A check of links that never answer ends at once with Cancel.
    TLinkTreeNode *silent = addLinkNode("Silent", server.Url("/silent"));
    links.SetSelected(silent);
    form.Action(TCommand::CheckLinks)->trigger();
    EXPECT_TRUE(window->Checker().Running());
    EXPECT_EQ(model->data(model->IndexOf(ok), Qt::ToolTipRole).toString(), ""); // a new check starts unmarked
    QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
    // Tested right after the click, without handling events: the check must have stopped by the
    // time the click returns.
    EXPECT_FALSE(window->Checker().Running());
    EXPECT_EQ(window->CancelButton()->text(), "Close");
    EXPECT_NE(window->Status()->text().toStdString().find("cancelled"), std::string::npos);
}

// --- Undo, find, sort and duplicates -----------------------------------------------------------------------

namespace
{
// The rows that the view shows, indented by level, as far as they are expanded.
std::string ShownRows(TZQDCTreeView &View)
{
    std::string out;
    // Walks down the rows as the view lays them out, so children of a closed folder and rows
    // hidden by the filter are left out. With no first row the index is invalid at once and the
    // result is empty.
    for (QModelIndex index = View.model()->index(0, 0); index.isValid(); index = View.indexBelow(index))
    {
        TLinkTreeNode *node = TLinkTreeModel::NodeOf(index);
        // Two blanks for each level, with the root at level 0. Folders get no slash here, unlike
        // in Outline.
        out += std::string(2 * node->Level(), ' ') + node->Caption() + "\n";
    }
    return out;
}
} // namespace

// Root/ with News/ (Le Monde, BBC), Recipes/ (Crème brûlée) and a top link; News is expanded, Recipes not.
class EditingPowerTest : public MainWindowTest
{
protected:
    // Builds the tree directly rather than through commands, so the clearing and the update at the
    // end are needed to begin like a freshly loaded document.
    THWTForm &StartWithTree()
    {
        THWTForm &form = Start();
        TLinkTree &t = Tree();
        TLinkTreeNode *root = t.Root();
        // The News and Recipes pointers stay good through Delete and Undo, which bring back the
        // same nodes, but not through another Start().
        News = AddNode(t, root, "News", true);
        AddNode(t, News, "Le Monde", false, "https://www.lemonde.fr/", "French daily");
        AddNode(t, News, "BBC", false, "https://www.bbc.co.uk/", "");
        Recipes = AddNode(t, root, "Recipes", true);
        AddNode(t, Recipes, "Crème brûlée", false, "http://cooking.example/", "dessert for Sunday");
        // The address is that of "BBC" without the last slash. The find test therefore hits this
        // link with "bbc", and the duplicates test takes the two for one address.
        AddNode(t, root, "Weather", false, "https://www.bbc.co.uk", "");
        // Only the root and News are open. The tests that compare the visible rows depend on
        // Recipes being closed.
        root->SetExpanded(true);
        News->SetExpanded(true);
        // Leaves no step to undo, so a test can count its own steps from zero.
        form.mainFrame1->History().Clear();
        // The nodes were added without any command, so the entries have to be brought up to date
        // by hand.
        form.UpdateEnabling();
        QApplication::processEvents();
        return form;
    }

    TZQDCTreeView &View()
    {
        return *FForm->mainFrame1->LinkTreeView;
    }

    TLinkTreeNode *News = nullptr;
    TLinkTreeNode *Recipes = nullptr;
};

TEST_F(EditingPowerTest, UndoAndRedoNameTheirStepAndFollowTheHistory)
{
    THWTForm &form = StartWithTree();
    QAction *undo = form.Action(TCommand::Undo);
    QAction *redo = form.Action(TCommand::Redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(undo->text().toStdString(), "&Undo");
    EXPECT_EQ(undo->shortcut(), QKeySequence("Ctrl+Z"));
    // Redo answers to two key combinations; the test below uses the second.
    EXPECT_EQ(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_NE(form.ToolButton(TCommand::Undo), nullptr);

    const std::string before = Outline(Tree());
    Tree().SetSelected(News);
    form.Action(TCommand::Delete)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Recipes/\n    Crème brûlée\n  Weather\n");
    EXPECT_TRUE(undo->isEnabled());
    // The entry names the step that it would undo. The button's tip is the same text without the
    // "&".
    EXPECT_EQ(undo->text().toStdString(), "&Undo Delete");
    EXPECT_EQ(form.ToolButton(TCommand::Undo)->toolTip().toStdString(), "Undo Delete");

    // Ctrl+Z in the tree brings the folder back, the very node with its records.
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Outline(Tree()), before);
    // The pointer is compared, not the caption: Undo puts back the node itself and not a copy.
    EXPECT_EQ(Tree().Root()->Item(0), News);
    // The deletion was the only step, so nothing is left to undo, and Redo now carries its name.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(redo->text().toStdString(), "&Redo Delete");
    QTest::keyClick(&View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Recipes/\n    Crème brûlée\n  Weather\n");

    // While a scan fills the tree nothing may change it, Undo included.
    EXPECT_FALSE(CommandEnabled(TCommand::Undo, {false, true, false, true, true, true}));
    EXPECT_TRUE(CommandEnabled(TCommand::Undo, {false, true, false, false, true, false}));
    EXPECT_FALSE(CommandEnabled(TCommand::Redo, {false, true, false, false, true, false}));
}

TEST_F(EditingPowerTest, UndoingToTheSavedStateClearsTheModifiedMark)
{
    THWTForm &form = StartWithTree();
    form.HTMLSaveDialog.FileName = File("saved.htm");
    form.Action(TCommand::SaveDef)->trigger();
    EXPECT_FALSE(form.mainFrame1->IsModified());
    // unused
    Tree().SetSelected(Recipes);
    form.Action(TCommand::NewFolder)->trigger();
    EXPECT_TRUE(form.mainFrame1->IsModified());
    EXPECT_TRUE(form.isWindowModified());
    // The mark follows the place in the history: going back to the unmodified state clears it, and
    // Redo sets it again.
    form.Action(TCommand::Undo)->trigger();
    EXPECT_FALSE(form.mainFrame1->IsModified());
    EXPECT_FALSE(form.isWindowModified());
    form.Action(TCommand::Redo)->trigger();
    EXPECT_TRUE(form.mainFrame1->IsModified());
    // New starts a fresh history.
    form.Action(TCommand::New)->trigger();
    EXPECT_FALSE(form.Action(TCommand::Undo)->isEnabled());
    EXPECT_FALSE(form.mainFrame1->IsModified());
}

TEST_F(EditingPowerTest, OneFieldVisitOfTheLinkEditorIsOneStep)
{
    THWTForm &form = StartWithTree();
    // unused
    TLinkTreeNode *bbc = News->Item(1);
    Tree().SetSelected(bbc);
    QApplication::processEvents();
    QPlainTextEdit *notes = form.mainFrame1->LinkFrame->NotesMemo;
    notes->setFocus();
    // Seven keystrokes change the notes seven times, yet the history below holds a single step.
    QTest::keyClicks(notes, "British");
    View().setFocus(); // leaving the field ends the step
    EXPECT_EQ(bbc->Record()->Notes, "British");
    EXPECT_EQ(form.mainFrame1->History().Count(), 1u);
    EXPECT_EQ(form.Action(TCommand::Undo)->text().toStdString(), "&Undo Edit Notes");
    // Kept to show that Undo restores the fields inside the same record. A new record would leave
    // the link editor and others looking at the old one.
    const TZQURLLinkPtr record = bbc->Record();
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(bbc->Record(), record);
    EXPECT_EQ(record->Notes, "");
    // The editor shows this very link, so Undo has to refresh its field as well.
    EXPECT_EQ(notes->toPlainText().toStdString(), "");

    // A file chosen for the link is one step too, its address and full path together.
    FDialogs.FileAnswers = {File("page.htm")};
    form.mainFrame1->LinkFrame->OpenBtn->click();
    EXPECT_EQ(record->FullPath, File("page.htm"));
    EXPECT_EQ(form.Action(TCommand::Undo)->text().toStdString(), "&Undo Choose File");
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(record->FullPath, "");
    // One Undo brings back the address together with the full path; two steps would leave the link
    // half changed.
    EXPECT_EQ(record->URL, "https://www.bbc.co.uk/");
}

TEST_F(EditingPowerTest, TypingIntoTheFindFieldNarrowsTheViewAndClearingRestoresIt)
{
    THWTForm &form = StartWithTree();
    const std::string whole = ShownRows(View());
    // Recipes appears without its child because it is closed.
    EXPECT_EQ(whole, "Folder Tree\n  News\n    Le Monde\n    BBC\n  Recipes\n  Weather\n");
    form.Action(TCommand::Find)->trigger();
    QLineEdit *find = form.mainFrame1->FindEdit;
    EXPECT_TRUE(find->hasFocus());

    QTest::keyClicks(find, "bbc");
    // Weather is a hit through its address, which contains "bbc". News has no match of its own and
    // stays as the way to its link, while the root stays above them.
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    BBC\n  Weather\n");
    // Accents and case aside; a word of the notes finds its link, and its closed folder opens.
    find->clear();
    // Two words, and both have to be found, though not in the same place: "CREME" matches the
    // caption "Crème" and "sunday" the notes.
    QTest::keyClicks(find, "CREME sunday");
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  Recipes\n    Crème brûlée\n");
    EXPECT_FALSE(Recipes->Expanded()); // what the filter opens is not the user's expansion

    // Enter and F3 go from hit to hit, Shift+F3 back.
    find->clear();
    QTest::keyClicks(find, "bbc");
    // There are two hits, BBC and Weather, in the order of the tree. Enter goes to the first, F3
    // on to the second and Shift+F3 back again.
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");
    QTest::keyClick(find, Qt::Key_F3);
    EXPECT_EQ(Tree().Selected()->Caption(), "Weather");
    QTest::keyClick(find, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");

    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_TRUE(find->text().isEmpty());
    // Recipes is closed again, as the filter opened it for its own view only. The selection made
    // during the search is kept.
    EXPECT_EQ(ShownRows(View()), whole);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");
}

TEST_F(EditingPowerTest, EditsWhileFilteredWorkOnTheRealTree)
{
    THWTForm &form = StartWithTree();
    // Watches the filtering model during the whole test and ends the program as soon as its
    // signals and its contents do not agree.
    QAbstractItemModelTester tester(View().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QLineEdit *find = form.mainFrame1->FindEdit;
    QTest::keyClicks(find, "monde");
    // The node is taken from the tree and not from the view, so it stays the same whatever the
    // filter shows.
    TLinkTreeNode *monde = News->Item(0);
    Tree().SetSelected(monde);
    QApplication::processEvents();

    // A rename in place while filtered.
    form.Action(TCommand::Rename)->trigger();
    QApplication::processEvents();
    // The editor that the view opens for a rename is a line edit inside its viewport.
    auto *editor = View().viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Le Monde diplomatique");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(monde->Caption(), "Le Monde diplomatique");
    // Caption and title have to change together, since the title is what the link editor shows.
    EXPECT_EQ(monde->Record()->Title, "Le Monde diplomatique");
    // The new caption still contains "monde", so the row stays visible.
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde diplomatique\n");

    // A new link goes into the real folder; deleting and undoing keep the filter in step.
    Tree().SetSelected(News);
    form.Action(TCommand::Delete)->trigger();
    // News held the only hit, so with it goes every row, the root's included.
    EXPECT_EQ(ShownRows(View()), "");
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde diplomatique\n");
    // BBC was hidden by the filter when News was deleted. Two children show that the deletion and
    // its undoing took in the whole folder and not just the visible part.
    EXPECT_EQ(News->Count(), 2u);
    // The deletion and the rename are two steps, undone in the reverse order.
    form.Action(TCommand::Undo)->trigger(); // the rename
    EXPECT_EQ(monde->Caption(), "Le Monde");

    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde\n    BBC\n  Recipes\n  Weather\n");
}

TEST_F(EditingPowerTest, SortFolderIsOneUndoStep)
{
    THWTForm &form = StartWithTree();
    TLinkTreeNode *root = Tree().Root();
    // "link 10" and "Link 9" differ in case and in their numbers, so they show how the sorting
    // treats both. Aardvark is put last in News to tell the two commands apart.
    AddNode(Tree(), root, "link 10", false, "http://10.example/");
    AddNode(Tree(), root, "Link 9", false, "http://9.example/");
    AddNode(Tree(), News, "Aardvark", false, "http://a.example/");
    form.mainFrame1->History().Clear();
    const std::string before = Outline(Tree());

    Tree().SetSelected(root);
    form.Action(TCommand::SortFolder)->trigger();
    // Folders come before links. Case is ignored and digits count as a number, so "Link 9" stands
    // before "link 10". News keeps its inner order, since this command sorts the selected folder
    // alone.
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  News/\n    Le Monde\n    BBC\n    Aardvark\n  Recipes/\n"
              "    Crème brûlée\n  Link 9\n  link 10\n  Weather\n");
    EXPECT_EQ(form.Action(TCommand::Undo)->text().toStdString(), "&Undo Sort Folder");
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), before);

    form.Action(TCommand::SortFolderDeep)->trigger();
    // The deep command sorts News as well: Aardvark, BBC, Le Monde.
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  News/\n    Aardvark\n    BBC\n    Le Monde\n  Recipes/\n"
              "    Crème brûlée\n  Link 9\n  link 10\n  Weather\n");
    // The new step took the place of the one that had been undone, and sorting several folders
    // counts as one.
    EXPECT_EQ(form.mainFrame1->History().Count(), 1u);
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), before);
    // The view is compared too: after the rows have moved there and back, News must still be open
    // and Recipes closed.
    EXPECT_EQ(ShownRows(View()),
              "Folder Tree\n  News\n    Le Monde\n    BBC\n    Aardvark\n  Recipes\n  Weather\n"
              "  link 10\n  Link 9\n");
}

TEST_F(EditingPowerTest, TheDuplicatesDialogSelectsARowsLinkAndDeletesLaterCopies)
{
    THWTForm &form = StartWithTree();
    TLinkTreeNode *bbc = News->Item(1);
    TLinkTreeNode *weather = Tree().Root()->Item(2);
    const std::string before = Outline(Tree());

    // A dialog of the test's own, filled directly, so the rows can be tried without a modal loop.
    TDuplicatesDialog dialog;
    dialog.OnSelect = [this](TLinkTreeNode *Node)
    {
        Tree().SetSelected(Node);
    };
    dialog.Fill(form.mainFrame1->FindDuplicateLinks());
    // One group of two: the addresses of BBC and Weather differ only in the last slash.
    ASSERT_EQ(dialog.List->topLevelItemCount(), 1);
    QTreeWidgetItem *group = dialog.List->topLevelItem(0);
    ASSERT_EQ(group->childCount(), 2);
    EXPECT_EQ(group->child(1)->text(0).toStdString(), "Weather");
    // The second column gives the folders that lead to the link, so that copies with the same
    // title can be told apart.
    EXPECT_EQ(group->child(0)->text(1).toStdString(), "Folder Tree / News");
    dialog.List->setCurrentItem(group->child(1));
    EXPECT_EQ(Tree().Selected(), weather);
    // Selected in both directions, since a first row that is already current would send no change.
    dialog.List->setCurrentItem(group->child(0));
    EXPECT_EQ(Tree().Selected(), bbc);

    // Through the command: Delete Later Copies is one step.
    WhenModal([](QWidget *Modal) { static_cast<TDuplicatesDialog *>(Modal)->DeleteButton->click(); });
    form.Action(TCommand::FindDuplicates)->trigger();
    // BBC stands first in the tree and is kept; Weather is the later copy and goes.
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  News/\n    Le Monde\n    BBC\n  Recipes/\n    Crème brûlée\n");
    EXPECT_EQ(form.Action(TCommand::Undo)->text().toStdString(), "&Undo Delete Later Copies");
    form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), before);
    EXPECT_EQ(Tree().Root()->Item(2), weather);

    // Without duplicates the command only says so.
    Tree().Root()->Item(2)->Record()->URL = "https://weather.example/";
    form.Action(TCommand::FindDuplicates)->trigger();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No two links lead to the same address."}));
}

// --- Nothing the user made is lost: one row per fault seen when the editor was tried as a new user -------

class LostWorkTest;

// A row holds a whole scenario as a plain function, so the lambdas below capture nothing and get
// the fixture as an argument.
struct TLostWorkCase
{
    const char *Name;
    void (*Run)(LostWorkTest &T);
};

// The scenarios are free functions and not members of the fixture, so the protected members they
// use are made public here.
class LostWorkTest : public MainWindowTest, public testing::WithParamInterface<TLostWorkCase>
{
public:
    using MainWindowTest::FBrowser;
    using MainWindowTest::FDialogs;
    using MainWindowTest::FDir;
    using MainWindowTest::File;
    using MainWindowTest::FSettings;
    using MainWindowTest::MessageTexts;
    using MainWindowTest::SampleFile;
    using MainWindowTest::Start;
    using MainWindowTest::Stored;
    using MainWindowTest::Tree;

    // The frame belongs to the current window, so take it again after each Start().
    TmainFrame &Frame()
    {
        return *FForm->mainFrame1;
    }

    // A link with its title, as the user makes one: New Link, then the title typed into the editor.
    TLinkTreeNode *NewLink(const std::string &Title, const std::string &URL = "x.htm")
    {
        // The command selects the new link, so the two fields that follow belong to it, and the
        // selection is the node to return.
        FForm->Action(TCommand::NewLink)->trigger();
        Frame().LinkFrame->URLMemo->setPlainText(QString::fromStdString(URL));
        Frame().LinkFrame->TitleMemo->setPlainText(QString::fromStdString(Title));
        return Tree().Selected();
    }

    TLinkTreeNode *NewFolder()
    {
        // With a folder selected the new one goes inside it, which is how the scenarios build
        // nested folders.
        FForm->Action(TCommand::NewFolder)->trigger();
        return Tree().Selected();
    }

    bool Modified()
    {
        // Asks the window and not the frame, because the mark is what the user sees.
        return FForm->isWindowModified();
    }
};

TEST_P(LostWorkTest, Holds)
{
    // unused
    GetParam().Run(*this);
}

const TLostWorkCase LostWorkCases[] = {
    {"Item1ModifiedMarkAndTitle",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         EXPECT_EQ(form.windowTitle(), "Stravio [*]");
         EXPECT_FALSE(T.Modified());
         T.NewFolder();
         EXPECT_TRUE(T.Modified());
         // The title below shows "links.htm": the added extension counts, the directory is left
         // out.
         T.FDialogs.FileAnswers = {T.File("links")};
         form.Action(TCommand::Save)->trigger();
         EXPECT_EQ(form.windowTitle(), "Stravio links.htm[*]");
         EXPECT_FALSE(T.Modified());
         // An edit inside the record, which changes no node, marks the document too.
         T.Frame().LinkFrame->NotesMemo->setPlainText("notes");
         EXPECT_TRUE(T.Modified());
         // Expanding and selecting change nothing that is saved.
         form.Action(TCommand::SaveDef)->trigger();
         T.Tree().Root()->SetExpanded(true);
         T.Tree().SetSelected(T.Tree().Root());
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1NewAsksAndEachAnswerDoesItsPart",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         // The document gets a file here, so that the Save answer further down can write without
         // asking for a name.
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         form.Action(TCommand::Save)->trigger();
         T.NewLink("Mine");
         // Three rounds on the same command: Cancel keeps the link, Save writes it and empties the
         // tree, Discard empties the tree and writes nothing.
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         form.Action(TCommand::New)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Mine\n");
         ASSERT_EQ(T.FDialogs.Messages.size(), 1u);
         EXPECT_EQ(T.FDialogs.Messages[0].Text, "Save changes to kept.htm?");
         EXPECT_EQ(T.FDialogs.Messages[0].Buttons, TMessageButtons::SaveDiscardCancel);
         T.FDialogs.SaveAnswers = {TSaveChoice::Save};
         form.Action(TCommand::New)->trigger();
         EXPECT_NE(ReadFileBytes(T.File("kept.htm")).find("Mine"), std::string::npos);
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n");
         T.NewLink("Thrown away");
         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         form.Action(TCommand::New)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n");
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1OpenAsksAndCancelChangesNothing",
     [](LostWorkTest &T)
     {
         // Written before Start(), because SampleFile closes whatever window is open.
         const std::string sample = T.SampleFile("sample.htm");
         THWTForm &form = T.Start();
         T.NewLink("Mine");
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         T.FDialogs.FileAnswers = {sample};
         form.Action(TCommand::Open)->trigger();
         EXPECT_TRUE(T.FDialogs.FileQuestions.empty()); // not even the file dialog
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Mine\n");
         EXPECT_TRUE(T.Modified());
         // The file name scripted above is still waiting: the first try ended at the save question
         // and did not use it up.
         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         form.Action(TCommand::Open)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1CloseAsksCancelKeepsTheWindowSaveWrites",
     [](LostWorkTest &T)
     {
         // The document comes from a file, so Save can answer the question without a name dialog.
         const std::string sample = T.SampleFile("sample.htm");
         THWTForm &form = T.Start({sample});
         T.NewLink("Added");
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         // close() reports the refusal through its result, and the window stays up.
         EXPECT_FALSE(form.close());
         EXPECT_TRUE(form.isVisible());
         // Exit on a modified document asks only the save question.
         T.FDialogs.SaveAnswers = {TSaveChoice::Save};
         form.Action(TCommand::Exit)->trigger();
         EXPECT_FALSE(form.isVisible());
         // Two messages for the two tries. The usual question about leaving does not follow, as
         // the save question has already given the chance to stay.
         EXPECT_EQ(T.MessageTexts(),
                   (std::vector<std::string>{"Save changes to sample.htm?", "Save changes to sample.htm?"}));
         EXPECT_NE(ReadFileBytes(sample).find("Added"), std::string::npos);
     }},
    {"Item2NewThenSaveAsksForAName",
     [](LostWorkTest &T)
     {
         const std::string sample = T.SampleFile("sample.htm");
         // Kept as bytes, to show that the former document's file is not written after New.
         const std::string before = ReadFileBytes(sample);
         THWTForm &form = T.Start({sample});
         form.Action(TCommand::New)->trigger();
         form.Action(TCommand::SaveDef)->trigger(); // the name dialog is cancelled
         ASSERT_EQ(T.FDialogs.FileQuestions.size(), 1u);
         EXPECT_EQ(T.FDialogs.FileQuestions[0].What, "save");
         EXPECT_EQ(ReadFileBytes(sample), before);
         // A cancelled name dialog leaves the document without a file.
         EXPECT_EQ(form.windowTitle(), "Stravio [*]");
     }},
    {"Item3SaveToFileLeavesTheDocumentsFile",
     [](LostWorkTest &T)
     {
         const std::string sample = T.SampleFile("sample.htm");
         THWTForm &form = T.Start({sample});
         // The folder is written to a file of its own, which must not become the file of the
         // document.
         T.Tree().SetSelected(T.Tree().Root()->Item(0));
         T.FDialogs.FileAnswers = {T.File("part.htm")};
         form.Action(TCommand::SaveNode)->trigger();
         EXPECT_EQ(form.windowTitle(), "Stravio sample.htm[*]");
         T.NewLink("Later");
         form.Action(TCommand::SaveDef)->trigger();
         EXPECT_NE(ReadFileBytes(sample).find("Later"), std::string::npos);
         // The later link is in the document but not in the part, so Save went to the first file
         // and left the second alone.
         EXPECT_EQ(ReadFileBytes(T.File("part.htm")).find("Later"), std::string::npos);
         form.close();
         EXPECT_EQ(T.Stored("", "Filename"), sample);
     }},
    {"Item4TextAndBinaryFilesAreRefused",
     [](LostWorkTest &T)
     {
         const std::string sample = T.SampleFile("sample.htm");
         std::ofstream(T.File("notes.txt")) << "a shopping list\n";
         // The length is given because the data has null bytes, at which a plain C string would
         // end: 8 bytes, then 4, then the 4 letters make 16.
         std::ofstream(T.File("image.png"), std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
         THWTForm &form = T.Start({sample});
         const std::string before = Outline(T.Tree());
         T.FDialogs.FileAnswers = {T.File("notes.txt")};
         form.Action(TCommand::Open)->trigger();
         T.Tree().SetSelected(T.Tree().Root());
         T.FDialogs.FileAnswers = {T.File("image.png")};
         // Reading into a folder goes another way than opening, so the second file is tried
         // through it; the refusal has to be the same.
         form.Action(TCommand::ReadFromFile)->trigger();
         EXPECT_EQ(T.MessageTexts(),
                   (std::vector<std::string>{T.File("notes.txt") + " holds no links or folders",
                                             T.File("image.png") + " holds no links or folders"}));
         // The tree, the title and the mark are all as before: a file is judged before anything is
         // replaced.
         EXPECT_EQ(Outline(T.Tree()), before);
         EXPECT_EQ(form.windowTitle(), "Stravio sample.htm[*]");
         EXPECT_FALSE(T.Modified());
     }},
    {"Items5And6EmptyFolderNewWindowNotesAndNoBreakSpaceSurviveSaveAndOpen",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         TLinkTreeNode *folder = T.NewFolder();
         T.Frame().LinkFrame->NotesMemo->setPlainText("Folder notes");
         T.Tree().SetSelected(T.Tree().Root());
         TLinkTreeNode *link = T.NewLink("Caf\u00e9\u00a0bar", "http://example.org/");
         T.Frame().LinkFrame->NewWindowCheckBox->setChecked(true);
         T.Tree().SetSelected(folder); // leaving the link stores the New Window choice
         EXPECT_EQ(link->Record()->Kind, lkNewWindow);
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         form.Action(TCommand::Save)->trigger();
         // New replaces the tree, so the two node pointers from above are not used after it. The
         // nodes are looked up again from the root.
         form.Action(TCommand::New)->trigger();
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         form.Action(TCommand::Open)->trigger();
         // The slash shows that the empty folder came back as a folder and not as a link.
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  New Folder/\n  Caf\u00e9\u00a0bar\n");
         TLinkTreeNode *root = T.Tree().Root();
         EXPECT_EQ(root->Item(0)->Record()->Notes, "Folder notes");
         EXPECT_EQ(root->Item(1)->Record()->Kind, lkNewWindow);
         // The no-break space must not return as an ordinary blank.
         EXPECT_EQ(root->Item(1)->Record()->Title, "Caf\u00e9\u00a0bar");
     }},
    {"Item7TypedTitleAndTypedAddressAreNotRenamed",
     [](LostWorkTest &T)
     {
         T.Start();
         TLinkTreeNode *link = T.NewLink("Typed", "http://a.org/");
         // An address typed into the browser's field and confirmed with Enter is a visit, not an
         // edit of the selected link.
         T.Frame().Edit1->setText("http://elsewhere.org/");
         QTest::keyClick(T.Frame().Edit1, Qt::Key_Return);
         // The fake browser reports the page's title. It must not replace the title that the user
         // typed.
         T.FBrowser->CompleteNavigation("Elsewhere");
         EXPECT_EQ(link->Record()->Title, "Typed");
         EXPECT_EQ(link->Caption(), "Typed");
     }},
    {"Item8SelectionAfterNewOpenDeleteDragAndPaste",
     [](LostWorkTest &T)
     {
         const std::string sample = T.SampleFile("sample.htm");
         THWTForm &form = T.Start();
         TLinkTree &tree = T.Tree();
         EXPECT_EQ(tree.Selected(), tree.Root());
         // A, B and C are made side by side; the root is selected in between so that each goes to
         // the same level.
         TLinkTreeNode *a = T.NewLink("A");
         tree.SetSelected(tree.Root());
         T.NewLink("B");
         tree.SetSelected(tree.Root());
         TLinkTreeNode *c = T.NewLink("C");
         // B, the middle one. Deleting it selects C, deleting C selects A, as nothing follows, and
         // deleting A leaves the root.
         tree.SetSelected(tree.Root()->Item(1));
         form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(tree.Selected(), c); // the next sibling
         form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(tree.Selected(), a); // else the previous one
         form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(tree.Selected(), tree.Root()); // else the parent
         // The link editor has to follow the selection, or it would go on editing the record of a
         // deleted node.
         EXPECT_EQ(T.Frame().LinkFrame->Link, tree.Root()->Record());

         // Nothing selected: new nodes go into the root folder.
         tree.SetSelected(nullptr);
         T.NewLink("Into the root");
         EXPECT_EQ(Outline(tree), "Folder Tree/\n  Into the root\n");

         // A move selects the moved node where it now is.
         TLinkTreeNode *folder = T.NewFolder();
         TLinkTreeNode *moved = tree.Root()->Item(0);
         // Calls the handler of a drop directly, in place of a drag with the mouse.
         T.Frame().LinkTreeViewDragNodeEvent(T.Frame().LinkTreeView, moved, folder);
         EXPECT_EQ(Outline(tree), "Folder Tree/\n  New Folder/\n    Into the root\n");
         // Looked up by its new place in the tree, which is where the selection has to be.
         EXPECT_EQ(tree.Selected(), tree.Root()->Item(0)->Item(0));
         form.Action(TCommand::Cut)->trigger();
         tree.SetSelected(tree.Root());
         // Cut and paste has to end as the drag did, with the moved node selected and its record
         // in the editor. Pasted into the root, it goes behind the folder.
         form.Action(TCommand::Paste)->trigger();
         EXPECT_EQ(Outline(tree), "Folder Tree/\n  New Folder/\n  Into the root\n");
         EXPECT_EQ(tree.Selected(), tree.Root()->Item(1));
         EXPECT_EQ(T.Frame().LinkFrame->Link, tree.Root()->Item(1)->Record());

         // The tree has been changed, so Open asks first and the answer lets it go on.
         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         T.FDialogs.FileAnswers = {sample};
         form.Action(TCommand::Open)->trigger();
         EXPECT_EQ(tree.Selected(), tree.Root());
         EXPECT_EQ(T.Frame().LinkFrame->Link, tree.Root()->Record());
     }},
    {"Item9RefusedPasteAndDropChangeNothing",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         TLinkTree &tree = T.Tree();
         TLinkTreeNode *outer = T.NewFolder();
         // The outer folder is selected at this moment, so the inner one is created inside it.
         TLinkTreeNode *inner = T.NewFolder();
         tree.SetSelected(outer);
         form.Action(TCommand::Cut)->trigger();
         tree.SetSelected(inner);
         const std::string before = Outline(tree);
         // The target lies inside what was cut. Carrying this out would cut the branch off from
         // the tree, so it has to be refused.
         form.Action(TCommand::Paste)->trigger();
         EXPECT_EQ(Outline(tree), before);
         // The refusal keeps the cut waiting, so the user can choose another place and paste
         // again.
         EXPECT_EQ(tree.PendingList(), std::vector<TLinkTreeNode *>{outer});
         EXPECT_TRUE(outer->CutMark());
         EXPECT_TRUE(form.Action(TCommand::Paste)->isEnabled());
         ASSERT_EQ(T.FDialogs.Messages.size(), 1u);
         EXPECT_EQ(T.FDialogs.Messages[0].Title, "Warning");

         // A refused drag leaves the user's cut as it was.
         TLinkTreeNode *link = T.NewLink("Link");
         tree.SetSelected(link);
         // This cut replaces the one still waiting, and the refused drag that follows must not
         // disturb it.
         form.Action(TCommand::Cut)->trigger();
         T.Frame().LinkTreeViewDragNodeEvent(T.Frame().LinkTreeView, outer, inner);
         EXPECT_EQ(T.FDialogs.Messages.size(), 2u);
         EXPECT_EQ(tree.PendingList(), std::vector<TLinkTreeNode *>{link});
         EXPECT_EQ(Outline(tree), "Folder Tree/\n  New Folder/\n    New Folder/\n      Link\n");
     }},
    {"Item10LocalLinksWithASchemeOrAnAbsolutePathArePreviewedAsTheyAre",
     [](LostWorkTest &T)
     {
         // With this setting on, selecting a link also shows it in the browser, which is how the
         // addresses are observed here.
         T.FSettings->NavigateWhileAdding = true;
         T.Start();
         for (const std::string url : {"file:///srv/web/page.htm", "/srv/pages/page.htm"})
         {
             TLinkTreeNode *link = T.NewLink("Local", url);
             // Selecting the root in between makes the link's selection a real change, so that it
             // is navigated to again.
             T.Tree().SetSelected(T.Tree().Root());
             T.Tree().SetSelected(link);
             EXPECT_EQ(T.FBrowser->Navigations.back(), url);
             // The record keeps the address as it was typed; previewing does not rewrite it.
             EXPECT_EQ(link->Record()->URL, url);
         }
         TLinkTreeNode *relative = T.NewLink("Relative", "docs/page.htm");
         T.Tree().SetSelected(T.Tree().Root());
         T.Tree().SetSelected(relative);
         // Only the relative address is completed, with the deployment directory in front.
         EXPECT_EQ(T.FBrowser->Navigations.back(), (T.FDir / "deploy").string() + "/docs/page.htm");
     }},
    {"Item11EmptyRenameRefusedAndACommandEndsTheRename",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         TLinkTreeNode *Link = T.NewLink("Caption");
         TZQDCTreeView *view = T.Frame().LinkTreeView;
         // Checks the model's signals during the renames and the new folder, and ends the program
         // at the first contradiction.
         QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
         QApplication::processEvents();
         // Opens the rename and leaves it open with the text in place, so each caller can choose
         // how it ends. The editor is the widget that the view has put on the current row.
         auto rename = [&](const QString &Text)
         {
             T.Tree().BeginRename(Link);
             auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
             ASSERT_NE(editor, nullptr);
             editor->setText(Text);
         };
         rename("");
         view->EndRename();
         EXPECT_EQ(Link->Caption(), "Caption");
         // Blanks alone count as empty, so the old caption stays here too.
         rename("   ");
         view->EndRename();
         EXPECT_EQ(Link->Caption(), "Caption");
         // F7 while the rename is open: the caption typed is kept, then the command runs.
         rename("Typed");
         // The command comes while the editor is still open. The typed caption has to be taken
         // over first, and the new folder then stands beside the renamed link.
         form.Action(TCommand::NewFolder)->trigger();
         EXPECT_EQ(Link->Caption(), "Typed");
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Typed\n  New Folder/\n");
     }},
    {"PopupPasteStartsDisabledAndEntriesShowHints",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         EXPECT_FALSE(form.PopupEntry(TCommand::Paste)->isEnabled());
         // A Qt menu does not show tips by default, so the window has to switch them on.
         EXPECT_TRUE(form.MainPopupMenu->toolTipsVisible());
         EXPECT_EQ(form.PopupEntry(TCommand::NewLink)->toolTip(), "New Link");
     }},
    {"DefaultExtensionIsHtm",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         // No message may follow: the name is completed without a question.
         T.FDialogs.FileAnswers = {T.File("links")};
         form.Action(TCommand::Save)->trigger();
         EXPECT_TRUE(fs::is_regular_file(T.File("links.htm")));
         EXPECT_TRUE(T.FDialogs.Messages.empty());
     }},
    {"FieldsReadFromTheLeft",
     [](LostWorkTest &T)
     {
         T.Start();
         // The flag is taken from the document's own option, since that decides how the text is
         // laid out.
         for (QPlainTextEdit *field : {T.Frame().LinkFrame->URLMemo, T.Frame().LinkFrame->TitleMemo})
             EXPECT_FALSE(field->document()->defaultTextOption().alignment() & Qt::AlignRight);
     }},
    {"ProgressWindowTitleAndTheCloseBoxDuringAScan",
     [](LostWorkTest &T)
     {
         // The callback runs when a directory is found, so the site needs a subdirectory.
         fs::create_directories(T.FDir / "site/sub");
         std::ofstream(T.FDir / "site/a.htm") << "<html></html>";
         THWTForm &form = T.Start();
         EXPECT_EQ(form.ScanningForm->windowTitle(), "Scanning");
         bool Closed = true;
         // Tries to close the window from inside the scan. The variable starts as true, so the
         // check also fails if the callback does not run.
         form.mainFrame1->ZQDirScanDreamTreeView1.OnDirFound = [&](TZQDirScan *, const std::string &, bool &)
         {
             Closed = form.close();
         };
         T.FDialogs.FileAnswers = {(T.FDir / "site").string()};
         WhenModal([&](QWidget *) { form.ExtsForm->OkBitBtn->click(); });
         form.Action(TCommand::Scan)->trigger();
         EXPECT_FALSE(Closed);
         ASSERT_FALSE(T.FDialogs.Messages.empty());
         // The refusal is explained to the user; the test looks for one word of the message and
         // leaves the wording open.
         EXPECT_NE(T.FDialogs.Messages.back().Text.find("scanned"), std::string::npos);
     }},
    {"AddToFavoritesShowsTheEntryAtOnce",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         // The favorite takes its address and its name from the page being shown, so the browser
         // has to finish loading one first.
         T.FBrowser->Navigate("http://example.org/added");
         T.FBrowser->CompleteNavigation("Added page");
         QMenu *menu = form.Favorites1->RootItem()->menu<QMenu *>();
         menu->actions().front()->trigger(); // Add to Favorites
         QApplication::processEvents();
         std::vector<std::string> captions;
         // The menu is fetched again, since adding an entry may have built it anew.
         for (QAction *entry : form.Favorites1->RootItem()->menu<QMenu *>()->actions())
             captions.push_back(entry->text().toStdString());
         EXPECT_NE(std::find(captions.begin(), captions.end(), "Added page"), captions.end());
         EXPECT_EQ(captions.front(), "&Add to Favorites ...");
     }},
    {"HelpAndVersionPrintAndExit",
     [](LostWorkTest &)
     {
         for (const char *option : {"--help", "--version"})
         {
             QProcess editor;
             // The editor's program has to lie in the same directory as the test program.
             editor.start(QCoreApplication::applicationDirPath() + "/HWT2", {option});
             // An option that opened the window instead would not end by itself, and the 10
             // seconds would run out.
             ASSERT_TRUE(editor.waitForFinished(10000)) << option;
             EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
             EXPECT_EQ(editor.exitCode(), 0);
             const QByteArray out = editor.readAllStandardOutput();
             EXPECT_TRUE(out.startsWith("HWT2 (Stravio) ") || out.startsWith("usage: HWT2")) << option;
         }
     }},
    {"StandardKeysBesideTheFKeys",
     [](LostWorkTest &T)
     {
         THWTForm &form = T.Start();
         const std::pair<TCommand, QKeySequence::StandardKey> keys[] = {
             {TCommand::New, QKeySequence::New},
             {TCommand::Open, QKeySequence::Open},
             {TCommand::SaveDef, QKeySequence::Save},
             {TCommand::Save, QKeySequence::SaveAs},
             {TCommand::Cut, QKeySequence::Cut},
             {TCommand::Paste, QKeySequence::Paste},
             {TCommand::Delete, QKeySequence::Delete},
             {TCommand::Exit, QKeySequence::Quit},
         };
         for (const auto &[Command, Key] : keys)
         {
             // The platform decides which combinations belong to a standard key, and there may be
             // several; the action must have each of them.
             for (const QKeySequence &sequence : QKeySequence::keyBindings(Key))
                 EXPECT_TRUE(form.Action(Command)->shortcuts().contains(sequence)) << CommandRow(Command).Name;
         }
         // The older function key still works beside the standard one.
         EXPECT_TRUE(form.Action(TCommand::New)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, LostWorkTest, testing::ValuesIn(LostWorkCases), TRowName());
