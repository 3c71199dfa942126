// Tests of the options dialog, the extension dialog, the progress window and the about box, on real widgets.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/UOptionsDialog.h"
#include "app/uDialogFilters.h"
#include "app/uExtsForm.h"
#include "app/uFormPlacement.h"
#include "app/uHWTAbout.h"
#include "app/uHWTController.h"
#include "app/uScanningUnit.h"
#include "common/StringFns.h"
#include "dirscan/uZQDirScan.h"
#include "platform/uDialogs.h"
#include "tests/support/RowName.h"
#include "tests/support/TempDir.h"

namespace
{

// Runs Steps once the modal dialog's own event loop is running.
void WhileShown(QDialog &Dialog, std::function<void()> Steps)
{
    // A zero timer fires only when an event loop runs, and here that is the loop inside Execute(),
    // so call this before Execute(). The dialog is also the timer's context object, which drops
    // the steps if the dialog is destroyed first. The steps themselves have to end the dialog, or
    // Execute() does not return.
    QTimer::singleShot(0,
                       &Dialog,
                       [&Dialog, steps = std::move(Steps)]
                       {
                           EXPECT_TRUE(Dialog.isVisible());
                           steps();
                       });
}

// --- Options dialog ----------------------------------------------------------------------------------------

class OptionsDialogTest : public testing::Test
{
protected:
    // SetDeployDir moves the constructor's "/srv/deploy/" into OldDeployDir, so a test begins with
    // "/srv/site/" as the current directory and "/srv/deploy/" as the old one. JSFile and the two
    // frame names keep their defaults, which the first test reads back from the fields.
    OptionsDialogTest()
        : FSettings("/srv/deploy/")
        , FDialog(FSettings, FDialogs)
    {
        FSettings.SetDeployDir("/srv/site/");
        FSettings.MainHtml = "main.htm";
        FSettings.NavigateWhileAdding = true;
    }

    // The dialog is built from the settings and the scripted dialogs, so it is declared after both
    // and goes before them.
    TJSController FSettings;
    TScriptedDialogs FDialogs;
    TOptionsDlg FDialog;
};

// Accepting an untouched dialog still has one effect: the current directory is set again and so
// becomes the old one too.
TEST_F(OptionsDialogTest, OkWithoutChangesKeepsTheSettingsAndAlignsOldDeployDir)
{
    // The two directories have to differ here, or their equality after OK would prove nothing.
    EXPECT_NE(FSettings.OldDeployDir, FSettings.DeployDir());
    WhileShown(FDialog,
               [this]
               {
                   EXPECT_EQ(FDialog.DirectoryEdit->text(), "/srv/site/");
                   EXPECT_EQ(FDialog.MainHtmlEdit->text(), "main.htm");
                   EXPECT_EQ(FDialog.JSEdit->text(), "tree.js");
                   EXPECT_EQ(FDialog.LeftFrameEdit->text(), "leftframe.html");
                   EXPECT_EQ(FDialog.RightFrameEdit->text(), "home.html");
                   EXPECT_TRUE(FDialog.NavigateAddingCheckBox->isChecked());
                   QTest::keyClick(FDialog.DirectoryEdit, Qt::Key_Return); // OK is the default button
               });
    EXPECT_TRUE(FDialog.Execute());
    EXPECT_EQ(FSettings.DeployDir(), "/srv/site/");
    EXPECT_EQ(FSettings.OldDeployDir, "/srv/site/");
    EXPECT_EQ(FSettings.MainHtml, "main.htm");
    EXPECT_EQ(FSettings.JSFile, "tree.js");
    EXPECT_TRUE(FSettings.NavigateWhileAdding);
}

TEST_F(OptionsDialogTest, OkWritesEveryFieldAsTyped)
{
    // The name with blanks at both ends and the empty script name come back exactly so: the dialog
    // neither trims nor refuses what was typed.
    WhileShown(FDialog,
               [this]
               {
                   FDialog.DirectoryEdit->setText("/new/dir/");
                   FDialog.MainHtmlEdit->setText(" frames.html ");
                   FDialog.JSEdit->setText("");
                   FDialog.LeftFrameEdit->setText("left.htm");
                   FDialog.RightFrameEdit->setText("start.htm");
                   FDialog.NavigateAddingCheckBox->setChecked(false);
                   FDialog.OKBtn->click();
               });
    EXPECT_TRUE(FDialog.Execute());
    EXPECT_EQ(FSettings.DeployDir(), "/new/dir/");
    // The old directory is the one in force just before OK, "/srv/site/", and no longer the
    // "/srv/deploy/" of the fixture.
    EXPECT_EQ(FSettings.OldDeployDir, "/srv/site/");
    EXPECT_EQ(FSettings.MainHtml, " frames.html ");
    EXPECT_EQ(FSettings.JSFile, "");
    EXPECT_EQ(FSettings.LFFileName, "left.htm");
    EXPECT_EQ(FSettings.HomeFileName, "start.htm");
    EXPECT_FALSE(FSettings.NavigateWhileAdding);
}

// One way to leave a dialog without accepting it. The options tests and the extension dialog test
// share these rows.
struct TCloseCase
{
    const char *Name;
    // The cancel button is passed in because the two dialogs name theirs differently, CancelBtn
    // and CancelBitBtn.
    std::function<void(QDialog &Dialog, QPushButton *Cancel)> Close;
};

const TCloseCase CloseCases[] = {
    {"CancelButton",
     [](QDialog &, QPushButton *Cancel)
     {
         Cancel->click();
     }},
    {"Escape",
     [](QDialog &Dialog, QPushButton *)
     {
         // QDialog itself turns Escape into a reject, so the key goes to the dialog and to no
         // particular field.
         QTest::keyClick(&Dialog, Qt::Key_Escape);
     }},
    {"CloseBox",
     [](QDialog &Dialog, QPushButton *)
     {
         Dialog.close();
     }},
};

// Takes over the fixture's settings and dialog and adds the way of closing as the parameter.
class OptionsDialogCloseTest : public OptionsDialogTest, public testing::WithParamInterface<TCloseCase>
{
};

TEST_P(OptionsDialogCloseTest, ChangesNothingAndShowsTheStoredValuesAgain)
{
    WhileShown(FDialog,
               [this]
               {
                   FDialog.DirectoryEdit->setText("/elsewhere/");
                   FDialog.MainHtmlEdit->setText("other.html");
                   FDialog.NavigateAddingCheckBox->setChecked(false);
                   GetParam().Close(FDialog, FDialog.CancelBtn);
               });
    EXPECT_FALSE(FDialog.Execute());
    EXPECT_EQ(FSettings.DeployDir(), "/srv/site/");
    // OldDeployDir still holds the fixture's first value: a refused dialog must not even set the
    // same directory again, since that alone would change it to "/srv/site/".
    EXPECT_EQ(FSettings.OldDeployDir, "/srv/deploy/");
    EXPECT_EQ(FSettings.MainHtml, "main.htm");
    EXPECT_TRUE(FSettings.NavigateWhileAdding);

    // The same dialog object is shown a second time. Its fields still hold the abandoned text, so
    // each showing has to load them from the settings anew.
    WhileShown(FDialog,
               [this]
               {
                   EXPECT_EQ(FDialog.DirectoryEdit->text(), "/srv/site/");
                   EXPECT_EQ(FDialog.MainHtmlEdit->text(), "main.htm");
                   EXPECT_TRUE(FDialog.NavigateAddingCheckBox->isChecked());
                   FDialog.CancelBtn->click();
               });
    EXPECT_FALSE(FDialog.Execute());
}

INSTANTIATE_TEST_SUITE_P(Closing, OptionsDialogCloseTest, testing::ValuesIn(CloseCases), TRowName());

TEST_F(OptionsDialogTest, BrowseButtonsPutTheChosenPathIntoTheirField)
{
    // One answer for each click below, in the same order; nullopt stands for a cancelled file
    // dialog.
    FDialogs.FileAnswers = {std::string("/chosen/dir"), std::string("/chosen/tree.js"), std::nullopt};
    WhileShown(FDialog,
               [this]
               {
                   auto browse = [this](QLineEdit *Edit)
                   {
                       // A browse button is found through its field: the field's object name with
                       // "Button" appended. Renaming either one breaks this lookup. The ASSERT
                       // leaves this lambda only, and the steps after it go on.
                       auto *button = FDialog.findChild<QAbstractButton *>(Edit->objectName() + "Button");
                       ASSERT_NE(button, nullptr);
                       QTest::mouseClick(button, Qt::LeftButton);
                   };
                   browse(FDialog.DirectoryEdit);
                   browse(FDialog.JSEdit);
                   browse(FDialog.LeftFrameEdit); // cancelled
                   FDialog.CancelBtn->click();
               });
    // The result does not matter here. The fields are read after the dialog has closed, which
    // works because closing leaves their text alone.
    FDialog.Execute();
    ASSERT_EQ(FDialogs.FileQuestions.size(), 3u);
    EXPECT_EQ(FDialogs.FileQuestions[0].What, "directory");
    EXPECT_EQ(FDialogs.FileQuestions[1].Filter, "JAVASCRIPT files (*.js)");
    EXPECT_EQ(FDialogs.FileQuestions[2].Filter, "HTML files (*.html);;HTML files (*.htm)");
    EXPECT_EQ(FDialog.DirectoryEdit->text(), "/chosen/dir");
    EXPECT_EQ(FDialog.JSEdit->text(), "/chosen/tree.js");
    // The cancelled file dialog leaves the default name in place and does not empty the field.
    EXPECT_EQ(FDialog.LeftFrameEdit->text(), "leftframe.html");
}

// Bar is the form with descriptions and patterns in turn, split by "|"; Qt is the form QFileDialog
// takes, with ";;" between the filters.
struct TFilterCase
{
    const char *Name;
    std::string Bar;
    std::string Qt;
};

class FileFilterTest : public testing::TestWithParam<TFilterCase>
{
};

TEST_P(FileFilterTest, BecomesQtForm)
{
    EXPECT_EQ(QtFileFilter(GetParam().Bar), GetParam().Qt);
}

// In the first row the description loses its own "(*.HTML, *.HTM)" and gets the pattern part in
// parentheses with blanks for the semicolons, and "*.*" becomes "*". In the second row the double
// blank before the parenthesis and the blank before the pattern both vanish.
const TFilterCase FilterCases[] = {
    {"MainWindow",
     "HTML Files (*.HTML, *.HTM)|*.HTML; *.HTM|All Files (*.*)|*.*",
     "HTML Files (*.HTML *.HTM);;All Files (*)"},
    {"BlankBeforePattern",
     "HTML files (*.htm)|*.htm|HTML files  (*.html)| *.html",
     "HTML files (*.htm);;HTML files (*.html)"},
    {"NoParentheses", "Scripts|*.js", "Scripts (*.js)"},
    // Spaces alone are trimmed here: a tab stays part of the description and of the pattern.
    {"OnlySpacesTrimmed", " Text\t (*.txt)|\t*.txt ", "Text\t (\t*.txt)"},
    {"Empty", "", ""},
};

INSTANTIATE_TEST_SUITE_P(Filters, FileFilterTest, testing::ValuesIn(FilterCases), TRowName());

// --- Extension dialog --------------------------------------------------------------------------------------

class ExtsFormTest : public testing::Test
{
protected:
    // Sends a real mouse click, since selecting by hand is what is tested. Item rectangles are in
    // viewport coordinates, so the viewport gets the event, and the form has to be shown first.
    void Click(int Row)
    {
        QListWidget *list = FForm.AcceptListBox;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(Row)).center());
    }

    TExtsForm FForm;
    TZQDirScan FScanner;
};

TEST_F(ExtsFormTest, EditingWritesIntoTheSelectedEntryAndAddAppends)
{
    // Shown without Execute(), so no event loop blocks and the steps can follow one another
    // directly.
    FForm.show();
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"HTM", "HTML", "XML", ""}));
    EXPECT_EQ(FForm.AcceptedEdit->text(), "");

    // Typing with no entry selected changes no entry.
    QTest::keyClicks(FForm.AcceptedEdit, "JS");
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"HTM", "HTML", "XML", ""}));

    Click(0);
    EXPECT_EQ(FForm.AcceptedEdit->text(), "HTM");
    // Without the selection the "P" would be added to "HTM" and not replace it.
    FForm.AcceptedEdit->selectAll();
    QTest::keyClicks(FForm.AcceptedEdit, "P");
    EXPECT_EQ(FForm.Entries()[0], "P"); // keystroke by keystroke
    QTest::keyClicks(FForm.AcceptedEdit, "HP");
    EXPECT_EQ(FForm.Entries()[0], "PHP");

    // Button1 appends a copy of the field's text and selects the new row, the fifth, with index 4.
    // The next key therefore changes the copy to "PHP3" while the first entry stays "PHP".
    FForm.Button1->click();
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"PHP", "HTML", "XML", "", "PHP"}));
    EXPECT_EQ(FForm.AcceptListBox->currentRow(), 4);
    QTest::keyClick(FForm.AcceptedEdit, Qt::Key_3);
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"PHP", "HTML", "XML", "", "PHP3"}));

    // The field takes four characters at most.
    QTest::keyClicks(FForm.AcceptedEdit, "X");
    EXPECT_EQ(FForm.AcceptedEdit->text(), "PHP3");
    EXPECT_EQ(FForm.Entries().back(), "PHP3");
}

// Rows go by the selection alone, so a click on Delete with nothing selected must leave the four
// entries.
TEST_F(ExtsFormTest, DeleteRemovesOnlyASelectedEntry)
{
    FForm.show();
    FForm.DeleteButton->click();
    EXPECT_EQ(FForm.Entries().size(), 4u);
    Click(1);
    FForm.DeleteButton->click();
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"HTM", "XML", ""}));
    // Nothing is selected afterwards: typing and a second Delete leave the list alone.
    QTest::keyClicks(FForm.AcceptedEdit, "Q");
    FForm.DeleteButton->click();
    EXPECT_EQ(FForm.Entries(), (std::vector<std::string>{"HTM", "XML", ""}));
}

TEST_F(ExtsFormTest, OkHandsTheListToTheScannerForThisShowingOnly)
{
    // These patterns are replaced as a whole on OK, not added to.
    FScanner.SetAcceptedFiles({"*.HTM", "*.HTML"});
    FForm.Bind(&FScanner);
    WhileShown(FForm, [this] { FForm.OkBitBtn->click(); });
    EXPECT_TRUE(FForm.Execute());
    // Every entry is handed over with a dot in front: "HTM" becomes ".HTM", and the empty entry
    // becomes ".".
    EXPECT_EQ(FScanner.AcceptedFiles(), (std::vector<std::string>{".HTM", ".HTML", ".XML", "."}));

    // The form was accepted just before, so each round also checks that Result() falls back to
    // false and that the earlier OK does not reach the scanner again.
    for (const TCloseCase &Case : CloseCases)
    {
        SCOPED_TRACE(Case.Name);
        FScanner.SetAcceptedFiles({".TXT"});
        WhileShown(FForm, [this, &Case] { Case.Close(FForm, FForm.CancelBitBtn); });
        EXPECT_FALSE(FForm.Execute());
        EXPECT_FALSE(FForm.Result());
        EXPECT_EQ(FScanner.AcceptedFiles(), (std::vector<std::string>{".TXT"}));
    }
}

// --- Progress window and about box -------------------------------------------------------------------------

TEST(ScanningFormTest, ShowsTheDirectoryAndCancelOnlyCloses)
{
    TScanningForm form;
    form.show();
    EXPECT_EQ(form.DirLabel->text(), "");
    // A directory name may look like markup. With the label's format left to Qt's guess the tags
    // would be taken as formatting and not shown.
    form.ShowDir("/home/user/<b>pages</b>/");
    EXPECT_EQ(form.DirLabel->text(), "/home/user/<b>pages</b>/");
    EXPECT_EQ(form.DirLabel->textFormat(), Qt::PlainText);
    form.CancelButton->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.DirLabel->text(), "/home/user/<b>pages</b>/");
}

TEST(AboutBoxTest, LinksOpenWithTheShellAndEnterCloses)
{
    std::vector<std::string> opened;
    // The hook holds a reference to the local vector, so it has to be taken out again before this
    // test returns.
    SetShellOpenHook([&](const std::string &Target) { opened.push_back(Target); });
    THWTAboutBox box;
    box.show();
    // hasFocus() is true only in the active window, so the check of the OK button below needs this
    // call.
    QApplication::setActiveWindow(&box);
    EXPECT_EQ(box.ProductName->text(), "Stravio 2.2");
    EXPECT_FALSE(box.CreditLabel->text().isEmpty());
    auto *license = box.findChild<QLabel *>("LicenseLabel");
    ASSERT_NE(license, nullptr);
    EXPECT_TRUE(license->text().contains("MIT License"));
    QTest::mouseClick(box.Label1, Qt::LeftButton);
    QTest::mouseClick(box.Label2, Qt::LeftButton);
    EXPECT_EQ(opened,
              (std::vector<std::string>{THWTAboutBox::WebAddress, std::string("mailto:") + THWTAboutBox::MailAddress}));
    EXPECT_TRUE(box.OKButton->hasFocus());
    QTest::keyClick(box.OKButton, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    // Shown again because the second button has to close the box by itself.
    box.show();
    box.BitBtn1->click();
    EXPECT_FALSE(box.isVisible());
    SetShellOpenHook(nullptr);
}

// --- Window placement --------------------------------------------------------------------------------------

TEST(FormPlacementTest, KeepsGeometryAndMaximizedStateInTheUsersStore)
{
    namespace fs = std::filesystem;
    const TTempDir temp{"stravio-placement"};
    const fs::path dir = temp.Path();
    TRegistryDirs dirs = TRegistryDirs::Below(dir.string());
    // The machine store is made writable on purpose: the placement must go to the user's store
    // even where the other would accept it.
    dirs.MachineWritable = true;
    TFormPlacement placement("HWT2", "THWTForm", dirs);

    QWidget fresh;
    // False tells the caller that the window was left with its own geometry.
    EXPECT_FALSE(placement.Restore(fresh)); // nothing kept yet

    QWidget window;
    window.setGeometry(40, 50, 640, 480);
    placement.Save(window);
    EXPECT_TRUE(fs::exists(dir / "user"));
    EXPECT_FALSE(fs::exists(dir / "machine"));
    QWidget restored;
    ASSERT_TRUE(placement.Restore(restored));
    EXPECT_EQ(restored.geometry(), QRect(40, 50, 640, 480));
    EXPECT_FALSE(restored.windowState() & Qt::WindowMaximized);

    // The window is not shown, so this sets only its state; Save and Restore have to carry that
    // state beside the geometry.
    window.setWindowState(Qt::WindowMaximized);
    placement.Save(window);
    QWidget maximized;
    ASSERT_TRUE(placement.Restore(maximized));
    EXPECT_TRUE(maximized.windowState() & Qt::WindowMaximized);
}

} // namespace
