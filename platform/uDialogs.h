// The seam for message boxes and file dialogs: the editor asks through it, the real one shows Qt's
// dialogs, and tests answer through the scripted one.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

enum class TMessageKind
{
    Information,
    Warning,
    Error,
    Question,
};

enum class TMessageButtons
{
    Ok,
    OkCancel,
    SaveDiscardCancel,
};

// The answers to "Save changes to ...?".
enum class TSaveChoice
{
    Save,
    Discard,
    Cancel,
};

class IDialogs
{
public:
    virtual ~IDialogs() = default;

    // Shows a message box; true when the user chose OK.
    virtual bool
    MessageBox(const std::string &Title, const std::string &Text, TMessageKind Kind, TMessageButtons Buttons) = 0;
    // A file to open, a file to save to, or a directory; none when the user cancelled. Filter is in Qt's
    // form ("Web pages (*.htm *.html)"), empty for any file.
    virtual std::optional<std::string>
    OpenFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) = 0;
    virtual std::optional<std::string>
    SaveFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) = 0;
    virtual std::optional<std::string> ExistingDirectory(const std::string &Title, const std::string &Directory) = 0;
    // One of Items, by its position; none when the user cancelled.
    virtual std::optional<std::size_t>
    ChooseItem(const std::string &Title, const std::string &Label, const std::vector<std::string> &Items) = 0;
    // The question before a modified document is left: Save, Discard or Cancel.
    virtual TSaveChoice AskSave(const std::string &Title, const std::string &Text) = 0;
};

// "Warning" with an OK button.
void ShowWarning(IDialogs &Dialogs, const std::string &Text);
// "Confirmation" with OK and Cancel; true for OK.
bool AskConfirmation(IDialogs &Dialogs, const std::string &Text);

// Qt's message boxes and file dialogs, parented to a window.
class TQtDialogs : public IDialogs
{
public:
    explicit TQtDialogs(QWidget *Parent = nullptr)
        : FParent(Parent)
    {
    }

    void SetParent(QWidget *Parent)
    {
        FParent = Parent;
    }

    bool
    MessageBox(const std::string &Title, const std::string &Text, TMessageKind Kind, TMessageButtons Buttons) override;
    std::optional<std::string>
    OpenFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) override;
    std::optional<std::string>
    SaveFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) override;
    std::optional<std::string> ExistingDirectory(const std::string &Title, const std::string &Directory) override;
    std::optional<std::size_t>
    ChooseItem(const std::string &Title, const std::string &Label, const std::vector<std::string> &Items) override;
    TSaveChoice AskSave(const std::string &Title, const std::string &Text) override;

private:
    QWidget *FParent;
};

// Answers from queues that a test fills, and records every question asked. An empty queue answers OK to
// a message box, Discard to the save question, and cancels a file dialog.
class TScriptedDialogs : public IDialogs
{
public:
    struct TShownMessage
    {
        std::string Title;
        std::string Text;
        TMessageKind Kind;
        TMessageButtons Buttons;
    };

    struct TFileQuestion
    {
        std::string What; // "open", "save" or "directory"
        std::string Title;
        std::string Filter;
        std::string Directory;
    };

    bool
    MessageBox(const std::string &Title, const std::string &Text, TMessageKind Kind, TMessageButtons Buttons) override;
    std::optional<std::string>
    OpenFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) override;
    std::optional<std::string>
    SaveFileName(const std::string &Title, const std::string &Filter, const std::string &Directory) override;
    std::optional<std::string> ExistingDirectory(const std::string &Title, const std::string &Directory) override;
    std::optional<std::size_t>
    ChooseItem(const std::string &Title, const std::string &Label, const std::vector<std::string> &Items) override;

    TSaveChoice AskSave(const std::string &Title, const std::string &Text) override;

    std::deque<bool> MessageAnswers;
    std::deque<TSaveChoice> SaveAnswers;
    // An empty queue cancels a choice.
    std::deque<std::optional<std::size_t>> ChoiceAnswers;
    std::vector<std::vector<std::string>> ChoiceQuestions; // the items offered
    std::deque<std::optional<std::string>> FileAnswers;
    std::vector<TShownMessage> Messages;
    std::vector<TFileQuestion> FileQuestions;

private:
    std::optional<std::string> NextFileAnswer(TFileQuestion Question);
};
