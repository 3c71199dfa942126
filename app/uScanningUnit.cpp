// The progress window: shows which directory a scan is working in.
#include "app/uScanningUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a small modeless dialog whose widgets are children of the form, so Qt deletes them with
// it. ShowDir replaces the label's text, and the button's click closes the window.
TScanningForm::TScanningForm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("ScanningForm");
    setWindowTitle("Scanning");
    resize(684, 122);
    setModal(false);

    ScanningLabel = new QLabel("Now Scanning Dir", this);
    ScanningLabel->setObjectName("ScanningLabel");
    QFont larger = ScanningLabel->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.4);
    ScanningLabel->setFont(larger);
    DirLabel = new QLabel(this);
    DirLabel->setObjectName("DirLabel");
    // Without this the label guesses the format, and a directory name that looks like markup would
    // be shown as rich text.
    DirLabel->setTextFormat(Qt::PlainText);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ScanningLabel);
    layout->addWidget(DirLabel);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);

    connect(CancelButton, &QPushButton::clicked, this, &TScanningForm::CancelButtonClick);
}

void TScanningForm::ShowDir(const std::string &Dir)
{
    // fromStdString reads the bytes as UTF-8.
    DirLabel->setText(QString::fromStdString(Dir));
}

void TScanningForm::CancelButtonClick()
{
    // Nothing here makes closing delete the form.
    close();
}
