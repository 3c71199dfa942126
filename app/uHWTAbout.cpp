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

// Builds a fixed-size box with centred texts, two of them links, and two buttons that both close
// it. A QLabel has no click signal, so the box installs itself as event filter on the link labels
// and turns a left button release into Label1Click or Label2Click, which pass the address to
// ShellOpen. One button is visible; the other lies outside the box and exists to catch Enter, for
// which showEvent gives it the focus.
QLabel *LargerLabel(const char *Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    label->setFont(font);
    return label;
}

// Blue and underlined, with a hand cursor: it reads as a web link and opens on a click.
QLabel *LinkLabel(const char *Text, QWidget *Parent)
{
    auto *label = new QLabel(Text, Parent);
    // Plain text keeps QLabel from guessing that an address is markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setUnderline(true);
    label->setFont(font);
    QPalette palette = label->palette();
    // WindowText is the palette role in which a QLabel draws its text.
    palette.setColor(QPalette::WindowText, Qt::blue);
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    return label;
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
    auto *licenseLabel = new QLabel("Free software under the MIT License", Panel);
    licenseLabel->setObjectName("LicenseLabel");
    Label1 = LinkLabel(WebAddress, Panel);
    Label1->setObjectName("Label1");
    Label2 = LinkLabel(MailAddress, Panel);
    Label2->setObjectName("Label2");
    BitBtn1 = new QPushButton("Close", Panel);
    BitBtn1->setObjectName("BitBtn1");
    QFont bold = BitBtn1->font();
    bold.setBold(true);
    BitBtn1->setFont(bold);
    // An auto-default button becomes the default one while it has the focus; this one leaves that
    // part to OKButton.
    BitBtn1->setAutoDefault(false);

    auto *panelLayout = new QVBoxLayout(Panel);
    panelLayout->addWidget(ProductName, 0, Qt::AlignHCenter);
    panelLayout->addWidget(CreditLabel, 0, Qt::AlignHCenter);
    panelLayout->addWidget(licenseLabel, 0, Qt::AlignHCenter);
    panelLayout->addStretch(1);
    panelLayout->addWidget(Label1, 0, Qt::AlignHCenter);
    panelLayout->addWidget(Label2, 0, Qt::AlignHCenter);
    panelLayout->addStretch(1);
    panelLayout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Panel);

    // Out of sight but the default button with the focus, so that Enter closes the box.
    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    // Moved away rather than hidden, since a hidden widget cannot take the focus. It is in no
    // layout, so nothing moves it back: its right edge ends at -200 + 75 = -125.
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
    // The type is tested before the cast, because only a mouse event may be read as QMouseEvent.
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
    {
        if (Watched == Label1)
            Label1Click();
        else if (Watched == Label2)
            Label2Click();
    }
    // The event is passed on even after a click was handled, so the label still gets it.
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
    // Closing only hides the box, so the same object can be shown again.
    close();
}

void THWTAboutBox::OKButtonClick()
{
    close();
}
