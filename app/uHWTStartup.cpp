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
        catch (const std::exception &error)
        {
            if (OnException)
                OnException(error);
            else
                std::fprintf(stderr, "HWT2: %s\n", error.what());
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
    TApplication app(argc, argv);
    app.setApplicationName("Stravio");
    app.setDesktopFileName("stravio");
    Q_INIT_RESOURCE(desktop);
    app.setWindowIcon(QIcon(":/desktop/stravio.svg"));

    // Module start-up, before any window exists.
    TDeploymentSettings deployment;
    std::unique_ptr<TXWReg> windowStore;
    try
    {
        deployment = StartDeploymentSettings();
        windowStore = CreateEditorStore();
    }
    catch (const std::exception &error)
    {
        ReportOutsideWindows(error);
        return 1;
    }

    TQtDialogs dialogs;
    int status = 0;
    {
        THWTFormSetup setup;
        setup.Settings = deployment.Settings.get();
        setup.WindowStore = windowStore.get();
        setup.Dialogs = &dialogs;
        setup.ProgramDir = ProgramFilesDir();
        setup.StartWarnings = std::move(deployment.Warnings);
        for (int i = 1; i < argc; ++i)
            setup.Arguments.emplace_back(argv[i]);
        THWTForm form(std::move(setup));
        dialogs.SetParent(&form);
        app.OnException = [&form](const std::exception &Error)
        {
            form.HandleException(Error);
        };
        form.ShowMainWindow();
        if (FirstShown)
            QTimer::singleShot(0, &form, [&form, &FirstShown] { FirstShown(form); });
        status = app.exec();
        app.OnException = nullptr;
        dialogs.SetParent(nullptr);
    }

    // At program end, after the windows are gone.
    windowStore.reset();
    try
    {
        deployment.Settings->Save(*deployment.Store);
    }
    catch (const std::exception &error)
    {
        ReportOutsideWindows(error);
        status = status ? status : 1;
    }
    return status;
}
