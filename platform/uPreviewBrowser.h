// The preview browser: what the main frame needs of an embedded web browser, and the real one over
// Qt WebEngine.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QWidget;

class IPreviewBrowser
{
public:
    virtual ~IPreviewBrowser() = default;

    // The widget that shows the pages; the owner places it in its layout.
    virtual QWidget *Widget() = 0;

    // Loads an address given as text: a web address, with or without its scheme, or a local path.
    virtual void Navigate(const std::string &Address) = 0;
    // One page back or forward; nothing happens when there is no page to go to.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;

    virtual std::string LocationURL() const = 0;
    // The current page's title as the browser reports it.
    virtual std::string LocationName() const = 0;

    // The address about to be loaded, for every navigation the browser starts (frames included).
    std::function<void(const std::string &Address)> OnBeforeNavigate;
    // A navigation has finished. Assign and reset it at any time to attach and detach a handler.
    std::function<void()> OnNavigateComplete;
};

// Call before the QApplication is created: Qt WebEngine wants shared OpenGL contexts, and its sandbox is
// switched off when, and only when, the program runs as root (Chromium refuses to start sandboxed then).
void PreparePreviewBrowserEnvironment();

// The real browser, a QWebEngineView.
std::unique_ptr<IPreviewBrowser> CreateWebEnginePreviewBrowser(QWidget *Parent);
