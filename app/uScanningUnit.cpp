// The progress window: shows which directory a scan is working in.
#include "app/uScanningUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TScanningForm::TScanningForm(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("ScanningForm");
    setWindowTitle("Scanning");
    resize(684, 122);
    setModal(false);

    ScanningLabel = new QLabel("Now Scanning Dir", this);
    ScanningLabel->setObjectName("ScanningLabel");
    QFont Larger = ScanningLabel->font();
    Larger.setPointSizeF(Larger.pointSizeF() * 1.4);
    ScanningLabel->setFont(Larger);
    DirLabel = new QLabel(this);
    DirLabel->setObjectName("DirLabel");
    DirLabel->setTextFormat(Qt::PlainText);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setObjectName("CancelButton");

    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(ScanningLabel);
    Layout->addWidget(DirLabel);
    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(CancelButton);
    Layout->addLayout(Buttons);

    connect(CancelButton, &QPushButton::clicked, this, &TScanningForm::CancelButtonClick);
}

void TScanningForm::ShowDir(const std::string &Dir)
{
    DirLabel->setText(QString::fromStdString(Dir));
}

void TScanningForm::CancelButtonClick()
{
    close();
}
