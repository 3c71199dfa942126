// The about box: the product name, a credit line, and links to the maker's web page and the author's mail.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class THWTAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit THWTAboutBox(QWidget *Parent = nullptr);

    static constexpr const char *WebAddress = "https://stravio.example.org/";
    static constexpr const char *MailAddress = "stravio@example.org";

    QFrame *Panel;
    QLabel *ProductName;
    QLabel *CreditLabel;
    QLabel *Label1; // the web address
    QLabel *Label2; // the mail address
    QPushButton *BitBtn1;
    QPushButton *OKButton;

    void Label1Click();
    void Label2Click();
    void BitBtn1Click();
    void OKButtonClick();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
