// The editor's command table, its enabling rules, and the lists that make up the menus and the toolbar.
#include "app/uCommandTable.h"

#include <iterator>

#include "app/uHWTForm.h"

namespace
{

// --- Enabling rules ----------------------------------------------------------------------------------------

bool Always(const TSelectionFacts &)
{
    // Commands without a condition still need a real rule, as RowsInOrder() rejects a null
    // Enabled.
    return true;
}

// Commands that change the tree: off while a scan fills it, since its progress window repaints meanwhile.
bool NotScanning(const TSelectionFacts &Facts)
{
    return !Facts.Scanning;
}

// Read from file, Save to file and the folder's bookmark commands.
bool FolderSelected(const TSelectionFacts &Facts)
{
    return !Facts.Scanning && Facts.IsFolderSelected;
}

// Cut and Delete: the root stays.
bool NotRootSelected(const TSelectionFacts &Facts)
{
    return !Facts.Scanning && !Facts.IsRootSelected;
}

bool PasteArmed(const TSelectionFacts &Facts)
{
    // The rule needs both: during a scan Paste is off even though a cut node is still waiting.
    return !Facts.Scanning && Facts.PasteArmed;
}

bool CanUndo(const TSelectionFacts &Facts)
{
    // Undo changes the tree, so a scan blocks it even when there is something to undo.
    return !Facts.Scanning && Facts.CanUndo;
}

bool CanRedo(const TSelectionFacts &Facts)
{
    return !Facts.Scanning && Facts.CanRedo;
}

// The popup entry "Scan &Dir" and the toolbar's Scan button; the Node menu's entry is only off during a scan
// and leaves the refusal to the scan itself.
bool CanScanSelection(const TSelectionFacts &Facts)
{
    return !Facts.Scanning && Facts.CanScanSelection;
}

// --- The table ---------------------------------------------------------------------------------------------

using enum TCommand;

// Each row is filled by position, in the order of TCommandRow's members. An empty {} for the key
// gives Qt::Key_unknown, meaning no key. Rows that stop after the rule get no standard key and no
// separate button rule. Scan has to spell out QKeySequence::UnknownKey just to reach the last
// member, its button rule. A new command needs an enumerator before About and a row at the same
// position; to be seen in a menu or on the toolbar it must also be added to the lists below.
constexpr TCommandRow CommandTable[] = {
    {New, "ActionNew", "&New", "New File", 0, Qt::Key_F4, &THWTForm::ActionNewExecute, NotScanning, QKeySequence::New},
    {Open,
     "ActionOpen",
     "&Open File",
     "Open File",
     1,
     Qt::Key_F3,
     &THWTForm::ActionOpenExecute,
     NotScanning,
     QKeySequence::Open},
    {SaveDef,
     "ActionSaveDef",
     "&Save",
     "Save",
     2,
     Qt::Key_F2,
     &THWTForm::ActionSaveDefExecute,
     Always,
     QKeySequence::Save},
    {Save, "ActionSave", "Save &As", "Save File", 2, {}, &THWTForm::ActionSaveExecute, Always, QKeySequence::SaveAs},
    {Exit, "ActionExit", "E&xit", "Exit", 13, {}, &THWTForm::ActionExitExecute, NotScanning, QKeySequence::Quit},
    {NewLink, "ActionNewLink", "New &Link", "New Link", 4, Qt::Key_F6, &THWTForm::ActionNewLinkExecute, NotScanning},
    {NewFolder,
     "ActionNewFolder",
     "New &Folder",
     "New Folder",
     5,
     Qt::Key_F7,
     &THWTForm::ActionNewFolderExecute,
     NotScanning},
    {Delete,
     "ActionDelete",
     "&Delete",
     "Delete Node",
     15,
     Qt::Key_Delete,
     &THWTForm::ActionDeleteExecute,
     NotRootSelected,
     QKeySequence::Delete},
    {Cut, "ActionCut", "C&ut", "Cut", 8, {}, &THWTForm::ActionCutExecute, NotRootSelected, QKeySequence::Cut},
    {Paste, "ActionPaste", "&Paste", "Paste", 9, {}, &THWTForm::ActionPasteExecute, PasteArmed, QKeySequence::Paste},
    {Rename, "ActionRename", "Re&name", "", -1, {}, &THWTForm::ActionRenameExecute, NotScanning},
    {Publish, "ActionPublish", "&Publish", "Publish", 10, {}, &THWTForm::ActionPublishExecute, Always},
    {Preview, "ActionPreview", "P&review", "Preview", 3, Qt::Key_F8, &THWTForm::ActionPreviewExecute, Always},
    {Change,
     "ActionChange",
     "&Options",
     "Change Environment Options",
     6,
     {},
     &THWTForm::ActionChangeExecute,
     NotScanning},
    {Scan,
     "ActionScan",
     "S&can dir",
     "Scan Directory",
     14,
     {},
     &THWTForm::ActionScanExecute,
     NotScanning,
     QKeySequence::UnknownKey,
     CanScanSelection},
    {ReadFromFile,
     "ActionReadFromFile",
     "&Read from file",
     "Read from File to Node",
     16,
     {},
     &THWTForm::ActionReadFromFileExecute,
     FolderSelected},
    {SaveNode,
     "ActionSaveNode",
     "&Save to file",
     "Save from Node To File",
     17,
     {},
     &THWTForm::ActionSaveNodeExecute,
     FolderSelected},
    {ExportBookmarks,
     "ActionExportBookmarks",
     "&Export as Browser Bookmarks…",
     "Export the tree as a browser bookmark file",
     -1,
     {},
     &THWTForm::ActionExportBookmarksExecute,
     Always},
    {ExportNodeBookmarks,
     "ActionExportNodeBookmarks",
     "E&xport Folder as Browser Bookmarks…",
     "Export the selected folder as a browser bookmark file",
     -1,
     {},
     &THWTForm::ActionExportNodeBookmarksExecute,
     FolderSelected},
    {ImportBrowser,
     "ActionImportBrowser",
     "&Import from Browser",
     "Read a browser profile's bookmarks into the selected folder",
     -1,
     {},
     &THWTForm::ActionImportBrowserExecute,
     FolderSelected},
    {CheckLinks,
     "ActionCheckLinks",
     "Check &Links",
     "Check the links of the selection, or of the whole tree",
     -1,
     {},
     &THWTForm::ActionCheckLinksExecute,
     Always},
    {Undo, "ActionUndo", "&Undo", "Undo", 18, Qt::CTRL | Qt::Key_Z, &THWTForm::ActionUndoExecute, CanUndo},
    {Redo, "ActionRedo", "&Redo", "Redo", 19, Qt::CTRL | Qt::SHIFT | Qt::Key_Z, &THWTForm::ActionRedoExecute, CanRedo},
    {Find,
     "ActionFind",
     "&Find",
     "Find links by words",
     -1,
     Qt::CTRL | Qt::Key_F,
     &THWTForm::ActionFindExecute,
     Always},
    {FindDuplicates,
     "ActionFindDuplicates",
     "Find D&uplicates",
     "List the links that lead to the same address",
     -1,
     {},
     &THWTForm::ActionFindDuplicatesExecute,
     NotScanning},
    {SortFolder,
     "ActionSortFolder",
     "S&ort Folder",
     "Sort the folder by caption, folders first",
     -1,
     {},
     &THWTForm::ActionSortFolderExecute,
     NotScanning},
    {SortFolderDeep,
     "ActionSortFolderDeep",
     "Sort Folder and Su&bfolders",
     "Sort the folder and every folder in it by caption, folders first",
     -1,
     {},
     &THWTForm::ActionSortFolderDeepExecute,
     NotScanning},
    {Help, "ActionHelp", "&Help", "Help", 11, {}, &THWTForm::ActionHelpExecute, Always},
    {About, "ActionAbout", "&About", "About", 12, {}, &THWTForm::ActionAboutExecute, Always},
};

// A command's row is found by its value, so every command has its row, in the order of the enum.
constexpr bool RowsInOrder()
{
    // Comparing the sizes first keeps the loop inside the table. CommandCount is About plus one,
    // so an enumerator added after About would not be counted.
    if (std::size(CommandTable) != CommandCount)
        return false;
    for (std::size_t i = 0; i < CommandCount; ++i)
    {
        // Row i must carry the enumerator of value i: Open is 1 and therefore sits in the second
        // row. The rule is tested for null because CommandEnabled() calls it without looking; a
        // null ButtonEnabled is allowed and means the command's own rule.
        if (static_cast<std::size_t>(CommandTable[i].Id) != i || CommandTable[i].Enabled == nullptr)
            return false;
    }
    return true;
}

// Evaluated by the compiler, so a missing, misplaced or ruleless row stops the build instead of
// running the wrong handler.
static_assert(RowsInOrder(), "one row per command, in the order of TCommand, each with its enabling rule");

} // namespace

// The span refers to the static table, so it and the references from CommandRow() stay valid for
// the whole run.
std::span<const TCommandRow> CommandRows()
{
    return CommandTable;
}

const TCommandRow &CommandRow(TCommand Command)
{
    // Direct indexing without a search or range check: Paste has the value 9 and yields the tenth
    // row. It relies on RowsInOrder() and on Command being one of the enumerators.
    return CommandTable[static_cast<std::size_t>(Command)];
}

bool CommandEnabled(TCommand Command, const TSelectionFacts &Facts)
{
    // The answer depends on the facts passed in alone, so callers must ask again with new facts
    // after the selection, the undo state or a scan changes.
    return CommandRow(Command).Enabled(Facts);
}

bool ButtonEnabled(TCommand Command, const TSelectionFacts &Facts)
{
    const TCommandRow &row = CommandRow(Command);
    // Falls back to the command's rule when the row has none for the button. Only Scan differs:
    // with no scan running and CanScanSelection false, CommandEnabled() gives true for the
    // main-menu entry, while this gives false for the popup entry and the button.
    return (row.ButtonEnabled ? row.ButtonEnabled : row.Enabled)(Facts);
}

const std::vector<TMenuRow> &MainMenuRows()
{
    // Built at the first call and shared afterwards, so the returned reference stays valid. Each
    // inner list is one group between separators. "&Options" has no groups and names Change in
    // Runs instead, so it acts as a command. Rename is the one command not listed here; it is
    // reached through the popup menu.
    static const std::vector<TMenuRow> Rows = {
        {"&File", {{New, Open, SaveDef, Save}, {ImportBrowser, ExportBookmarks}, {Exit}}},
        {"&Edit",
         {{Undo, Redo}, {NewLink, NewFolder}, {Delete, Cut, Paste}, {Find, FindDuplicates}, {Publish, Preview}}},
        {"&Options", {}, Change},
        {"&Node", {{Scan, ReadFromFile, SaveNode}, {SortFolder, SortFolderDeep}, {ExportNodeBookmarks, CheckLinks}}},
        {"&Help", {{Help, About}}},
    };
    return Rows;
}

const std::vector<std::vector<TPopupEntry>> &PopupGroups()
{
    // Each entry pairs its own caption with a command, so a caption changed in the table does not
    // change here. Enabling follows ButtonEnabled(), which matters for Scan: its entry also needs
    // a selection that can be scanned.
    static const std::vector<std::vector<TPopupEntry>> Groups = {
        {{"&Read From File", ReadFromFile}, {"&Save To File", SaveNode}, {"Scan &Dir", Scan}},
        {{"&Cut ", Cut}, {"&Paste", Paste}, {"&Delete", Delete}},
        {{"Re&name", Rename}, {"New &Folder", NewFolder}, {"New &Link", NewLink}},
    };
    return Groups;
}

const TCommandGroups &ToolbarGroups()
{
    // Exit sits at the right end.
    static const TCommandGroups Groups = {
        {New,
         Open,
         SaveDef,
         Preview,
         NewLink,
         NewFolder,
         Change,
         Cut,
         Paste,
         Delete,
         Publish,
         Help,
         About,
         Scan,
         ReadFromFile,
         SaveNode,
         Undo,
         Redo},
        {Exit},
    };
    // The order within a group is the order of the buttons. Every command listed has a picture in
    // its row; a command whose Picture is -1 would have none to show on a button.
    return Groups;
}
