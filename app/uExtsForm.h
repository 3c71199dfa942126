// The extension dialog: chooses the file extensions that a directory scan accepts.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TZQDirScan;

class TExtsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TExtsForm(QWidget *Parent = nullptr);

    // The scanner whose accepted extensions OK replaces; nothing is handed on while unbound.
    void Bind(TZQDirScan *Scanner)
    {
        FScanner = Scanner;
    }

    // Shows the dialog modally; true only when this showing ended with OK.
    bool Execute();

    bool Result() const
    {
        return FResult;
    }

    // The entries of the list, in order.
    std::vector<std::string> Entries() const;

    QListWidget *AcceptListBox;
    QLineEdit *AcceptedEdit;
    QPushButton *Button1;
    QPushButton *DeleteButton;
    QPushButton *OkBitBtn;
    QPushButton *CancelBitBtn;
    QLabel *Label1;

    void AcceptListBoxClick();
    void AcceptedEditChange();
    void Button1Click();
    void DeleteButtonClick();
    void OkBitBtnClick();
    void CancelBitBtnClick();

private:
    TZQDirScan *FScanner = nullptr;
    bool FResult = false;
};
