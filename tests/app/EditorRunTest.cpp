// The real editor's whole run (start-up, windows, exit) in a child process on the offscreen platform, against
// settings stores that a crash or damage left behind.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/XWReg.h"
#include "app/uHWTController.h"
#include "app/uHWTForm.h"
#include "app/uHWTStartup.h"
#include "tests/KilledWriter.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace
{

// The editor runs in a forked child while the test reads the stores from outside. What the two
// share is the environment set here, the files below Temp and the child's exit status.
class EditorRunTest : public ::testing::Test
{
protected:
    EditorRunTest()
    {
        // These have to be set before FromEnvironment() builds Dirs and before the fork, as the
        // child inherits them. The last argument replaces the values that an earlier test of the
        // same process left behind.
        setenv("STRAVIO_REGISTRY_DIR", (Temp / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (Temp / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Temp / "config").c_str(), 1);
        Dirs = TRegistryDirs::FromEnvironment();
        LinkFile = Temp / "links.htm";
        std::ofstream(LinkFile) << "<h1>Folder Tree</h1>\r\n<dl>\r\n<dt><a href=\"http://example.org/\">Example</a>"
                                   "\r\n</dt>\r\n</dl>\r\n";
    }

    // What the settings store holds, as the editor reads it.
    std::map<std::string, std::string> Stored()
    {
        auto store = CreateEditorStore(Dirs);
        store->SetActive(true);
        std::map<std::string, std::string> values;
        for (const char *name : {"DeployDir", "OldDeployDir", "MainHtml", "HomeFileName"})
            values[name] = store->ReadString("JSSettings", name, "<none>");
        values["Filename"] = store->ReadString("", "Filename", "<none>");
        values["SaveFilename"] = store->ReadString("", "SaveFilename", "<none>");
        values["LinkTreeViewWidth"] = std::to_string(store->ReadInteger("Forms", "LinkTreeViewWidth", -1));
        return values;
    }

    void StoreSettings()
    {
        auto store = CreateEditorStore(Dirs);
        store->SetActive(true);
        store->WriteString("JSSettings", "DeployDir", Temp / "site");
        store->WriteString("JSSettings", "OldDeployDir", Temp / "old-site");
        store->WriteString("JSSettings", "MainHtml", "main.html");
        store->WriteString("JSSettings", "HomeFileName", "start.html");
        store->WriteString("", "Filename", LinkFile);
        store->WriteString("", "SaveFilename", Temp / "saved.htm");
        store->WriteInteger("Forms", "LinkTreeViewWidth", 260);
    }

    // Starts the editor in a child process, answers every message box with OK and closes the main window once
    // none is left. Returns the texts of the message boxes, one a line.
    std::string RunEditorOnce()
    {
        const std::string messages = Temp / "messages.txt";
        fs::remove(messages);
        // The child must end with _exit: an ordinary return would carry on with the parent's test
        // run in a second process.
        const pid_t child = fork();
        if (child == 0)
        {
            char program[] = "HWT2";
            char *argv[] = {program, nullptr};
            const int status =
                RunEditor(1,
                          argv,
                          [messages](THWTForm &Form)
                          {
                              // The function holds a pointer to itself so that it can hand itself
                              // to the next timer. The window is the timer's context, so no call
                              // comes after the window is gone.
                              auto poll = std::make_shared<std::function<void()>>();
                              *poll = [&Form, messages, poll]
                              {
                                  if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                                  {
                                      // Opened to append, as several boxes may come one after
                                      // another, each giving a line.
                                      std::ofstream(messages, std::ios::app) << box->text().toStdString() << "\n";
                                      box->accept();
                                      return QTimer::singleShot(10, &Form, *poll);
                                  }
                                  Form.close();
                              };
                              (*poll)();
                          });
            _exit(status);
        }
        // The status starts as a value that is no clean exit, so a failed wait is reported as
        // well.
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // With no message box the child writes no file, the stream fails to open and the result is
        // the empty string.
        std::ifstream in(messages);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string MachineFile() const
    {
        return Dirs.MachineDir + "/HKEY_LOCAL_MACHINE.db";
    }

    // Declared first, so the directory outlasts the members that refer to it.
    TTempDir Temp;
    TRegistryDirs Dirs;
    std::string LinkFile;
};

TEST_F(EditorRunTest, AStoreWriterKilledMidTransactionLosesNoSettingAcrossAStartAndClose)
{
    StoreSettings();
    const auto before = Stored();
    // Makes sure that the settings really were stored; two equally empty readings would otherwise
    // compare as equal.
    ASSERT_EQ(before.at("LinkTreeViewWidth"), "260");
    // The writer dies with its transaction open, so the editor's start has to bring the store back
    // to the last complete state.
    ASSERT_TRUE(KillWriterMidTransaction(MachineFile()));

    EXPECT_EQ(RunEditorOnce(), "");
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dirs.MachineDir), fs::directory_iterator()), 2); // db, journal
}

TEST_F(EditorRunTest, ADamagedStoreIsKeptAsideWithAMessageAndAFreshOneIsStarted)
{
    fs::create_directories(Dirs.MachineDir);
    // The text has 18 bytes. The count below looks for that size to prove that the file put aside
    // is this one, unchanged.
    std::ofstream(MachineFile()) << "no database at all";

    const std::string shown = RunEditorOnce();
    // rfind with position 0 asks whether the text starts so; what follows "damaged-" differs from
    // run to run and is not compared.
    EXPECT_EQ(
        shown.rfind("Registry file " + MachineFile() + " is damaged. It was kept as " + MachineFile() + ".damaged-", 0),
        0u)
        << shown;
    // Each box adds one newline, so one newline means one box.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    int aside = 0;
    for (const auto &entry : fs::directory_iterator(Dirs.MachineDir))
        if (entry.path().string().rfind(MachineFile() + ".damaged-", 0) == 0)
            aside += fs::file_size(entry.path()) == 18u;
    EXPECT_EQ(aside, 1);
    // The fresh store holds what the editor wrote at its end.
    EXPECT_NE(Stored().at("MainHtml"), "<none>");
    // The second start finds the fresh store in order and has nothing to report.
    EXPECT_EQ(RunEditorOnce(), "");
}

} // namespace
