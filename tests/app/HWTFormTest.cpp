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

namespace fs = std::filesystem;

namespace
{

// The tree as indented captions, a "/" after a folder.
std::string Outline(const TLinkTree &Tree)
{
    return TreeText(Tree, {.Folders = true});
}

// Answers the next modal dialog once it is up.
void WhenModal(std::function<void(QWidget *Dialog)> Answer)
{
    auto Poll = std::make_shared<std::function<void()>>();
    *Poll = [Answer = std::move(Answer), Poll]
    {
        if (QWidget *Dialog = QApplication::activeModalWidget())
            return Answer(Dialog);
        QTimer::singleShot(5, *Poll);
    };
    QTimer::singleShot(0, *Poll);
}

class MainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(FDir / "program/hwtimages");
        fs::create_directories(FDir / "deploy");
        fs::create_directories(FDir / "files");
        std::ofstream(FDir / "program/hwtimages/ftiens4.js") << "// tree script\n";
        FDirs = TRegistryDirs::Below((FDir / "registry").string());
        FDirs.MachineWritable = true;
        FStore = CreateEditorStore(FDirs);
        FSettings = std::make_unique<TJSController>((FDir / "deploy").string());
        SetShellOpenHook([this](const std::string &Target) { FOpened.push_back(Target); });
    }

    void TearDown() override
    {
        FForm.reset();
        SetShellOpenHook(nullptr);
    }

    THWTForm &Start(std::vector<std::string> Arguments = {}, bool Show = true)
    {
        FForm.reset();
        THWTFormSetup Setup;
        Setup.Settings = FSettings.get();
        Setup.WindowStore = FStore.get();
        Setup.Dialogs = &FDialogs;
        Setup.CreateBrowser = [this]
        {
            auto Browser = std::make_unique<TFakePreviewBrowser>();
            FBrowser = Browser.get();
            return Browser;
        };
        Setup.PlacementDirs = FDirs;
        Setup.ProgramDir = (FDir / "program").string() + "/";
        Setup.Arguments = std::move(Arguments);
        Setup.FavoritesFolder = (FDir / "favorites").string();
        Setup.ProfilePlaces = {(FDir / "home").string(), (FDir / "home/.config").string()};
        FForm = std::make_unique<THWTForm>(std::move(Setup));
        if (Show)
        {
            FForm->show();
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
        Start({}, false);
        FForm->ActionNewFolderExecute();
        FForm->ActionNewLinkExecute();
        FForm->mainFrame1->LinkFrame->TitleMemo->setPlainText("Sample link");
        FForm->mainFrame1->LinkFrame->URLMemo->setPlainText("http://example.org/sample");
        FForm->mainFrame1->SaveTree(File(Name), nullptr);
        FForm.reset();
        return File(Name);
    }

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
        return FStore->ReadInteger("Forms", Name, -1);
    }

    std::vector<std::string> MessageTexts() const
    {
        std::vector<std::string> Texts;
        for (const auto &Message : FDialogs.Messages)
            Texts.push_back(Message.Text);
        return Texts;
    }

    TTempDir FTemp{"stravio-mainwindow"}; // first, so that it goes after everything that works in it
    fs::path FDir = FTemp.Path();
    TRegistryDirs FDirs;
    std::unique_ptr<TXWReg> FStore;
    std::unique_ptr<TJSController> FSettings;
    TScriptedDialogs FDialogs;
    TFakePreviewBrowser *FBrowser = nullptr;
    std::unique_ptr<THWTForm> FForm;
    std::vector<std::string> FOpened;
};

// --- Start and closing -------------------------------------------------------------------------------------

TEST_F(MainWindowTest, FirstStartWithAnEmptyStore)
{
    THWTForm &Form = Start();
    EXPECT_EQ(Form.windowTitle(), "Stravio [*]");
    EXPECT_FALSE(Form.isWindowModified());
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_TRUE(FDialogs.FileQuestions.empty());
    EXPECT_EQ(Form.mainFrame1->VertSplitter->sizes().value(0), 200);
    EXPECT_EQ(Form.mainFrame1->DCSplitter->sizes().value(0), 138);
    EXPECT_EQ(Form.mainFrame1->LinkFrame->PanelSplitter->sizes().value(0), 60);
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, "");
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, "");
    EXPECT_FALSE(Form.Action(TCommand::Paste)->isEnabled());
}

TEST_F(MainWindowTest, ARememberedFileThatIsGoneGivesOneErrorOnShowing)
{
    const std::string Gone = File("gone.htm");
    Remember("Filename", Gone);
    THWTForm &Form = Start({}, false);
    EXPECT_TRUE(FDialogs.Messages.empty()); // nothing is read before the first showing
    Form.show();
    QApplication::processEvents();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, "Cannot open file " + Gone + ": No such file or directory");
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(MainWindowTest, TheRememberedFileIsReopened)
{
    const std::string Sample = SampleFile("sample.htm");
    Remember("Filename", Sample);
    Start();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
}

TEST_F(MainWindowTest, ACommandLineFileIsNotReplacedByTheRememberedOne)
{
    const std::string Sample = SampleFile("sample.htm");
    Remember("Filename", File("other.htm"));
    Remember("SaveFilename", File("saved.htm"));
    THWTForm &Form = Start({Sample});
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, File("other.htm"));
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File("saved.htm"));
}

TEST_F(MainWindowTest, ClosingStoresSizesAndNamesAndTheNextStartRestoresThem)
{
    THWTForm &Form = Start();
    Form.HTMLOpenDialog.FileName = File("open.htm");
    Form.HTMLSaveDialog.FileName = File("save.htm");
    Form.mainFrame1->VertSplitter->setSizes({250, 400});
    Form.resize(700, 500);
    Form.close(); // the close box asks nothing
    EXPECT_TRUE(FDialogs.Messages.empty());
    // The file reopened at start is the document's: a new one has none.
    EXPECT_EQ(Stored("", "Filename"), "");
    EXPECT_EQ(Stored("", "SaveFilename"), File("save.htm"));
    EXPECT_EQ(StoredInteger("LinkTreeViewWidth"), 250);
    for (const char *Name : {"LinkFrameHeight", "UrlPanelHeight", "TitlePanelHeight", "NotesPanelHeight"})
        EXPECT_GT(StoredInteger(Name), 0) << Name;

    THWTForm &Again = Start({}, false);
    EXPECT_EQ(Again.HTMLSaveDialog.FileName, File("save.htm"));
    EXPECT_TRUE(Again.FormPlacement1->Restore(Again));
    EXPECT_EQ(Again.size(), QSize(700, 500));
    Again.show();
    QApplication::processEvents();
    EXPECT_EQ(Again.mainFrame1->VertSplitter->sizes().value(0), 250);
}

TEST_F(MainWindowTest, ASettingsStoreThatCannotBeWrittenIsReportedAndTheWindowStillCloses)
{
    THWTForm &Form = Start();
    fs::remove_all(FDir / "registry");
    std::ofstream(FDir / "registry") << "a file where the store's directory should be";
    EXPECT_TRUE(Form.close());
    EXPECT_FALSE(Form.isVisible());
    ASSERT_FALSE(FDialogs.Messages.empty());
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
}

TEST_F(MainWindowTest, ExitAsksAndCancelLeavesEverythingAsItWas)
{
    THWTForm &Form = Start();
    FDialogs.MessageAnswers = {false};
    Form.Action(TCommand::Exit)->trigger();
    EXPECT_TRUE(Form.isVisible());
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Title, "Confirmation");
    EXPECT_EQ(FDialogs.Messages[0].Text, "Are you sure you want to leave?");
    EXPECT_EQ(FDialogs.Messages[0].Buttons, TMessageButtons::OkCancel);
    EXPECT_EQ(Stored("", "Filename"), "<none>");

    FDialogs.MessageAnswers = {true};
    Form.Action(TCommand::Exit)->trigger();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Stored("", "Filename"), "");
}

// --- Files -------------------------------------------------------------------------------------------------

TEST_F(MainWindowTest, SaveWritesTheDocumentsFileOrAsksLikeSaveAs)
{
    const std::string Sample = SampleFile("sample.htm");
    THWTForm &Form = Start({Sample});
    Form.Action(TCommand::NewFolder)->trigger();
    Form.Action(TCommand::SaveDef)->trigger();
    EXPECT_NE(ReadFileBytes(Sample).find("New Folder"), std::string::npos);
    EXPECT_TRUE(FDialogs.FileQuestions.empty());

    // A new document has no file: Save asks for one, and a name that another dialog remembers is not it.
    Form.Action(TCommand::New)->trigger();
    Form.HTMLSaveDialog.FileName = File("remembered.htm");
    FDialogs.FileAnswers = {File("asked.htm")};
    Form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.FileQuestions[0].What, "save");
    EXPECT_EQ(FDialogs.FileQuestions[0].Filter, "HTML Files (*.HTML *.HTM);;All Files (*)");
    EXPECT_TRUE(fs::exists(File("asked.htm")));
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File("asked.htm"));
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, File("asked.htm"));
    EXPECT_EQ(FBrowser->Navigations.back(), File("asked.htm")); // the written file is shown
}

TEST_F(MainWindowTest, SaveOverAReadOnlyFileOffersSaveAsAndKeepsTheFile)
{
    const std::string Locked = File("locked.htm");
    const std::string Own = "<dt><a href=\"own.htm\">The user's own</a><p></p>\r\n</dt>\r\n";
    std::ofstream(Locked) << Own;
    fs::permissions(Locked, fs::perms::owner_read);
    THWTForm &Form = Start({Locked}); // the document's file, which Save writes

    FDialogs.MessageAnswers = {false}; // cancels the offer
    Form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, ReadOnlyQuestion(Locked));
    EXPECT_EQ(FDialogs.Messages[0].Title, "Confirmation");
    EXPECT_TRUE(FDialogs.FileQuestions.empty());

    FDialogs.MessageAnswers = {true};
    FDialogs.FileAnswers = {File("copy.htm")};
    Form.Action(TCommand::SaveDef)->trigger();
    ASSERT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_TRUE(fs::exists(File("copy.htm")));
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File("copy.htm"));
    EXPECT_EQ(ReadFileBytes(Locked), Own);

    // Chosen again through Save As, the file is refused with its reason.
    FDialogs.FileAnswers = {Locked};
    Form.Action(TCommand::Save)->trigger();
    EXPECT_EQ(FDialogs.Messages.back().Text, Locked + " is read-only");
    EXPECT_EQ(ReadFileBytes(Locked), Own);
}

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
    THWTForm &Form = Start();
    fs::create_directories(FDir / "files/sub.d");
    Form.HTMLSaveDialog.FileName = File("previous.htm");
    FDialogs.FileAnswers = {File(GetParam().Chosen)};
    Form.Action(TCommand::Save)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.at(0).Directory, File("previous.htm")); // preset with the save name
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_TRUE(fs::is_regular_file(File(GetParam().Written)));
    EXPECT_EQ(Form.mainFrame1->Document().FileName(), File(GetParam().Written));
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, File(GetParam().Written));
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File(GetParam().Written));
}

const TSaveAsCase SaveAsCases[] = {
    {"WithExtension", "links.html", "links.html"},
    {"WithoutExtension", "links", "links.htm"},
    {"DotInDirectoryOnly", "sub.d/plain", "sub.d/plain.htm"},
};

INSTANTIATE_TEST_SUITE_P(Names, SaveAsTest, testing::ValuesIn(SaveAsCases), TRowName());

TEST_F(MainWindowTest, OpenAndReadFromFileChangeTheRememberedNames)
{
    const std::string Sample = SampleFile("sample.htm");
    THWTForm &Form = Start();
    Form.HTMLSaveDialog.FileName = File("before.htm");

    FDialogs.FileAnswers = {std::nullopt};
    Form.Action(TCommand::Open)->trigger(); // cancelled
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");

    FDialogs.FileAnswers = {Sample};
    Form.Action(TCommand::Open)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, Sample);
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, Sample); // Save writes back to the opened file

    // Read from file into the selected folder: the open name changes, the save name does not.
    Form.HTMLSaveDialog.FileName = File("whole.htm");
    Tree().SetSelected(Tree().Root()->Item(0));
    FDialogs.FileAnswers = {Sample};
    Form.Action(TCommand::ReadFromFile)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.back().What, "open");
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  New Folder/\n    Sample link\n    Folder Tree/\n      New Folder/\n"
              "        Sample link\n");
    EXPECT_EQ(Form.HTMLOpenDialog.FileName, Sample);
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File("whole.htm"));

    // Save to file writes the folder to its own file; Save still writes the opened one, which is also the file
    // reopened at the next start.
    FDialogs.FileAnswers = {File("part")};
    Form.Action(TCommand::SaveNode)->trigger();
    EXPECT_TRUE(fs::exists(File("part.htm")));
    EXPECT_EQ(Form.HTMLSaveDialog.FileName, File("whole.htm"));
    EXPECT_EQ(Form.mainFrame1->Document().FileName(), Sample);
    EXPECT_TRUE(FDialogs.Messages.empty());
    const std::size_t Asked = FDialogs.FileQuestions.size();
    Form.Action(TCommand::SaveDef)->trigger();
    EXPECT_NE(ReadFileBytes(Sample).find("Sample link"), std::string::npos);
    EXPECT_EQ(FDialogs.FileQuestions.size(), Asked);
    FDialogs.SaveAnswers = {TSaveChoice::Discard};
    Form.close();
    EXPECT_EQ(Stored("", "Filename"), Sample);
}

TEST_F(MainWindowTest, AFailingCommandShowsItsMessageAndTheEditorGoesOn)
{
    THWTForm &Form = Start();
    const std::string Bad = File("no/such/dir/x.htm");
    FDialogs.FileAnswers = {Bad};
    Form.Action(TCommand::Save)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Text, "Cannot create file " + Bad + ": No such file or directory");
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    Form.Action(TCommand::NewFolder)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  New Folder/\n");
}

// --- Editing commands and enabling -------------------------------------------------------------------------

// The commands that a rule turns off, in the table's order, named without their "Action".
std::string Disabled(bool (*Rule)(TCommand, const TSelectionFacts &), const TSelectionFacts &Facts)
{
    std::string Off;
    for (const TCommandRow &Row : CommandRows())
    {
        if (!Rule(Row.Id, Facts))
            Off += (Off.empty() ? "" : " ") + std::string(Row.Name).substr(std::strlen("Action"));
    }
    return Off;
}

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

INSTANTIATE_TEST_SUITE_P(Rules, EnablingRulesTest, testing::ValuesIn(EnablingCases), TRowName());

// The main menu's entries, the popup's and the toolbar's show what the command's row decides, after a
// selection change and when the popup opens.
TEST_F(MainWindowTest, EntriesAndButtonsShowWhatTheirRowsDecide)
{
    THWTForm &Form = Start();
    auto Check = [&Form](const std::string &State)
    {
        const TSelectionFacts Facts = Form.SelectionFacts();
        for (const TCommandRow &Row : CommandRows())
        {
            EXPECT_EQ(Form.Action(Row.Id)->isEnabled(), CommandEnabled(Row.Id, Facts)) << State << ": " << Row.Name;
            for (const QAction *Button : {Form.PopupEntry(Row.Id), Form.ToolButton(Row.Id)})
            {
                if (Button)
                {
                    EXPECT_EQ(Button->isEnabled(), ButtonEnabled(Row.Id, Facts)) << State << ": " << Row.Name;
                }
            }
        }
    };
    Check("the root");
    Form.Action(TCommand::NewFolder)->trigger();
    Check("a new folder");

    // A folder that gains a child keeps its selection; the popup opening sees that it can no longer be scanned.
    ASSERT_TRUE(Form.PopupEntry(TCommand::Scan)->isEnabled());
    Tree().AddChild(Tree().Selected(), "Inside");
    emit Form.mainFrame1->LinkTreeView->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(Form.PopupEntry(TCommand::Scan)->isEnabled());
    Check("a folder that gained a child");
    Form.MainPopupMenu->close();

    Form.Action(TCommand::NewLink)->trigger();
    Check("a new link");
    Form.Action(TCommand::Cut)->trigger();
    Check("after Cut");
}

TEST_F(MainWindowTest, SelectionChangesApplyTheRulesToEntriesAndButtons)
{
    THWTForm &Form = Start();
    // The root is selected after a new tree.
    EXPECT_FALSE(Form.Action(TCommand::Cut)->isEnabled());
    EXPECT_FALSE(Form.PopupEntry(TCommand::Delete)->isEnabled());
    EXPECT_TRUE(Form.ToolButton(TCommand::Scan)->isEnabled());
    EXPECT_TRUE(Form.Action(TCommand::ReadFromFile)->isEnabled());

    Form.Action(TCommand::NewLink)->trigger();
    EXPECT_TRUE(Form.Action(TCommand::Cut)->isEnabled());
    EXPECT_TRUE(Form.PopupEntry(TCommand::Delete)->isEnabled());
    EXPECT_FALSE(Form.ToolButton(TCommand::Scan)->isEnabled());
    EXPECT_FALSE(Form.PopupEntry(TCommand::Scan)->isEnabled());
    EXPECT_TRUE(Form.Action(TCommand::Scan)->isEnabled()); // the Node menu's entry is never disabled
    EXPECT_FALSE(Form.Action(TCommand::SaveNode)->isEnabled());
    EXPECT_FALSE(Form.PopupEntry(TCommand::ReadFromFile)->isEnabled());

    Tree().SetSelected(Tree().Root());
    EXPECT_FALSE(Form.ToolButton(TCommand::Scan)->isEnabled()); // the root has a child now
    EXPECT_TRUE(Form.Action(TCommand::SaveNode)->isEnabled());
}

TEST_F(MainWindowTest, CutArmsPasteAndASuccessfulPasteDisarmsIt)
{
    THWTForm &Form = Start();
    Form.Action(TCommand::Cut)->setEnabled(true);
    Form.ActionCutExecute(); // the root: nothing is cut, Paste is armed all the same
    EXPECT_TRUE(Form.Action(TCommand::Paste)->isEnabled());
    EXPECT_EQ(Tree().PendingNode(), nullptr);

    TLinkTreeNode *Folder = FForm->mainFrame1->AddFolder("Target");
    Tree().SetSelected(Tree().Root());
    TLinkTreeNode *Link = FForm->mainFrame1->AddLink();
    Tree().SetSelected(Link);
    Form.Action(TCommand::Cut)->trigger();
    Tree().SetSelected(Link); // a link: the paste is refused and Paste stays armed
    Form.Action(TCommand::Paste)->trigger();
    EXPECT_TRUE(Form.Action(TCommand::Paste)->isEnabled());
    Tree().SetSelected(Folder);
    Form.Action(TCommand::Paste)->trigger();
    EXPECT_FALSE(Form.Action(TCommand::Paste)->isEnabled());
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Target/\n    Folder Tree\n");
}

TEST_F(MainWindowTest, TheDeleteKeyDeletesOnlyWhileTheTreeHasTheFocus)
{
    THWTForm &Form = Start();
    QApplication::setActiveWindow(&Form);
    Form.Action(TCommand::NewFolder)->trigger();
    QPlainTextEdit *Title = Form.mainFrame1->LinkFrame->TitleMemo;
    Title->setFocus();
    Title->setPlainText("Named");
    Title->moveCursor(QTextCursor::Start);
    QTest::keyClick(Title, Qt::Key_Delete);
    EXPECT_EQ(Title->toPlainText(), "amed");
    EXPECT_EQ(Tree().Count(), 2u);

    Form.mainFrame1->LinkTreeView->setFocus();
    QTest::keyClick(Form.mainFrame1->LinkTreeView, Qt::Key_Delete);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(MainWindowTest, MenusToolbarAndPopupInTheirOrder)
{
    THWTForm &Form = Start();
    std::vector<std::string> Top;
    for (QAction *Menu : Form.MainMenu->actions())
        Top.push_back(Menu->text().toStdString());
    EXPECT_EQ(Top, (std::vector<std::string>{"&File", "Favorites", "&Edit", "&Options", "&Node", "&Help"}));

    auto Entries = [](const QMenu *Menu)
    {
        std::vector<std::string> Texts;
        for (const QAction *Entry : Menu->actions())
            Texts.push_back(Entry->isSeparator() ? "-" : Entry->text().toStdString());
        return Texts;
    };
    EXPECT_EQ(Entries(Form.MainMenu->actions()[2]->menu<QMenu *>()),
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
    EXPECT_EQ(Entries(Form.MainPopupMenu),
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
    std::vector<std::string> Tips;
    for (QAction *Button : Form.TopPanel->actions())
        if (!Button->toolTip().isEmpty() && !Button->icon().isNull())
            Tips.push_back(Button->toolTip().toStdString());
    EXPECT_EQ(Tips,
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
    EXPECT_EQ(Form.Action(TCommand::Preview)->shortcut(), QKeySequence(Qt::Key_F8));
    EXPECT_EQ(Form.Action(TCommand::SaveDef)->shortcut(), QKeySequence(Qt::Key_F2));
}

TEST_F(MainWindowTest, AStoredTrueFavouritesValueLeavesTheMenuOut)
{
    FStore->SetActive(true);
    FStore->WriteBool("", "Favourites", true);
    THWTForm &Form = Start();
    EXPECT_EQ(Form.MainMenu->actions().size(), 5);
    EXPECT_EQ(Form.Favorites1->RootItem(), nullptr);
}

TEST_F(MainWindowTest, AChosenFavoriteGoesIntoTheLinkEditorAndTheBrowser)
{
    fs::create_directories(FDir / "favorites");
    {
        std::ofstream(FDir / "favorites/Example.url") << "[InternetShortcut]\nURL=http://example.org/\n";
    }
    THWTForm &Form = Start();
    Form.Action(TCommand::NewLink)->trigger();
    QMenu *Favorites = Form.Favorites1->RootItem()->menu<QMenu *>();
    QAction *Example = Favorites->actions().last();
    ASSERT_EQ(Example->text(), "Example");
    Example->trigger();
    EXPECT_EQ(FBrowser->Navigations.back(), "http://example.org/");
    EXPECT_EQ(Form.mainFrame1->LinkFrame->URLMemo->toPlainText(), "http://example.org/");
}

// --- Scan and Options --------------------------------------------------------------------------------------

class ScanTest : public MainWindowTest
{
protected:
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
    THWTForm &Form = Start();
    FDialogs.FileAnswers = {std::nullopt};
    Form.Action(TCommand::Scan)->trigger();
    EXPECT_EQ(FDialogs.FileQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.FileQuestions[0].What, "directory");
    EXPECT_FALSE(Form.ExtsForm->isVisible());
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");
}

TEST_F(ScanTest, ScanFillsTheEmptyFolderAndShowsProgress)
{
    THWTForm &Form = Start();
    std::vector<std::string> Found;
    bool NewWhileScanning = true, Closed = true;
    Form.mainFrame1->ZQDirScanDreamTreeView1.OnDirFound = [&](TZQDirScan *, const std::string &Dir, bool &)
    {
        Form.mainFrame1ZQDirScanDreamTreeView1DirFound(Dir);
        Found.push_back(Form.ScanningForm->DirLabel->text().toStdString());
        // Cancel only closes the progress window; the scan goes on.
        if (Found.size() == 1)
        {
            EXPECT_TRUE(Form.ScanningForm->isVisible());
            Form.ScanningForm->CancelButton->click();
        }
        NewWhileScanning = Form.Action(TCommand::New)->isEnabled();
        Closed = Form.close();
    };
    FDialogs.FileAnswers = {Site()};
    WhenModal(
        [&](QWidget *Dialog)
        {
            EXPECT_EQ(Dialog, Form.ExtsForm);
            Form.ExtsForm->OkBitBtn->click();
        });
    Form.Action(TCommand::Scan)->trigger();
    // The scanner keeps the order of the directory listing.
    const std::string Scanned = Outline(Tree());
    EXPECT_TRUE(Scanned == "Folder Tree/\n  sub/\n    b.html\n  a.htm\n"
                || Scanned == "Folder Tree/\n  a.htm\n  sub/\n    b.html\n")
        << Scanned;
    ASSERT_EQ(Found.size(), 1u); // the one subdirectory
    EXPECT_NE(Found[0].find(Site() + "/sub"), std::string::npos) << Found[0];
    EXPECT_FALSE(NewWhileScanning);
    EXPECT_FALSE(Closed);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_FALSE(Form.ScanningForm->isVisible());
    EXPECT_TRUE(Form.Action(TCommand::New)->isEnabled());
}

TEST_F(ScanTest, ExtensionDialogCancelOrCloseBoxStartsNoScanAfterAnEarlierOk)
{
    THWTForm &Form = Start();
    FDialogs.FileAnswers = {(FDir / "empty").string()};
    fs::create_directories(FDir / "empty");
    WhenModal([&](QWidget *) { Form.ExtsForm->OkBitBtn->click(); });
    Form.Action(TCommand::Scan)->trigger();
    EXPECT_TRUE(Form.ExtsForm->Result());

    for (int Round = 0; Round < 2; ++Round)
    {
        FDialogs.FileAnswers = {Site()};
        WhenModal(
            [&](QWidget *)
            {
                if (Round == 0)
                    Form.ExtsForm->CancelBitBtn->click();
                else
                    Form.ExtsForm->close();
            });
        Form.Action(TCommand::Scan)->trigger();
        EXPECT_EQ(Outline(Tree()), "Folder Tree/\n") << Round;
    }
}

TEST_F(ScanTest, ScanOnALinkOrAFullFolderEndsWithTheWarning)
{
    THWTForm &Form = Start();
    Form.Action(TCommand::NewLink)->trigger();
    for (const char *Warning : {"Cannot scan on a leaf", "Scanning must be done on empty folders"})
    {
        FDialogs.Messages.clear();
        FDialogs.FileAnswers = {Site()};
        WhenModal([&](QWidget *) { Form.ExtsForm->OkBitBtn->click(); });
        Form.Action(TCommand::Scan)->trigger();
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{Warning});
        EXPECT_EQ(FDialogs.Messages.at(0).Title, "Warning");
        Tree().SetSelected(Tree().Root()); // next round: the root, which has the link
    }
}

TEST_F(MainWindowTest, OptionsOkRebasesLocalLinksAndCancelLeavesThem)
{
    fs::create_directories(FDir / "deploy/pages");
    std::ofstream(FDir / "deploy/pages/p.htm") << "<html></html>";
    THWTForm &Form = Start();
    TLinkTreeNode *Link = Form.mainFrame1->AddLink();
    Link->Record()->URL = "pages/p.htm";
    Link->Record()->Kind = lkLocalFile;

    WhenModal(
        [&](QWidget *)
        {
            Form.OptionsDlg->DirectoryEdit->setText(QString::fromStdString((FDir / "elsewhere").string()));
            Form.OptionsDlg->CancelBtn->click();
        });
    Form.Action(TCommand::Change)->trigger();
    EXPECT_EQ(Link->Record()->URL, "pages/p.htm");

    fs::create_directories(FDir / "new");
    WhenModal(
        [&](QWidget *)
        {
            Form.OptionsDlg->DirectoryEdit->setText(QString::fromStdString((FDir / "new").string()));
            Form.OptionsDlg->OKBtn->click();
        });
    Form.Action(TCommand::Change)->trigger();
    EXPECT_EQ(FSettings->DeployDir(), (FDir / "new").string());
    EXPECT_EQ(Link->Record()->URL, "../deploy/pages/p.htm");
    EXPECT_TRUE(FDialogs.Messages.empty());
}

// --- Publish, Preview, Help, About ---------------------------------------------------------------------------

TEST_F(MainWindowTest, PublishPreviewHelpAndAbout)
{
    THWTForm &Form = Start();
    Form.Action(TCommand::Preview)->trigger();
    EXPECT_TRUE(FDialogs.Messages.empty()) << (FDialogs.Messages.empty() ? "" : FDialogs.Messages[0].Text);
    EXPECT_TRUE(fs::exists(FDir / "deploy" / FSettings->HomeFileName));
    EXPECT_TRUE(fs::exists(FDir / "deploy" / FSettings->MainHtml));
    EXPECT_TRUE(fs::exists(FDir / "deploy/ftiens4.js"));
    ASSERT_EQ(FOpened.size(), 1u);
    EXPECT_NE(FOpened[0].find(FSettings->MainHtml), std::string::npos);

    Form.Action(TCommand::Help)->trigger();
    EXPECT_EQ(FOpened.back(), (FDir / "program/hwt.html").string());

    Form.Action(TCommand::About)->trigger();
    EXPECT_TRUE(Form.AboutBox->isVisible());
    EXPECT_FALSE(Form.AboutBox->isModal());
}

} // namespace

// --- Bookmarks that travel ---------------------------------------------------------------------------------

TEST_F(MainWindowTest, ExportAsBrowserBookmarksWritesTheTreeOrTheSelectedFolder)
{
    const std::string Sample = SampleFile("sample.htm");
    THWTForm &Form = Start({Sample});
    const std::string Whole = File("whole.html"), Folder = File("folder.html");

    FDialogs.FileAnswers = {std::nullopt};
    Form.Action(TCommand::ExportBookmarks)->trigger(); // cancelled: nothing written
    FDialogs.FileAnswers = {Whole};
    Form.Action(TCommand::ExportBookmarks)->trigger();
    const std::string WholeText = ReadFileBytes(Whole);
    EXPECT_NE(WholeText.find("<H1>Folder Tree</H1>"), std::string::npos);
    EXPECT_NE(WholeText.find(">New Folder</H3>"), std::string::npos);
    EXPECT_NE(WholeText.find("<DT><A HREF=\"http://example.org/sample\""), std::string::npos);

    Tree().SetSelected(Tree().Root()->Item(0)->Item(0)); // a link: the folder export is off
    EXPECT_FALSE(Form.Action(TCommand::ExportNodeBookmarks)->isEnabled());
    Tree().SetSelected(Tree().Root()->Item(0));
    EXPECT_TRUE(Form.Action(TCommand::ExportNodeBookmarks)->isEnabled());
    FDialogs.FileAnswers = {Folder};
    Form.Action(TCommand::ExportNodeBookmarks)->trigger();
    const std::string FolderText = ReadFileBytes(Folder);
    EXPECT_NE(FolderText.find("<H1>New Folder</H1>"), std::string::npos);
    EXPECT_EQ(FolderText.find("Folder Tree"), std::string::npos);
    EXPECT_NE(FolderText.find("http://example.org/sample"), std::string::npos);
    EXPECT_TRUE(FDialogs.Messages.empty());
    EXPECT_EQ(FDialogs.FileQuestions.size(), 3u);
}

TEST_F(MainWindowTest, ImportFromBrowserReadsTheChosenProfileIntoTheSelectedFolder)
{
    fs::create_directories(FDir / "home");
    const std::string Archive =
        std::string(std::getenv("STRAVIO_SOURCE_DIR")) + "/tests/bookmarks/data/profiles.tar.gz";
    ASSERT_EQ(std::system(("tar -xzf '" + Archive + "' -C '" + (FDir / "home").string() + "'").c_str()), 0);
    THWTForm &Form = Start();
    Tree().SetSelected(Tree().Root());
    EXPECT_TRUE(Form.Action(TCommand::ImportBrowser)->isEnabled());

    Form.Action(TCommand::ImportBrowser)->trigger(); // cancelled
    ASSERT_EQ(FDialogs.ChoiceQuestions.size(), 1u);
    EXPECT_EQ(FDialogs.ChoiceQuestions[0], (std::vector<std::string>{"Firefox: Testing", "Chromium: Your Chromium"}));
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n");

    FDialogs.ChoiceAnswers = {1};
    Form.Action(TCommand::ImportBrowser)->trigger();
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  Chromium: Your Chromium/\n    Bookmarks bar/\n      Tools & Docs/\n        Docs <main>\n"
              "        \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8\n"
              "        Empty/\n      Example\n    Other bookmarks/\n      Elsewhere\n");

    // A damaged profile: the error is shown and the tree stays as it was.
    fs::resize_file(FDir / "home/.config/mozilla/firefox/testing.profile/places.sqlite", 100);
    const std::string Before = Outline(Tree());
    FDialogs.ChoiceAnswers = {0};
    Form.Action(TCommand::ImportBrowser)->trigger();
    ASSERT_EQ(FDialogs.Messages.size(), 1u);
    EXPECT_EQ(FDialogs.Messages[0].Kind, TMessageKind::Error);
    EXPECT_NE(FDialogs.Messages[0].Text.find("places.sqlite"), std::string::npos);
    EXPECT_EQ(Outline(Tree()), Before);
}

TEST_F(MainWindowTest, CheckLinksMarksTheTreeAndListsResultsWhoseRowsSelectTheirLink)
{
    TLoopbackHttpServer Server;
    THWTForm &Form = Start();
    TLinkTree &Links = Tree();
    auto AddLinkNode = [&](const std::string &Title, const std::string &Url)
    {
        auto Record = std::make_shared<TZQURLLink>();
        Record->Title = Title;
        Record->URL = Url;
        TLinkTreeNode *Node = Links.AddChild(Links.Root(), Title, Record);
        Node->SetImages(false);
        return Node;
    };
    TLinkTreeNode *Ok = AddLinkNode("Ok", Server.Url("/ok"));
    TLinkTreeNode *Missing = AddLinkNode("Missing", Server.Url("/missing"));
    AddLinkNode("Moved", Server.Url("/moved"));
    AddLinkNode("Gone", "gone.htm"); // relative to the deployment directory, where it is not
    Links.SetSelected(Links.Root());

    Form.Action(TCommand::CheckLinks)->trigger();
    TLinkCheckWindow *Window = Form.LinkCheckWindow;
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_FALSE(Window->isModal());
    QElapsedTimer Waited;
    Waited.start();
    while (Window->Checker().Running() && Waited.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(Window->Checker().Running());

    std::vector<std::string> Groups;
    for (int I = 0; I < Window->Results()->topLevelItemCount(); ++I)
        Groups.push_back(Window->Results()->topLevelItem(I)->text(0).toStdString());
    EXPECT_EQ(Groups, (std::vector<std::string>{"Broken (2)", "Moved (1)", "Unreachable (0)", "Fine (1)"}));
    EXPECT_EQ(Window->CancelButton()->text(), "Close");

    TLinkTreeModel *Model = Form.mainFrame1->LinkTreeView->Model();
    EXPECT_EQ(Model->data(Model->IndexOf(Missing), Qt::ToolTipRole).toString(), "broken: 404 Not Found");
    EXPECT_EQ(Model->data(Model->IndexOf(Ok), Qt::ToolTipRole).toString(), "fine: 200 OK");
    EXPECT_FALSE(Model->data(Model->IndexOf(Links.Root()), Qt::ToolTipRole).isValid());
    EXPECT_NE(Model->data(Model->IndexOf(Ok), Qt::DecorationRole).value<QIcon>().cacheKey(),
              LinkTreeImage(ImgLink).cacheKey());

    // Choosing the missing page's row selects its node.
    QTreeWidgetItem *Broken = Window->Results()->topLevelItem(0);
    for (int I = 0; I < Broken->childCount(); ++I)
        if (Broken->child(I)->text(0) == "Missing")
            Window->Results()->setCurrentItem(Broken->child(I));
    EXPECT_EQ(Links.Selected(), Missing);

    // A check of links that never answer ends at once with Cancel.
    TLinkTreeNode *Silent = AddLinkNode("Silent", Server.Url("/silent"));
    Links.SetSelected(Silent);
    Form.Action(TCommand::CheckLinks)->trigger();
    EXPECT_TRUE(Window->Checker().Running());
    EXPECT_EQ(Model->data(Model->IndexOf(Ok), Qt::ToolTipRole).toString(), ""); // a new check starts unmarked
    QTest::mouseClick(Window->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(Window->Checker().Running());
    EXPECT_EQ(Window->CancelButton()->text(), "Close");
    EXPECT_NE(Window->Status()->text().toStdString().find("cancelled"), std::string::npos);
}

// --- Undo, find, sort and duplicates -----------------------------------------------------------------------

namespace
{
// Adds a link or folder with its own record, as the reader makes them.
TLinkTreeNode *AddNode(TLinkTree &Tree,
                       TLinkTreeNode *Parent,
                       const std::string &Caption,
                       bool Folder,
                       const std::string &URL = "",
                       const std::string &Notes = "")
{
    auto Record = std::make_shared<TZQURLLink>();
    Record->Title = Caption;
    Record->URL = URL;
    Record->Notes = Notes;
    TLinkTreeNode *Node = Tree.AddChild(Parent, Caption, Record);
    Node->SetImages(Folder);
    return Node;
}

// The rows that the view shows, indented by level, as far as they are expanded.
std::string ShownRows(TZQDCTreeView &View)
{
    std::string Out;
    for (QModelIndex Index = View.model()->index(0, 0); Index.isValid(); Index = View.indexBelow(Index))
    {
        TLinkTreeNode *Node = TLinkTreeModel::NodeOf(Index);
        Out += std::string(2 * Node->Level(), ' ') + Node->Caption() + "\n";
    }
    return Out;
}
} // namespace

// Root/ with News/ (Le Monde, BBC), Recipes/ (Crème brûlée) and a top link; News is expanded, Recipes not.
class EditingPowerTest : public MainWindowTest
{
protected:
    THWTForm &StartWithTree()
    {
        THWTForm &Form = Start();
        TLinkTree &T = Tree();
        TLinkTreeNode *Root = T.Root();
        News = AddNode(T, Root, "News", true);
        AddNode(T, News, "Le Monde", false, "https://www.lemonde.fr/", "French daily");
        AddNode(T, News, "BBC", false, "https://www.bbc.co.uk/", "");
        Recipes = AddNode(T, Root, "Recipes", true);
        AddNode(T, Recipes, "Crème brûlée", false, "http://cooking.example/", "dessert for Sunday");
        AddNode(T, Root, "Weather", false, "https://www.bbc.co.uk", "");
        Root->SetExpanded(true);
        News->SetExpanded(true);
        Form.mainFrame1->History().Clear();
        Form.UpdateEnabling();
        QApplication::processEvents();
        return Form;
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
    THWTForm &Form = StartWithTree();
    QAction *Undo = Form.Action(TCommand::Undo);
    QAction *Redo = Form.Action(TCommand::Redo);
    EXPECT_FALSE(Undo->isEnabled());
    EXPECT_FALSE(Redo->isEnabled());
    EXPECT_EQ(Undo->text().toStdString(), "&Undo");
    EXPECT_EQ(Undo->shortcut(), QKeySequence("Ctrl+Z"));
    EXPECT_EQ(Redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
    EXPECT_NE(Form.ToolButton(TCommand::Undo), nullptr);

    const std::string Before = Outline(Tree());
    Tree().SetSelected(News);
    Form.Action(TCommand::Delete)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Recipes/\n    Crème brûlée\n  Weather\n");
    EXPECT_TRUE(Undo->isEnabled());
    EXPECT_EQ(Undo->text().toStdString(), "&Undo Delete");
    EXPECT_EQ(Form.ToolButton(TCommand::Undo)->toolTip().toStdString(), "Undo Delete");

    // Ctrl+Z in the tree brings the folder back, the very node with its records.
    View().setFocus();
    QTest::keyClick(&View(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Outline(Tree()), Before);
    EXPECT_EQ(Tree().Root()->Item(0), News);
    EXPECT_FALSE(Undo->isEnabled());
    EXPECT_EQ(Redo->text().toStdString(), "&Redo Delete");
    QTest::keyClick(&View(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  Recipes/\n    Crème brûlée\n  Weather\n");

    // While a scan fills the tree nothing may change it, Undo included.
    EXPECT_FALSE(CommandEnabled(TCommand::Undo, {false, true, false, true, true, true}));
    EXPECT_TRUE(CommandEnabled(TCommand::Undo, {false, true, false, false, true, false}));
    EXPECT_FALSE(CommandEnabled(TCommand::Redo, {false, true, false, false, true, false}));
}

TEST_F(EditingPowerTest, UndoingToTheSavedStateClearsTheModifiedMark)
{
    THWTForm &Form = StartWithTree();
    Form.HTMLSaveDialog.FileName = File("saved.htm");
    Form.Action(TCommand::SaveDef)->trigger();
    EXPECT_FALSE(Form.mainFrame1->IsModified());
    Tree().SetSelected(Recipes);
    Form.Action(TCommand::NewFolder)->trigger();
    EXPECT_TRUE(Form.mainFrame1->IsModified());
    EXPECT_TRUE(Form.isWindowModified());
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_FALSE(Form.mainFrame1->IsModified());
    EXPECT_FALSE(Form.isWindowModified());
    Form.Action(TCommand::Redo)->trigger();
    EXPECT_TRUE(Form.mainFrame1->IsModified());
    // New starts a fresh history.
    Form.Action(TCommand::New)->trigger();
    EXPECT_FALSE(Form.Action(TCommand::Undo)->isEnabled());
    EXPECT_FALSE(Form.mainFrame1->IsModified());
}

TEST_F(EditingPowerTest, OneFieldVisitOfTheLinkEditorIsOneStep)
{
    THWTForm &Form = StartWithTree();
    TLinkTreeNode *Bbc = News->Item(1);
    Tree().SetSelected(Bbc);
    QApplication::processEvents();
    QPlainTextEdit *Notes = Form.mainFrame1->LinkFrame->NotesMemo;
    Notes->setFocus();
    QTest::keyClicks(Notes, "British");
    View().setFocus(); // leaving the field ends the step
    EXPECT_EQ(Bbc->Record()->Notes, "British");
    EXPECT_EQ(Form.mainFrame1->History().Count(), 1u);
    EXPECT_EQ(Form.Action(TCommand::Undo)->text().toStdString(), "&Undo Edit Notes");
    const TZQURLLinkPtr Record = Bbc->Record();
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Bbc->Record(), Record);
    EXPECT_EQ(Record->Notes, "");
    EXPECT_EQ(Notes->toPlainText().toStdString(), "");

    // A file chosen for the link is one step too, its address and full path together.
    FDialogs.FileAnswers = {File("page.htm")};
    Form.mainFrame1->LinkFrame->OpenBtn->click();
    EXPECT_EQ(Record->FullPath, File("page.htm"));
    EXPECT_EQ(Form.Action(TCommand::Undo)->text().toStdString(), "&Undo Choose File");
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Record->FullPath, "");
    EXPECT_EQ(Record->URL, "https://www.bbc.co.uk/");
}

TEST_F(EditingPowerTest, TypingIntoTheFindFieldNarrowsTheViewAndClearingRestoresIt)
{
    THWTForm &Form = StartWithTree();
    const std::string Whole = ShownRows(View());
    EXPECT_EQ(Whole, "Folder Tree\n  News\n    Le Monde\n    BBC\n  Recipes\n  Weather\n");
    Form.Action(TCommand::Find)->trigger();
    QLineEdit *Find = Form.mainFrame1->FindEdit;
    EXPECT_TRUE(Find->hasFocus());

    QTest::keyClicks(Find, "bbc");
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    BBC\n  Weather\n");
    // Accents and case aside; a word of the notes finds its link, and its closed folder opens.
    Find->clear();
    QTest::keyClicks(Find, "CREME sunday");
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  Recipes\n    Crème brûlée\n");
    EXPECT_FALSE(Recipes->Expanded()); // what the filter opens is not the user's expansion

    // Enter and F3 go from hit to hit, Shift+F3 back.
    Find->clear();
    QTest::keyClicks(Find, "bbc");
    QTest::keyClick(Find, Qt::Key_Return);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");
    QTest::keyClick(Find, Qt::Key_F3);
    EXPECT_EQ(Tree().Selected()->Caption(), "Weather");
    QTest::keyClick(Find, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");

    QTest::keyClick(Find, Qt::Key_Escape);
    EXPECT_TRUE(Find->text().isEmpty());
    EXPECT_EQ(ShownRows(View()), Whole);
    EXPECT_EQ(Tree().Selected()->Caption(), "BBC");
}

TEST_F(EditingPowerTest, EditsWhileFilteredWorkOnTheRealTree)
{
    THWTForm &Form = StartWithTree();
    QAbstractItemModelTester Tester(View().model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QLineEdit *Find = Form.mainFrame1->FindEdit;
    QTest::keyClicks(Find, "monde");
    TLinkTreeNode *Monde = News->Item(0);
    Tree().SetSelected(Monde);
    QApplication::processEvents();

    // A rename in place while filtered.
    Form.Action(TCommand::Rename)->trigger();
    QApplication::processEvents();
    auto *Editor = View().viewport()->findChild<QLineEdit *>();
    ASSERT_NE(Editor, nullptr);
    Editor->setText("Le Monde diplomatique");
    QTest::keyClick(Editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Monde->Caption(), "Le Monde diplomatique");
    EXPECT_EQ(Monde->Record()->Title, "Le Monde diplomatique");
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde diplomatique\n");

    // A new link goes into the real folder; deleting and undoing keep the filter in step.
    Tree().SetSelected(News);
    Form.Action(TCommand::Delete)->trigger();
    EXPECT_EQ(ShownRows(View()), "");
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde diplomatique\n");
    EXPECT_EQ(News->Count(), 2u);
    Form.Action(TCommand::Undo)->trigger(); // the rename
    EXPECT_EQ(Monde->Caption(), "Le Monde");

    QTest::keyClick(Find, Qt::Key_Escape);
    EXPECT_EQ(ShownRows(View()), "Folder Tree\n  News\n    Le Monde\n    BBC\n  Recipes\n  Weather\n");
}

TEST_F(EditingPowerTest, SortFolderIsOneUndoStep)
{
    THWTForm &Form = StartWithTree();
    TLinkTreeNode *Root = Tree().Root();
    AddNode(Tree(), Root, "link 10", false, "http://10.example/");
    AddNode(Tree(), Root, "Link 9", false, "http://9.example/");
    AddNode(Tree(), News, "Aardvark", false, "http://a.example/");
    Form.mainFrame1->History().Clear();
    const std::string Before = Outline(Tree());

    Tree().SetSelected(Root);
    Form.Action(TCommand::SortFolder)->trigger();
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  News/\n    Le Monde\n    BBC\n    Aardvark\n  Recipes/\n"
              "    Crème brûlée\n  Link 9\n  link 10\n  Weather\n");
    EXPECT_EQ(Form.Action(TCommand::Undo)->text().toStdString(), "&Undo Sort Folder");
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), Before);

    Form.Action(TCommand::SortFolderDeep)->trigger();
    EXPECT_EQ(Outline(Tree()),
              "Folder Tree/\n  News/\n    Aardvark\n    BBC\n    Le Monde\n  Recipes/\n"
              "    Crème brûlée\n  Link 9\n  link 10\n  Weather\n");
    EXPECT_EQ(Form.mainFrame1->History().Count(), 1u);
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), Before);
    EXPECT_EQ(ShownRows(View()),
              "Folder Tree\n  News\n    Le Monde\n    BBC\n    Aardvark\n  Recipes\n  Weather\n"
              "  link 10\n  Link 9\n");
}

TEST_F(EditingPowerTest, TheDuplicatesDialogSelectsARowsLinkAndDeletesLaterCopies)
{
    THWTForm &Form = StartWithTree();
    TLinkTreeNode *Bbc = News->Item(1);
    TLinkTreeNode *Weather = Tree().Root()->Item(2);
    const std::string Before = Outline(Tree());

    TDuplicatesDialog Dialog;
    Dialog.OnSelect = [this](TLinkTreeNode *Node)
    {
        Tree().SetSelected(Node);
    };
    Dialog.Fill(Form.mainFrame1->FindDuplicateLinks());
    ASSERT_EQ(Dialog.List->topLevelItemCount(), 1);
    QTreeWidgetItem *Group = Dialog.List->topLevelItem(0);
    ASSERT_EQ(Group->childCount(), 2);
    EXPECT_EQ(Group->child(1)->text(0).toStdString(), "Weather");
    EXPECT_EQ(Group->child(0)->text(1).toStdString(), "Folder Tree / News");
    Dialog.List->setCurrentItem(Group->child(1));
    EXPECT_EQ(Tree().Selected(), Weather);
    Dialog.List->setCurrentItem(Group->child(0));
    EXPECT_EQ(Tree().Selected(), Bbc);

    // Through the command: Delete Later Copies is one step.
    WhenModal([](QWidget *Modal) { static_cast<TDuplicatesDialog *>(Modal)->DeleteButton->click(); });
    Form.Action(TCommand::FindDuplicates)->trigger();
    EXPECT_EQ(Outline(Tree()), "Folder Tree/\n  News/\n    Le Monde\n    BBC\n  Recipes/\n    Crème brûlée\n");
    EXPECT_EQ(Form.Action(TCommand::Undo)->text().toStdString(), "&Undo Delete Later Copies");
    Form.Action(TCommand::Undo)->trigger();
    EXPECT_EQ(Outline(Tree()), Before);
    EXPECT_EQ(Tree().Root()->Item(2), Weather);

    // Without duplicates the command only says so.
    Tree().Root()->Item(2)->Record()->URL = "https://weather.example/";
    Form.Action(TCommand::FindDuplicates)->trigger();
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"No two links lead to the same address."}));
}

// --- Nothing the user made is lost: one row per fault seen when the editor was tried as a new user -------

class LostWorkTest;

struct TLostWorkCase
{
    const char *Name;
    void (*Run)(LostWorkTest &T);
};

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

    TmainFrame &Frame()
    {
        return *FForm->mainFrame1;
    }

    // A link with its title, as the user makes one: New Link, then the title typed into the editor.
    TLinkTreeNode *NewLink(const std::string &Title, const std::string &URL = "x.htm")
    {
        FForm->Action(TCommand::NewLink)->trigger();
        Frame().LinkFrame->URLMemo->setPlainText(QString::fromStdString(URL));
        Frame().LinkFrame->TitleMemo->setPlainText(QString::fromStdString(Title));
        return Tree().Selected();
    }

    TLinkTreeNode *NewFolder()
    {
        FForm->Action(TCommand::NewFolder)->trigger();
        return Tree().Selected();
    }

    bool Modified()
    {
        return FForm->isWindowModified();
    }
};

TEST_P(LostWorkTest, Holds)
{
    GetParam().Run(*this);
}

const TLostWorkCase LostWorkCases[] = {
    {"Item1ModifiedMarkAndTitle",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         EXPECT_EQ(Form.windowTitle(), "Stravio [*]");
         EXPECT_FALSE(T.Modified());
         T.NewFolder();
         EXPECT_TRUE(T.Modified());
         T.FDialogs.FileAnswers = {T.File("links")};
         Form.Action(TCommand::Save)->trigger();
         EXPECT_EQ(Form.windowTitle(), "Stravio links.htm[*]");
         EXPECT_FALSE(T.Modified());
         // An edit inside the record, which changes no node, marks the document too.
         T.Frame().LinkFrame->NotesMemo->setPlainText("notes");
         EXPECT_TRUE(T.Modified());
         // Expanding and selecting change nothing that is saved.
         Form.Action(TCommand::SaveDef)->trigger();
         T.Tree().Root()->SetExpanded(true);
         T.Tree().SetSelected(T.Tree().Root());
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1NewAsksAndEachAnswerDoesItsPart",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         Form.Action(TCommand::Save)->trigger();
         T.NewLink("Mine");
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         Form.Action(TCommand::New)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Mine\n");
         ASSERT_EQ(T.FDialogs.Messages.size(), 1u);
         EXPECT_EQ(T.FDialogs.Messages[0].Text, "Save changes to kept.htm?");
         EXPECT_EQ(T.FDialogs.Messages[0].Buttons, TMessageButtons::SaveDiscardCancel);
         T.FDialogs.SaveAnswers = {TSaveChoice::Save};
         Form.Action(TCommand::New)->trigger();
         EXPECT_NE(ReadFileBytes(T.File("kept.htm")).find("Mine"), std::string::npos);
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n");
         T.NewLink("Thrown away");
         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         Form.Action(TCommand::New)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n");
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1OpenAsksAndCancelChangesNothing",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         THWTForm &Form = T.Start();
         T.NewLink("Mine");
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         T.FDialogs.FileAnswers = {Sample};
         Form.Action(TCommand::Open)->trigger();
         EXPECT_TRUE(T.FDialogs.FileQuestions.empty()); // not even the file dialog
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Mine\n");
         EXPECT_TRUE(T.Modified());
         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         Form.Action(TCommand::Open)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  New Folder/\n    Sample link\n");
         EXPECT_FALSE(T.Modified());
     }},
    {"Item1CloseAsksCancelKeepsTheWindowSaveWrites",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         THWTForm &Form = T.Start({Sample});
         T.NewLink("Added");
         T.FDialogs.SaveAnswers = {TSaveChoice::Cancel};
         EXPECT_FALSE(Form.close());
         EXPECT_TRUE(Form.isVisible());
         // Exit on a modified document asks only the save question.
         T.FDialogs.SaveAnswers = {TSaveChoice::Save};
         Form.Action(TCommand::Exit)->trigger();
         EXPECT_FALSE(Form.isVisible());
         EXPECT_EQ(T.MessageTexts(),
                   (std::vector<std::string>{"Save changes to sample.htm?", "Save changes to sample.htm?"}));
         EXPECT_NE(ReadFileBytes(Sample).find("Added"), std::string::npos);
     }},
    {"Item2NewThenSaveAsksForAName",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         const std::string Before = ReadFileBytes(Sample);
         THWTForm &Form = T.Start({Sample});
         Form.Action(TCommand::New)->trigger();
         Form.Action(TCommand::SaveDef)->trigger(); // the name dialog is cancelled
         ASSERT_EQ(T.FDialogs.FileQuestions.size(), 1u);
         EXPECT_EQ(T.FDialogs.FileQuestions[0].What, "save");
         EXPECT_EQ(ReadFileBytes(Sample), Before);
         EXPECT_EQ(Form.windowTitle(), "Stravio [*]");
     }},
    {"Item3SaveToFileLeavesTheDocumentsFile",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         THWTForm &Form = T.Start({Sample});
         T.Tree().SetSelected(T.Tree().Root()->Item(0));
         T.FDialogs.FileAnswers = {T.File("part.htm")};
         Form.Action(TCommand::SaveNode)->trigger();
         EXPECT_EQ(Form.windowTitle(), "Stravio sample.htm[*]");
         T.NewLink("Later");
         Form.Action(TCommand::SaveDef)->trigger();
         EXPECT_NE(ReadFileBytes(Sample).find("Later"), std::string::npos);
         EXPECT_EQ(ReadFileBytes(T.File("part.htm")).find("Later"), std::string::npos);
         Form.close();
         EXPECT_EQ(T.Stored("", "Filename"), Sample);
     }},
    {"Item4TextAndBinaryFilesAreRefused",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         std::ofstream(T.File("notes.txt")) << "a shopping list\n";
         std::ofstream(T.File("image.png"), std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
         THWTForm &Form = T.Start({Sample});
         const std::string Before = Outline(T.Tree());
         T.FDialogs.FileAnswers = {T.File("notes.txt")};
         Form.Action(TCommand::Open)->trigger();
         T.Tree().SetSelected(T.Tree().Root());
         T.FDialogs.FileAnswers = {T.File("image.png")};
         Form.Action(TCommand::ReadFromFile)->trigger();
         EXPECT_EQ(T.MessageTexts(),
                   (std::vector<std::string>{T.File("notes.txt") + " holds no links or folders",
                                             T.File("image.png") + " holds no links or folders"}));
         EXPECT_EQ(Outline(T.Tree()), Before);
         EXPECT_EQ(Form.windowTitle(), "Stravio sample.htm[*]");
         EXPECT_FALSE(T.Modified());
     }},
    {"Items5And6EmptyFolderNewWindowNotesAndNoBreakSpaceSurviveSaveAndOpen",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         TLinkTreeNode *Folder = T.NewFolder();
         T.Frame().LinkFrame->NotesMemo->setPlainText("Folder notes");
         T.Tree().SetSelected(T.Tree().Root());
         TLinkTreeNode *Link = T.NewLink("Caf\u00e9\u00a0bar", "http://example.org/");
         T.Frame().LinkFrame->NewWindowCheckBox->setChecked(true);
         T.Tree().SetSelected(Folder); // leaving the link stores the New Window choice
         EXPECT_EQ(Link->Record()->Kind, lkNewWindow);
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         Form.Action(TCommand::Save)->trigger();
         Form.Action(TCommand::New)->trigger();
         T.FDialogs.FileAnswers = {T.File("kept.htm")};
         Form.Action(TCommand::Open)->trigger();
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  New Folder/\n  Caf\u00e9\u00a0bar\n");
         TLinkTreeNode *Root = T.Tree().Root();
         EXPECT_EQ(Root->Item(0)->Record()->Notes, "Folder notes");
         EXPECT_EQ(Root->Item(1)->Record()->Kind, lkNewWindow);
         EXPECT_EQ(Root->Item(1)->Record()->Title, "Caf\u00e9\u00a0bar");
     }},
    {"Item7TypedTitleAndTypedAddressAreNotRenamed",
     [](LostWorkTest &T)
     {
         T.Start();
         TLinkTreeNode *Link = T.NewLink("Typed", "http://a.org/");
         T.Frame().Edit1->setText("http://elsewhere.org/");
         QTest::keyClick(T.Frame().Edit1, Qt::Key_Return);
         T.FBrowser->CompleteNavigation("Elsewhere");
         EXPECT_EQ(Link->Record()->Title, "Typed");
         EXPECT_EQ(Link->Caption(), "Typed");
     }},
    {"Item8SelectionAfterNewOpenDeleteDragAndPaste",
     [](LostWorkTest &T)
     {
         const std::string Sample = T.SampleFile("sample.htm");
         THWTForm &Form = T.Start();
         TLinkTree &Tree = T.Tree();
         EXPECT_EQ(Tree.Selected(), Tree.Root());
         TLinkTreeNode *A = T.NewLink("A");
         Tree.SetSelected(Tree.Root());
         T.NewLink("B");
         Tree.SetSelected(Tree.Root());
         TLinkTreeNode *C = T.NewLink("C");
         Tree.SetSelected(Tree.Root()->Item(1));
         Form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(Tree.Selected(), C); // the next sibling
         Form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(Tree.Selected(), A); // else the previous one
         Form.Action(TCommand::Delete)->trigger();
         EXPECT_EQ(Tree.Selected(), Tree.Root()); // else the parent
         EXPECT_EQ(T.Frame().LinkFrame->Link, Tree.Root()->Record());

         // Nothing selected: new nodes go into the root folder.
         Tree.SetSelected(nullptr);
         T.NewLink("Into the root");
         EXPECT_EQ(Outline(Tree), "Folder Tree/\n  Into the root\n");

         // A move selects the moved node where it now is.
         TLinkTreeNode *Folder = T.NewFolder();
         TLinkTreeNode *Moved = Tree.Root()->Item(0);
         T.Frame().LinkTreeViewDragNodeEvent(T.Frame().LinkTreeView, Moved, Folder);
         EXPECT_EQ(Outline(Tree), "Folder Tree/\n  New Folder/\n    Into the root\n");
         EXPECT_EQ(Tree.Selected(), Tree.Root()->Item(0)->Item(0));
         Form.Action(TCommand::Cut)->trigger();
         Tree.SetSelected(Tree.Root());
         Form.Action(TCommand::Paste)->trigger();
         EXPECT_EQ(Outline(Tree), "Folder Tree/\n  New Folder/\n  Into the root\n");
         EXPECT_EQ(Tree.Selected(), Tree.Root()->Item(1));
         EXPECT_EQ(T.Frame().LinkFrame->Link, Tree.Root()->Item(1)->Record());

         T.FDialogs.SaveAnswers = {TSaveChoice::Discard};
         T.FDialogs.FileAnswers = {Sample};
         Form.Action(TCommand::Open)->trigger();
         EXPECT_EQ(Tree.Selected(), Tree.Root());
         EXPECT_EQ(T.Frame().LinkFrame->Link, Tree.Root()->Record());
     }},
    {"Item9RefusedPasteAndDropChangeNothing",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         TLinkTree &Tree = T.Tree();
         TLinkTreeNode *Outer = T.NewFolder();
         TLinkTreeNode *Inner = T.NewFolder();
         Tree.SetSelected(Outer);
         Form.Action(TCommand::Cut)->trigger();
         Tree.SetSelected(Inner);
         const std::string Before = Outline(Tree);
         Form.Action(TCommand::Paste)->trigger();
         EXPECT_EQ(Outline(Tree), Before);
         EXPECT_EQ(Tree.PendingList(), std::vector<TLinkTreeNode *>{Outer});
         EXPECT_TRUE(Outer->CutMark());
         EXPECT_TRUE(Form.Action(TCommand::Paste)->isEnabled());
         ASSERT_EQ(T.FDialogs.Messages.size(), 1u);
         EXPECT_EQ(T.FDialogs.Messages[0].Title, "Warning");

         // A refused drag leaves the user's cut as it was.
         TLinkTreeNode *Link = T.NewLink("Link");
         Tree.SetSelected(Link);
         Form.Action(TCommand::Cut)->trigger();
         T.Frame().LinkTreeViewDragNodeEvent(T.Frame().LinkTreeView, Outer, Inner);
         EXPECT_EQ(T.FDialogs.Messages.size(), 2u);
         EXPECT_EQ(Tree.PendingList(), std::vector<TLinkTreeNode *>{Link});
         EXPECT_EQ(Outline(Tree), "Folder Tree/\n  New Folder/\n    New Folder/\n      Link\n");
     }},
    {"Item10LocalLinksWithASchemeOrAnAbsolutePathArePreviewedAsTheyAre",
     [](LostWorkTest &T)
     {
         T.FSettings->NavigateWhileAdding = true;
         T.Start();
         for (const std::string URL : {"file:///srv/web/page.htm", "/srv/pages/page.htm"})
         {
             TLinkTreeNode *Link = T.NewLink("Local", URL);
             T.Tree().SetSelected(T.Tree().Root());
             T.Tree().SetSelected(Link);
             EXPECT_EQ(T.FBrowser->Navigations.back(), URL);
             EXPECT_EQ(Link->Record()->URL, URL);
         }
         TLinkTreeNode *Relative = T.NewLink("Relative", "docs/page.htm");
         T.Tree().SetSelected(T.Tree().Root());
         T.Tree().SetSelected(Relative);
         EXPECT_EQ(T.FBrowser->Navigations.back(), (T.FDir / "deploy").string() + "/docs/page.htm");
     }},
    {"Item11EmptyRenameRefusedAndACommandEndsTheRename",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         TLinkTreeNode *Link = T.NewLink("Caption");
         TZQDCTreeView *View = T.Frame().LinkTreeView;
         QAbstractItemModelTester Tester(View->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
         QApplication::processEvents();
         auto Rename = [&](const QString &Text)
         {
             T.Tree().BeginRename(Link);
             auto *Editor = qobject_cast<QLineEdit *>(View->indexWidget(View->currentIndex()));
             ASSERT_NE(Editor, nullptr);
             Editor->setText(Text);
         };
         Rename("");
         View->EndRename();
         EXPECT_EQ(Link->Caption(), "Caption");
         Rename("   ");
         View->EndRename();
         EXPECT_EQ(Link->Caption(), "Caption");
         // F7 while the rename is open: the caption typed is kept, then the command runs.
         Rename("Typed");
         Form.Action(TCommand::NewFolder)->trigger();
         EXPECT_EQ(Link->Caption(), "Typed");
         EXPECT_EQ(Outline(T.Tree()), "Folder Tree/\n  Typed\n  New Folder/\n");
     }},
    {"PopupPasteStartsDisabledAndEntriesShowHints",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         EXPECT_FALSE(Form.PopupEntry(TCommand::Paste)->isEnabled());
         EXPECT_TRUE(Form.MainPopupMenu->toolTipsVisible());
         EXPECT_EQ(Form.PopupEntry(TCommand::NewLink)->toolTip(), "New Link");
     }},
    {"DefaultExtensionIsHtm",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         T.FDialogs.FileAnswers = {T.File("links")};
         Form.Action(TCommand::Save)->trigger();
         EXPECT_TRUE(fs::is_regular_file(T.File("links.htm")));
         EXPECT_TRUE(T.FDialogs.Messages.empty());
     }},
    {"FieldsReadFromTheLeft",
     [](LostWorkTest &T)
     {
         T.Start();
         for (QPlainTextEdit *Field : {T.Frame().LinkFrame->URLMemo, T.Frame().LinkFrame->TitleMemo})
             EXPECT_FALSE(Field->document()->defaultTextOption().alignment() & Qt::AlignRight);
     }},
    {"ProgressWindowTitleAndTheCloseBoxDuringAScan",
     [](LostWorkTest &T)
     {
         fs::create_directories(T.FDir / "site/sub");
         std::ofstream(T.FDir / "site/a.htm") << "<html></html>";
         THWTForm &Form = T.Start();
         EXPECT_EQ(Form.ScanningForm->windowTitle(), "Scanning");
         bool Closed = true;
         Form.mainFrame1->ZQDirScanDreamTreeView1.OnDirFound = [&](TZQDirScan *, const std::string &, bool &)
         {
             Closed = Form.close();
         };
         T.FDialogs.FileAnswers = {(T.FDir / "site").string()};
         WhenModal([&](QWidget *) { Form.ExtsForm->OkBitBtn->click(); });
         Form.Action(TCommand::Scan)->trigger();
         EXPECT_FALSE(Closed);
         ASSERT_FALSE(T.FDialogs.Messages.empty());
         EXPECT_NE(T.FDialogs.Messages.back().Text.find("scanned"), std::string::npos);
     }},
    {"AddToFavoritesShowsTheEntryAtOnce",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         T.FBrowser->Navigate("http://example.org/added");
         T.FBrowser->CompleteNavigation("Added page");
         QMenu *Menu = Form.Favorites1->RootItem()->menu<QMenu *>();
         Menu->actions().front()->trigger(); // Add to Favorites
         QApplication::processEvents();
         std::vector<std::string> Captions;
         for (QAction *Entry : Form.Favorites1->RootItem()->menu<QMenu *>()->actions())
             Captions.push_back(Entry->text().toStdString());
         EXPECT_NE(std::find(Captions.begin(), Captions.end(), "Added page"), Captions.end());
         EXPECT_EQ(Captions.front(), "&Add to Favorites ...");
     }},
    {"HelpAndVersionPrintAndExit",
     [](LostWorkTest &)
     {
         for (const char *Option : {"--help", "--version"})
         {
             QProcess Editor;
             Editor.start(QCoreApplication::applicationDirPath() + "/HWT2", {Option});
             ASSERT_TRUE(Editor.waitForFinished(10000)) << Option;
             EXPECT_EQ(Editor.exitStatus(), QProcess::NormalExit);
             EXPECT_EQ(Editor.exitCode(), 0);
             const QByteArray Out = Editor.readAllStandardOutput();
             EXPECT_TRUE(Out.startsWith("HWT2 (Stravio) ") || Out.startsWith("usage: HWT2")) << Option;
         }
     }},
    {"StandardKeysBesideTheFKeys",
     [](LostWorkTest &T)
     {
         THWTForm &Form = T.Start();
         const std::pair<TCommand, QKeySequence::StandardKey> Keys[] = {
             {TCommand::New, QKeySequence::New},
             {TCommand::Open, QKeySequence::Open},
             {TCommand::SaveDef, QKeySequence::Save},
             {TCommand::Save, QKeySequence::SaveAs},
             {TCommand::Cut, QKeySequence::Cut},
             {TCommand::Paste, QKeySequence::Paste},
             {TCommand::Delete, QKeySequence::Delete},
             {TCommand::Exit, QKeySequence::Quit},
         };
         for (const auto &[Command, Key] : Keys)
         {
             for (const QKeySequence &Sequence : QKeySequence::keyBindings(Key))
                 EXPECT_TRUE(Form.Action(Command)->shortcuts().contains(Sequence)) << CommandRow(Command).Name;
         }
         EXPECT_TRUE(Form.Action(TCommand::New)->shortcuts().contains(QKeySequence(Qt::Key_F4)));
     }},
};

INSTANTIATE_TEST_SUITE_P(Rows, LostWorkTest, testing::ValuesIn(LostWorkCases), TRowName());
