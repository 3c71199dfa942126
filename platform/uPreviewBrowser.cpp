// The preview browser over Qt WebEngine.
#include "platform/uPreviewBrowser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace
{
// Reports every navigation the engine is about to start, and lets it go ahead.
class TReportingPage : public QWebEnginePage
{
public:
    TReportingPage(IPreviewBrowser &Owner, QObject *Parent)
        : QWebEnginePage(Parent)
        , FOwner(Owner)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType, bool) override
    {
        if (FOwner.OnBeforeNavigate)
            FOwner.OnBeforeNavigate(Url.toString().toStdString());
        return true;
    }

private:
    IPreviewBrowser &FOwner;
};

class TWebEnginePreviewBrowser : public IPreviewBrowser
{
public:
    explicit TWebEnginePreviewBrowser(QWidget *Parent)
        : FView(new QWebEngineView(Parent))
    {
        FView->setPage(new TReportingPage(*this, FView));
        QObject::connect(FView,
                         &QWebEngineView::loadFinished,
                         FView,
                         [this](bool)
                         {
                             // Copied first: the handler may detach itself, which destroys the function being run.
                             auto handler = OnNavigateComplete;
                             if (handler)
                                 handler();
                         });
    }

    // The view goes with the browser, so its page never reports to an owner that is gone.
    ~TWebEnginePreviewBrowser() override
    {
        delete FView.data();
    }

    QWidget *Widget() override
    {
        return FView;
    }

    void Navigate(const std::string &Address) override
    {
        FView->load(QUrl::fromUserInput(QString::fromStdString(Address)));
    }

    void GoBack() override
    {
        if (FView->history()->canGoBack())
            FView->back();
    }

    void GoForward() override
    {
        if (FView->history()->canGoForward())
            FView->forward();
    }

    std::string LocationURL() const override
    {
        return FView->url().toString().toStdString();
    }

    std::string LocationName() const override
    {
        return FView->title().toStdString();
    }

private:
    QPointer<QWebEngineView> FView;
};
} // namespace

void PreparePreviewBrowserEnvironment()
{
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (QCoreApplication::instance() == nullptr)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

std::unique_ptr<IPreviewBrowser> CreateWebEnginePreviewBrowser(QWidget *Parent)
{
    // The engine reads its sandbox switch when the first view starts it, so this is still in time when the
    // program forgot to call it before creating the application.
    PreparePreviewBrowserEnvironment();
    return std::make_unique<TWebEnginePreviewBrowser>(Parent);
}
