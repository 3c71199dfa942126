// A preview browser for tests: navigations are recorded and completed on request.
#include "platform/uFakePreviewBrowser.h"

#include <QLabel>

TFakePreviewBrowser::TFakePreviewBrowser(QWidget *Parent)
    : FWidget(new QLabel(Parent))
{
}

// The QPointer turns null when a parent widget has already deleted the label, and deleting null
// does nothing.
TFakePreviewBrowser::~TFakePreviewBrowser()
{
    delete FWidget.data();
}

QWidget *TFakePreviewBrowser::Widget()
{
    return FWidget;
}

void TFakePreviewBrowser::Navigate(const std::string &Address)
{
    Navigations.push_back(Address);
    // Drops the pages ahead of the current one, as a browser does. With A, B, C and two steps
    // back, FPosition is 1, and navigating to D leaves A, D with FPosition 2.
    FHistory.resize(FPosition);
    FHistory.push_back(Address);
    FPosition = FHistory.size();
    FTitle.clear();
    FWidget->setText(QString::fromStdString(Address));
    if (OnBeforeNavigate)
        OnBeforeNavigate(Address);
}

void TFakePreviewBrowser::GoBack()
{
    if (FPosition > 1)
    {
        --FPosition;
        if (OnBeforeNavigate)
            OnBeforeNavigate(FHistory[FPosition - 1]);
    }
}

void TFakePreviewBrowser::GoForward()
{
    if (FPosition < FHistory.size())
    {
        ++FPosition;
        if (OnBeforeNavigate)
            OnBeforeNavigate(FHistory[FPosition - 1]);
    }
}

std::string TFakePreviewBrowser::LocationURL() const
{
    return FPosition > 0 ? FHistory[FPosition - 1] : std::string();
}

std::string TFakePreviewBrowser::LocationName() const
{
    return FTitle;
}

void TFakePreviewBrowser::CompleteNavigation(const std::string &Title)
{
    FTitle = Title;
    // Runs a copy, so a handler may reset OnNavigateComplete without destroying the function that
    // is executing.
    auto handler = OnNavigateComplete;
    if (handler)
        handler();
}
