// The about box: the product name, a credit line, and links to the maker's web page and the author's mail.
#include "app/uHWTAbout.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/StringFns.h"

namespace
{

QLabel *LargerLabel(const char *Text, QWidget *Parent)
{
    auto *Label = new QLabel(Text, Parent);
    QFont Font = Label->font();
    Font.setPointSizeF(Font.pointSizeF() * 1.6);
    Label->setFont(Font);
    return Label;
}

// Blue and underlined, with a hand cursor: it reads as a web link and opens on a click.
QLabel *LinkLabel(const char *Text, QWidget *Parent)
{
    auto *Label = new QLabel(Text, Parent);
    Label->setTextFormat(Qt::PlainText);
    QFont Font = Label->font();
    Font.setUnderline(true);
    Label->setFont(Font);
    QPalette Palette = Label->palette();
    Palette.setColor(QPalette::WindowText, Qt::blue);
    Label->setPalette(Palette);
    Label->setCursor(Qt::PointingHandCursor);
    return Label;
}

} // namespace

THWTAboutBox::THWTAboutBox(QWidget *Parent)
    : QDialog(Parent)
{
    setObjectName("HWTAboutBox");
    setWindowTitle("About");
    setFixedSize(542, 264);

    Panel = new QFrame(this);
    Panel->setFrameShape(QFrame::Panel);
    Panel->setFrameShadow(QFrame::Sunken);
    ProductName = LargerLabel("Stravio 2.2", Panel);
    ProductName->setObjectName("ProductName");
    CreditLabel = LargerLabel("Written by the Stravio developers", Panel);
    CreditLabel->setObjectName("CreditLabel");
    auto *LicenseLabel = new QLabel("Free software under the MIT License", Panel);
    LicenseLabel->setObjectName("LicenseLabel");
    Label1 = LinkLabel(WebAddress, Panel);
    Label1->setObjectName("Label1");
    Label2 = LinkLabel(MailAddress, Panel);
    Label2->setObjectName("Label2");
    BitBtn1 = new QPushButton("Close", Panel);
    BitBtn1->setObjectName("BitBtn1");
    QFont Bold = BitBtn1->font();
    Bold.setBold(true);
    BitBtn1->setFont(Bold);
    BitBtn1->setAutoDefault(false);

    auto *PanelLayout = new QVBoxLayout(Panel);
    PanelLayout->addWidget(ProductName, 0, Qt::AlignHCenter);
    PanelLayout->addWidget(CreditLabel, 0, Qt::AlignHCenter);
    PanelLayout->addWidget(LicenseLabel, 0, Qt::AlignHCenter);
    PanelLayout->addStretch(1);
    PanelLayout->addWidget(Label1, 0, Qt::AlignHCenter);
    PanelLayout->addWidget(Label2, 0, Qt::AlignHCenter);
    PanelLayout->addStretch(1);
    PanelLayout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(4, 4, 4, 4);
    Layout->addWidget(Panel);

    // Out of sight but the default button with the focus, so that Enter closes the box.
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setGeometry(-200, -200, 75, 25);

    Label1->installEventFilter(this);
    Label2->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &THWTAboutBox::BitBtn1Click);
    connect(OKButton, &QPushButton::clicked, this, &THWTAboutBox::OKButtonClick);
}

void THWTAboutBox::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    OKButton->setFocus();
}

bool THWTAboutBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
    {
        if (Watched == Label1)
            Label1Click();
        else if (Watched == Label2)
            Label2Click();
    }
    return QDialog::eventFilter(Watched, Event);
}

void THWTAboutBox::Label1Click()
{
    ShellOpen(WebAddress);
}

void THWTAboutBox::Label2Click()
{
    ShellOpen(std::string("mailto:") + MailAddress);
}

void THWTAboutBox::BitBtn1Click()
{
    close();
}

void THWTAboutBox::OKButtonClick()
{
    close();
}
