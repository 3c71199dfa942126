// The editor's commands as data: one row per command with its caption, hint, picture, shortcut, handler and
// enabling rule, and the lists of commands that make up the main menu, the popup menu and the toolbar.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include <QKeySequence>

class THWTForm;

// Every command of the editor, in the order of the table's rows. About stays last.
enum class TCommand
{
    New,
    Open,
    SaveDef,
    Save,
    Exit,
    NewLink,
    NewFolder,
    Delete,
    Cut,
    Paste,
    Rename,
    Publish,
    Preview,
    Change,
    Scan,
    ReadFromFile,
    SaveNode,
    ExportBookmarks,
    ExportNodeBookmarks,
    ImportBrowser,
    CheckLinks,
    Undo,
    Redo,
    Find,
    FindDuplicates,
    SortFolder,
    SortFolderDeep,
    Help,
    About,
};

inline constexpr std::size_t CommandCount = static_cast<std::size_t>(TCommand::About) + 1;

// What the enabling rules look at.
struct TSelectionFacts
{
    bool CanScanSelection = false;
    bool IsFolderSelected = false;
    bool IsRootSelected = false;
    bool Scanning = false;
    bool CanUndo = false;
    bool CanRedo = false;
    bool PasteArmed = false; // a Cut that no successful Paste has used up yet
};

using TEnablingRule = bool (*)(const TSelectionFacts &Facts);

struct TCommandRow
{
    TCommand Id;
    const char *Name;    // the action's object name
    const char *Caption; // of its main-menu entry
    const char *Hint;
    int Picture;         // -1: none
    QKeyCombination Key; // Qt::Key_unknown: none
    void (THWTForm::*Handler)();
    TEnablingRule Enabled; // the command with its main-menu entry and shortcuts
    // The desktop's own key for the command, beside the F-key.
    QKeySequence::StandardKey Standard = QKeySequence::UnknownKey;
    // The popup entry's and the toolbar button's rule where it differs from the command's.
    TEnablingRule ButtonEnabled = nullptr;
};

std::span<const TCommandRow> CommandRows();
const TCommandRow &CommandRow(TCommand Command);

// Whether the command, with its main-menu entry and its shortcuts, is enabled.
bool CommandEnabled(TCommand Command, const TSelectionFacts &Facts);
// Whether the command's popup entry and toolbar button are enabled.
bool ButtonEnabled(TCommand Command, const TSelectionFacts &Facts);

// A list of commands in groups; a separator line (on the toolbar a spacer) parts two groups.
using TCommandGroups = std::vector<std::vector<TCommand>>;

struct TMenuRow
{
    const char *Caption;
    TCommandGroups Groups;
    // A top-level entry that runs this command instead of opening a menu.
    std::optional<TCommand> Runs = std::nullopt;
};

// The popup menu's entries have captions of their own.
struct TPopupEntry
{
    const char *Caption;
    TCommand Command;
};

const std::vector<TMenuRow> &MainMenuRows();
const std::vector<std::vector<TPopupEntry>> &PopupGroups();
const TCommandGroups &ToolbarGroups();
