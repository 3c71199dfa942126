// The link check's window: progress, Cancel, and the results grouped as broken, moved, unreachable and
// fine, whose rows select their link. It never blocks the window that opened it.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "bookmarks/uLinkChecker.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TLinkCheckWindow : public QDialog
{
public:
    explicit TLinkCheckWindow(QWidget *Parent = nullptr);
    ~TLinkCheckWindow() override;

    // Shows the window and checks the targets, in place of a check still running.
    void Start(std::vector<TCheckTarget> Targets);
    void Cancel();

    TLinkChecker &Checker()
    {
        return *FChecker;
    }

    QTreeWidget *Results() const
    {
        return FResults;
    }

    QPushButton *CancelButton() const
    {
        return FCancel;
    }

    QLabel *Status() const
    {
        return FStatus;
    }

    // A result row was chosen: the link it stands for.
    std::function<void(const TZQURLLinkPtr &Record)> OnSelectRecord;
    // A link was checked: its verdict, for the tree's marks.
    std::function<void(const TZQURLLinkPtr &Record, TLinkState State, const std::string &Tip)> OnChecked;

    // Closing the window (its close box, Escape, Close) ends the check.
    void reject() override;

private:
    void Add(const TLinkCheckResult &Result);
    void Finished(bool Cancelled);
    void ShowProgress();

    TLinkChecker *FChecker;
    QLabel *FStatus;
    QProgressBar *FProgress;
    QTreeWidget *FResults;
    QPushButton *FCancel;
    std::array<QTreeWidgetItem *, 4> FGroups{}; // by TLinkState
    std::vector<TZQURLLinkPtr> FRowRecords;     // by the row's stored number
};

// The colour of a state's badge in the tree.
QColor LinkStateColor(TLinkState State);
