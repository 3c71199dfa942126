// Message boxes and file dialogs: Qt's own, and the scripted answers that tests give.
#include "platform/uDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace
{
QString Q(const std::string &Text)
{
    return QString::fromStdString(Text);
}

// An empty name is how Qt's file dialogs report a cancel, so it becomes nullopt here. Callers can
// then tell a cancel from a choice without looking at the text.
std::optional<std::string> Chosen(const QString &Name)
{
    if (Name.isEmpty())
        return std::nullopt;
    return Name.toStdString();
}
} // namespace

void ShowWarning(IDialogs &Dialogs, const std::string &Text)
{
    Dialogs.MessageBox("Warning", Text, TMessageKind::Warning, TMessageButtons::Ok);
}

bool AskConfirmation(IDialogs &Dialogs, const std::string &Text)
{
    return Dialogs.MessageBox("Confirmation", Text, TMessageKind::Question, TMessageButtons::OkCancel);
}

// --- TQtDialogs --------------------------------------------------------------------------------------------

bool TQtDialogs::MessageBox(const std::string &Title,
                            const std::string &Text,
                            TMessageKind Kind,
                            TMessageButtons Buttons)
{
    // The switch has a case for each kind and no default, so a compiler that warns about unhandled
    // enumerators points here when a kind is added. Until then the new kind would show the
    // Information icon.
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (Kind)
    {
    case TMessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case TMessageKind::Warning:
        icon = QMessageBox::Warning;
        break;
    case TMessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    case TMessageKind::Question:
        icon = QMessageBox::Question;
        break;
    }
    // Any value other than Ok gives OK and Cancel, SaveDiscardCancel included. The three-way
    // question has its own box in AskSave, because a bool cannot carry three answers.
    QMessageBox::StandardButtons buttons =
        Buttons == TMessageButtons::Ok ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel;
    QMessageBox box(icon, Q(Title), Q(Text), buttons, FParent);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape or closing the window counts as Cancel when there is a Cancel button, so it returns
    // false. With OK alone, Qt takes that single button as the escape button and the result is
    // true.
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string>
TQtDialogs::OpenFileName(const std::string &Title, const std::string &Filter, const std::string &Directory)
{
    return Chosen(QFileDialog::getOpenFileName(FParent, Q(Title), Q(Directory), Q(Filter)));
}

std::optional<std::string>
TQtDialogs::SaveFileName(const std::string &Title, const std::string &Filter, const std::string &Directory)
{
    return Chosen(QFileDialog::getSaveFileName(FParent, Q(Title), Q(Directory), Q(Filter)));
}

std::optional<std::string> TQtDialogs::ExistingDirectory(const std::string &Title, const std::string &Directory)
{
    return Chosen(QFileDialog::getExistingDirectory(FParent, Q(Title), Q(Directory)));
}

// Qt's input dialog hands back the chosen text, not its row, so the position is found by searching
// the list again. With {"a", "b", "c"} and "b" chosen, the result is 1. Equal texts share the
// position of the first, so the items should be distinct.
std::optional<std::size_t>
TQtDialogs::ChooseItem(const std::string &Title, const std::string &Label, const std::vector<std::string> &Items)
{
    QStringList list;
    for (const std::string &item : Items)
        list << Q(item);
    bool ok = false;
    // The list opens on row 0 and is not editable, so the returned text is one of the items. The
    // ok flag is what tells a cancel apart, since the text alone does not.
    QString chosen = QInputDialog::getItem(FParent, Q(Title), Q(Label), list, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    qsizetype at = list.indexOf(chosen);
    return at < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(at));
}

// Builds the box by hand instead of going through MessageBox, because the three buttons need their
// own captions, a default and an escape button.
TSaveChoice TQtDialogs::AskSave(const std::string &Title, const std::string &Text)
{
    QMessageBox box(QMessageBox::Warning,
                    Q(Title),
                    Q(Text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    FParent);
    // The object name lets code find this box with findChild, whatever its title or text.
    box.setObjectName("SaveChangesBox");
    // Every answer has its own key.
    box.button(QMessageBox::Save)->setText("&Save");
    box.button(QMessageBox::Discard)->setText("&Discard");
    box.button(QMessageBox::Cancel)->setText("&Cancel");
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    // Anything that is neither Save nor Discard means Cancel, closing the window included, so an
    // unclear answer keeps the document open.
    switch (box.exec())
    {
    case QMessageBox::Save:
        return TSaveChoice::Save;
    case QMessageBox::Discard:
        return TSaveChoice::Discard;
    default:
        return TSaveChoice::Cancel;
    }
}

// --- TScriptedDialogs --------------------------------------------------------------------------------------

bool TScriptedDialogs::MessageBox(const std::string &Title,
                                  const std::string &Text,
                                  TMessageKind Kind,
                                  TMessageButtons Buttons)
{
    // The question is recorded before the queue is looked at, so it shows up in Messages even when
    // the default answer is given.
    Messages.push_back({Title, Text, Kind, Buttons});
    if (MessageAnswers.empty())
        return true;
    bool answer = MessageAnswers.front();
    MessageAnswers.pop_front();
    return answer;
}

// Shared by the three file questions, so their answers come from one queue in the order asked,
// whatever their kind. An entry may itself be nullopt: {"a.htm", nullopt} answers the first
// question with a file and cancels the second.
std::optional<std::string> TScriptedDialogs::NextFileAnswer(TFileQuestion Question)
{
    FileQuestions.push_back(std::move(Question));
    if (FileAnswers.empty())
        return std::nullopt;
    std::optional<std::string> answer = FileAnswers.front();
    FileAnswers.pop_front();
    return answer;
}

std::optional<std::string>
TScriptedDialogs::OpenFileName(const std::string &Title, const std::string &Filter, const std::string &Directory)
{
    return NextFileAnswer({"open", Title, Filter, Directory});
}

std::optional<std::string>
TScriptedDialogs::SaveFileName(const std::string &Title, const std::string &Filter, const std::string &Directory)
{
    return NextFileAnswer({"save", Title, Filter, Directory});
}

std::optional<std::string> TScriptedDialogs::ExistingDirectory(const std::string &Title, const std::string &Directory)
{
    // A directory question has no filter, so that field is recorded as empty.
    return NextFileAnswer({"directory", Title, "", Directory});
}

// Records the offered items but not the title or label. The queued position is returned as it is,
// without a check against the number of items, so a test must queue one that fits.
std::optional<std::size_t>
TScriptedDialogs::ChooseItem(const std::string &, const std::string &, const std::vector<std::string> &Items)
{
    ChoiceQuestions.push_back(Items);
    if (ChoiceAnswers.empty())
        return std::nullopt;
    std::optional<std::size_t> answer = ChoiceAnswers.front();
    ChoiceAnswers.pop_front();
    return answer;
}

// The question goes into Messages with the ordinary boxes and can be told apart by its
// SaveDiscardCancel buttons. Its answer comes from SaveAnswers, so it uses up nothing from
// MessageAnswers.
TSaveChoice TScriptedDialogs::AskSave(const std::string &Title, const std::string &Text)
{
    Messages.push_back({Title, Text, TMessageKind::Question, TMessageButtons::SaveDiscardCancel});
    if (SaveAnswers.empty())
        return TSaveChoice::Discard;
    TSaveChoice answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}
