// The editor's whole run: module start-up, the windows, the event loop, and the settings saved at the end.
#include "app/uHWTStartup.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>

#include "app/XWReg.h"
#include "app/uHWTController.h"
#include "app/uHWTForm.h"
#include "platform/uDialogs.h"
#include "platform/uPreviewBrowser.h"
#include "platform/uProgramPath.h"

namespace
{

// The application's top-level handler for failures that escape an event handler outside the command table:
// the message in an error box, and the editor goes on.
class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    std::function<void(const std::exception &)> OnException;

    bool notify(QObject *Receiver, QEvent *Event) override
    {
        try
        {
            return QApplication::notify(Receiver, Event);
        }
        catch (const std::exception &Error)
        {
            if (OnException)
                OnException(Error);
            else
                std::fprintf(stderr, "HWT2: %s\n", Error.what());
        }
        return false;
    }
};

// Before and after the windows there is no main window to own a message box.
void ReportOutsideWindows(const std::exception &Error)
{
    std::fprintf(stderr, "HWT2: %s\n", Error.what());
    QMessageBox::critical(nullptr, "Stravio", QString::fromStdString(Error.what()));
}

} // namespace

int RunEditor(int argc, char **argv, std::function<void(THWTForm &Form)> FirstShown)
{
    // Answered before any window or display is needed, and never taken for a file to open.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::printf("usage: HWT2 [LINKFILE]\n"
                    "Edits a tree of web links kept in an HTML link file; LINKFILE is opened at start.\n"
                    "  --help     show this help and exit\n"
                    "  --version  show the version and exit\n");
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
    {
        std::printf("HWT2 (Stravio) %s\n", STRAVIO_VERSION);
        return 0;
    }
    PreparePreviewBrowserEnvironment();
    TApplication App(argc, argv);
    App.setApplicationName("Stravio");
    App.setDesktopFileName("stravio");
    Q_INIT_RESOURCE(desktop);
    App.setWindowIcon(QIcon(":/desktop/stravio.svg"));

    // Module start-up, before any window exists.
    TDeploymentSettings Deployment;
    std::unique_ptr<TXWReg> WindowStore;
    try
    {
        Deployment = StartDeploymentSettings();
        WindowStore = CreateEditorStore();
    }
    catch (const std::exception &Error)
    {
        ReportOutsideWindows(Error);
        return 1;
    }

    TQtDialogs Dialogs;
    int Status = 0;
    {
        THWTFormSetup Setup;
        Setup.Settings = Deployment.Settings.get();
        Setup.WindowStore = WindowStore.get();
        Setup.Dialogs = &Dialogs;
        Setup.ProgramDir = ProgramFilesDir();
        Setup.StartWarnings = std::move(Deployment.Warnings);
        for (int I = 1; I < argc; ++I)
            Setup.Arguments.emplace_back(argv[I]);
        THWTForm Form(std::move(Setup));
        Dialogs.SetParent(&Form);
        App.OnException = [&Form](const std::exception &Error)
        {
            Form.HandleException(Error);
        };
        Form.ShowMainWindow();
        if (FirstShown)
            QTimer::singleShot(0, &Form, [&Form, &FirstShown] { FirstShown(Form); });
        Status = App.exec();
        App.OnException = nullptr;
        Dialogs.SetParent(nullptr);
    }

    // At program end, after the windows are gone.
    WindowStore.reset();
    try
    {
        Deployment.Settings->Save(*Deployment.Store);
    }
    catch (const std::exception &Error)
    {
        ReportOutsideWindows(Error);
        Status = Status ? Status : 1;
    }
    return Status;
}
