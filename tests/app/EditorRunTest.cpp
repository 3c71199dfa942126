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

class EditorRunTest : public ::testing::Test
{
protected:
    EditorRunTest()
    {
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
        auto Store = CreateEditorStore(Dirs);
        Store->SetActive(true);
        std::map<std::string, std::string> Values;
        for (const char *Name : {"DeployDir", "OldDeployDir", "MainHtml", "HomeFileName"})
            Values[Name] = Store->ReadString("JSSettings", Name, "<none>");
        Values["Filename"] = Store->ReadString("", "Filename", "<none>");
        Values["SaveFilename"] = Store->ReadString("", "SaveFilename", "<none>");
        Values["LinkTreeViewWidth"] = std::to_string(Store->ReadInteger("Forms", "LinkTreeViewWidth", -1));
        return Values;
    }

    void StoreSettings()
    {
        auto Store = CreateEditorStore(Dirs);
        Store->SetActive(true);
        Store->WriteString("JSSettings", "DeployDir", Temp / "site");
        Store->WriteString("JSSettings", "OldDeployDir", Temp / "old-site");
        Store->WriteString("JSSettings", "MainHtml", "main.html");
        Store->WriteString("JSSettings", "HomeFileName", "start.html");
        Store->WriteString("", "Filename", LinkFile);
        Store->WriteString("", "SaveFilename", Temp / "saved.htm");
        Store->WriteInteger("Forms", "LinkTreeViewWidth", 260);
    }

    // Starts the editor in a child process, answers every message box with OK and closes the main window once
    // none is left. Returns the texts of the message boxes, one a line.
    std::string RunEditorOnce()
    {
        const std::string Messages = Temp / "messages.txt";
        fs::remove(Messages);
        const pid_t Child = fork();
        if (Child == 0)
        {
            char Program[] = "HWT2";
            char *Argv[] = {Program, nullptr};
            const int Status =
                RunEditor(1,
                          Argv,
                          [Messages](THWTForm &Form)
                          {
                              auto Poll = std::make_shared<std::function<void()>>();
                              *Poll = [&Form, Messages, Poll]
                              {
                                  if (auto *Box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                                  {
                                      std::ofstream(Messages, std::ios::app) << Box->text().toStdString() << "\n";
                                      Box->accept();
                                      return QTimer::singleShot(10, &Form, *Poll);
                                  }
                                  Form.close();
                              };
                              (*Poll)();
                          });
            _exit(Status);
        }
        int Status = -1;
        waitpid(Child, &Status, 0);
        EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << Status;
        std::ifstream In(Messages);
        std::stringstream Text;
        Text << In.rdbuf();
        return Text.str();
    }

    std::string MachineFile() const
    {
        return Dirs.MachineDir + "/HKEY_LOCAL_MACHINE.db";
    }

    TTempDir Temp;
    TRegistryDirs Dirs;
    std::string LinkFile;
};

TEST_F(EditorRunTest, AStoreWriterKilledMidTransactionLosesNoSettingAcrossAStartAndClose)
{
    StoreSettings();
    const auto Before = Stored();
    ASSERT_EQ(Before.at("LinkTreeViewWidth"), "260");
    ASSERT_TRUE(KillWriterMidTransaction(MachineFile()));

    EXPECT_EQ(RunEditorOnce(), "");
    EXPECT_EQ(Stored(), Before);
    EXPECT_EQ(std::distance(fs::directory_iterator(Dirs.MachineDir), fs::directory_iterator()), 2); // db, journal
}

TEST_F(EditorRunTest, ADamagedStoreIsKeptAsideWithAMessageAndAFreshOneIsStarted)
{
    fs::create_directories(Dirs.MachineDir);
    std::ofstream(MachineFile()) << "no database at all";

    const std::string Shown = RunEditorOnce();
    EXPECT_EQ(
        Shown.rfind("Registry file " + MachineFile() + " is damaged. It was kept as " + MachineFile() + ".damaged-", 0),
        0u)
        << Shown;
    EXPECT_EQ(std::count(Shown.begin(), Shown.end(), '\n'), 1) << Shown;
    int Aside = 0;
    for (const auto &Entry : fs::directory_iterator(Dirs.MachineDir))
        if (Entry.path().string().rfind(MachineFile() + ".damaged-", 0) == 0)
            Aside += fs::file_size(Entry.path()) == 18u;
    EXPECT_EQ(Aside, 1);
    // The fresh store holds what the editor wrote at its end.
    EXPECT_NE(Stored().at("MainHtml"), "<none>");
    EXPECT_EQ(RunEditorOnce(), "");
}

} // namespace
