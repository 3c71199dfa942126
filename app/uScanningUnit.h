// The progress window: shows which directory a scan is working in.
#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QPushButton;

class TScanningForm : public QDialog
{
    Q_OBJECT
public:
    explicit TScanningForm(QWidget *Parent = nullptr);

    // The directory the scan has reached; the label keeps it until the next one.
    void ShowDir(const std::string &Dir);

    QLabel *ScanningLabel;
    QLabel *DirLabel;
    QPushButton *CancelButton;

    // Closes the window only; the scan goes on to its end.
    void CancelButtonClick();
};
