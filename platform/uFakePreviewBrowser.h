// A preview browser for tests: it records every navigation and completes it when the test says so.
#pragma once

#include <string>
#include <vector>

#include <QLabel>
#include <QPointer>

#include "platform/uPreviewBrowser.h"

class TFakePreviewBrowser : public IPreviewBrowser
{
public:
    explicit TFakePreviewBrowser(QWidget *Parent = nullptr);
    ~TFakePreviewBrowser() override;

    QWidget *Widget() override;
    // Records the address, makes it the current page and raises OnBeforeNavigate.
    void Navigate(const std::string &Address) override;
    void GoBack() override;
    void GoForward() override;
    std::string LocationURL() const override;
    std::string LocationName() const override;

    // The page that the last navigation reached reports Title, and OnNavigateComplete is raised.
    void CompleteNavigation(const std::string &Title);

    // Every address handed to Navigate, in order.
    std::vector<std::string> Navigations;

private:
    QPointer<QLabel> FWidget;
    std::vector<std::string> FHistory;
    std::size_t FPosition = 0; // one past the current page in FHistory
    std::string FTitle;
};
