// The link check's window: a thin view over the checker's results.
#include "bookmarks/uLinkCheckWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace
{
// Shows a check's results as they come: the checker's callbacks, set in the constructor, add a row
// under its state's group and refresh the counts, and both ways a check ends pass through
// Finished. The numeric value of TLinkState indexes the captions here and the groups, so the
// orders must agree. Each row stores a number into FRowRecords, which leads a selected row back to
// its record.
const char *const GroupCaptions[] = {"Broken", "Moved", "Unreachable", "Fine"};

QString Q(const std::string &Text)
{
    return QString::fromStdString(Text);
}
} // namespace

QColor LinkStateColor(TLinkState State)
{
    switch (State)
    {
    case TLinkState::Broken:
        return QColor(200, 30, 30);
    case TLinkState::Moved:
        return QColor(30, 90, 220);
    case TLinkState::Unreachable:
        return QColor(230, 140, 0);
    case TLinkState::Fine:
        break;
    }
    return QColor(30, 160, 60);
}

TLinkCheckWindow::TLinkCheckWindow(QWidget *Parent)
    : QDialog(Parent)
    , FChecker(new TLinkChecker(this))
    , FStatus(new QLabel(this))
    , FProgress(new QProgressBar(this))
    , FResults(new QTreeWidget(this))
    , FCancel(new QPushButton("Cancel", this))
{
    setObjectName("LinkCheckWindow");
    setWindowTitle("Check Links");
    setModal(false);
    resize(720, 420);
    FResults->setObjectName("LinkCheckResults");
    FResults->setHeaderLabels({"Link", "Address", "Result"});
    FResults->setRootIsDecorated(true);
    FResults->header()->setStretchLastSection(true);
    for (std::size_t i = 0; i < FGroups.size(); ++i)
    {
        FGroups[i] = new QTreeWidgetItem(FResults, {GroupCaptions[i]});
        FGroups[i]->setForeground(0, LinkStateColor(static_cast<TLinkState>(i)));
        FGroups[i]->setExpanded(true);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FStatus);
    layout->addWidget(FProgress);
    layout->addWidget(FResults, 1);
    layout->addWidget(FCancel, 0, Qt::AlignRight);

    connect(FCancel,
            &QPushButton::clicked,
            this,
            [this]
            {
                // One button serves both ends: it stops a running check and leaves the window
                // open, and closes the window once nothing runs.
                if (FChecker->Running())
                    Cancel();
                else
                    reject();
            });
    connect(FResults,
            &QTreeWidget::currentItemChanged,
            this,
            [this](QTreeWidgetItem *Item)
            {
                // Group headings have no parent and stand for no link; the item is null when the
                // current row goes away.
                if (!Item || !Item->parent() || !OnSelectRecord)
                    return;
                OnSelectRecord(FRowRecords[Item->data(0, Qt::UserRole).toULongLong()]);
            });
    FChecker->OnResult = [this](const TLinkCheckResult &Result)
    {
        Add(Result);
    };
    FChecker->OnFinished = [this](bool Cancelled)
    {
        Finished(Cancelled);
    };
}

TLinkCheckWindow::~TLinkCheckWindow()
{
    // The checker is a child object, deleted by the base destructor after this window's own
    // members are gone, so it must not call back into them.
    FChecker->OnResult = nullptr;
    FChecker->OnFinished = nullptr;
}

void TLinkCheckWindow::Start(std::vector<TCheckTarget> Targets)
{
    // Ending a running check raises OnFinished, which writes the cancelled text and Close; the
    // lines below then set the window up anew.
    FChecker->Cancel();
    // The rows go before their records: removing them can change the current item, and its handler
    // looks up FRowRecords.
    for (QTreeWidgetItem *group : FGroups)
        qDeleteAll(group->takeChildren());
    FRowRecords.clear();
    FProgress->setRange(0, static_cast<int>(Targets.size()));
    FProgress->setValue(0);
    FCancel->setText("Cancel");
    show();
    raise();
    FChecker->Start(std::move(Targets));
    ShowProgress();
    if (!FChecker->Running())
        Finished(false);
}

void TLinkCheckWindow::Cancel()
{
    FChecker->Cancel();
}

void TLinkCheckWindow::Add(const TLinkCheckResult &Result)
{
    const TCheckTarget &target = FChecker->Targets()[Result.Index];
    const std::string title =
        target.Record && !target.Record->Title.empty() ? target.Record->Title.str() : target.Address;
    auto *row = new QTreeWidgetItem(FGroups[static_cast<std::size_t>(Result.State)],
                                    {Q(title), Q(target.Address), Q(Result.Detail)});
    // The number is the index that the push_back below fills, 0 for the first row.
    row->setData(0, Qt::UserRole, static_cast<qulonglong>(FRowRecords.size()));
    FRowRecords.push_back(target.Record);
    if (OnChecked)
        OnChecked(target.Record, Result.State, std::string(LinkStateName(Result.State)) + ": " + Result.Detail);
    ShowProgress();
}

void TLinkCheckWindow::ShowProgress()
{
    FProgress->setValue(static_cast<int>(FChecker->DoneCount()));
    for (std::size_t i = 0; i < FGroups.size(); ++i)
        FGroups[i]->setText(0, QString("%1 (%2)").arg(GroupCaptions[i]).arg(FGroups[i]->childCount()));
    FStatus->setText(QString("Checked %1 of %2 links")
                         .arg(FChecker->DoneCount())
                         .arg(static_cast<qulonglong>(FChecker->Targets().size())));
}

void TLinkCheckWindow::Finished(bool Cancelled)
{
    // Rewrites the status line first, so the suffix is added to a fresh text.
    ShowProgress();
    if (Cancelled)
        FStatus->setText(FStatus->text() + " (cancelled)");
    FCancel->setText("Close");
}

void TLinkCheckWindow::reject()
{
    // The base class only hides the dialog, so a check left alone would go on unseen.
    FChecker->Cancel();
    QDialog::reject();
}
