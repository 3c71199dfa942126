// The main frame: keeps the tree, the link editor and the preview browser in step, and runs the commands'
// operations through the shared document sequences.
#include "linktree/umainFrame.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <QCheckBox>
#include <QCollator>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/uHWTController.h"
#include "common/Disposer.h"
#include "common/Errors.h"
#include "common/StringFns.h"
#include "document/uLinkDocument.h"
#include "htmlread/URLDCMSTreeViewFiller.h"
#include "linktree/uLinkDuplicates.h"
#include "linktree/uLinkFind.h"
#include "linktree/uLinkFrame.h"
#include "linktree/uLinkHistory.h"
#include "linktree/uLinkSort.h"
#include "linktree/uZQDCTreeView.h"
#include "platform/uDialogs.h"
#include "platform/uPreviewBrowser.h"

TmainFrame::TmainFrame(TJSController &Settings,
                       IDialogs &Dialogs,
                       std::unique_ptr<IPreviewBrowser> Browser,
                       QWidget *Parent)
    : QWidget(Parent)
    , WebBrowser(std::move(Browser))
    , FSettings(Settings)
    , FDialogs(Dialogs)
    , FTree(std::make_unique<TLinkTree>())
    , FDocument(std::make_unique<TDocumentState>(*FTree))
    , FHistory(std::make_unique<TLinkHistory>(*FTree))
    , FFinder(std::make_unique<TLinkFinder>(*FTree))
{
    // Large trees go on the helper thread; what that leaves to this thread's allocations is kept small.
    MergeFreedBlocksOnTheHelper();
    GrowHeapsInLargeSteps();
    CreateControls();
    BindEvents();
}

namespace
{
// The desktop's collation: natural order for numbers, case aside. The C locale collates by code points
// alone, which no user means by sorting: the core's natural order stands in for it there.
std::vector<std::size_t> CollatorOrder(const std::vector<std::string_view> &Captions)
{
    if (QLocale().language() == QLocale::C)
        return NaturalOrder(Captions);
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(Captions.size());
    for (std::string_view caption : Captions)
        keys.push_back(collator.sortKey(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()))));
    std::vector<std::size_t> order(Captions.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t A, std::size_t B) { return keys[A].compare(keys[B]) < 0; });
    return order;
}

const char *FieldStepCaption(const TLinkFrame &Frame, const QPlainTextEdit *Field)
{
    if (Field == Frame.URLMemo)
        return "Edit Address";
    if (Field == Frame.TitleMemo)
        return "Edit Title";
    return "Edit Notes";
}
} // namespace

void TmainFrame::CreateControls()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VertSplitter = new QSplitter(Qt::Horizontal, this);
    VertSplitter->setHandleWidth(8);
    layout->addWidget(VertSplitter);

    TreePanel = new QWidget(VertSplitter);
    auto *treeLayout = new QVBoxLayout(TreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);
    FindEdit = new QLineEdit(TreePanel);
    FindEdit->setObjectName("FindEdit");
    FindEdit->setPlaceholderText("Find");
    FindEdit->setToolTip("Shows the links whose title, address or notes hold every word (Ctrl+F; Enter, F3 and "
                         "Shift+F3 go from hit to hit, Escape clears)");
    FindEdit->setClearButtonEnabled(true);
    treeLayout->addWidget(FindEdit);
    LinkTreeView = new TZQDCTreeView(*FTree, TreePanel);
    treeLayout->addWidget(LinkTreeView, 1);
    LinkTreeView->setIndentation(19);
    LinkTreeView->MultiSelect = true;
    LinkTreeView->SelectDelay = 100;
    LinkTreeView->ExpandOnDrag = true;
    LinkTreeView->DragExpandDelay = 100;
    LinkTreeView->setAutoScroll(false);
    LinkTreeView->DragDropEnabled = true;
    LinkTreeView->CustomDragDrop = true;

    LeftPanel = new QWidget(VertSplitter);
    auto *leftLayout = new QVBoxLayout(LeftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    DCSplitter = new QSplitter(Qt::Vertical, LeftPanel);
    DCSplitter->setHandleWidth(8);
    DCSplitter->setChildrenCollapsible(false);
    leftLayout->addWidget(DCSplitter);
    LinkFrame = new TLinkFrame(
        FDialogs, [this] { return FSettings.DeployDir(); }, DCSplitter);

    WebPanel = new QWidget(DCSplitter);
    auto *webLayout = new QVBoxLayout(WebPanel);
    webLayout->setContentsMargins(0, 0, 0, 0);
    webLayout->setSpacing(0);
    TopPanel = new QWidget(WebPanel);
    TopPanel->setFixedHeight(41);
    BackSpeedButton = new QToolButton(TopPanel);
    BackSpeedButton->setGeometry(8, 8, 23, 22);
    BackSpeedButton->setArrowType(Qt::LeftArrow);
    BackSpeedButton->setToolTip("Back");
    ForwardSpeedButton = new QToolButton(TopPanel);
    ForwardSpeedButton->setGeometry(40, 8, 23, 22);
    ForwardSpeedButton->setArrowType(Qt::RightArrow);
    ForwardSpeedButton->setToolTip("Forward");
    Edit1 = new QLineEdit(TopPanel);
    Edit1->setGeometry(80, 8, 425, 22);
    webLayout->addWidget(TopPanel);
    if (!WebBrowser)
        WebBrowser = CreateWebEnginePreviewBrowser(WebPanel);
    webLayout->addWidget(WebBrowser->Widget(), 1);

    DCSplitter->addWidget(LinkFrame);
    DCSplitter->addWidget(WebPanel);
    DCSplitter->setStretchFactor(1, 1);
    DCSplitter->setSizes({200, 400});
    VertSplitter->addWidget(TreePanel);
    VertSplitter->addWidget(LeftPanel);
    VertSplitter->setStretchFactor(1, 1);
    VertSplitter->setSizes({200, 600});
}

void TmainFrame::BindEvents()
{
    LinkTreeView->OnChanging = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node, bool &AllowChange)
    {
        LinkTreeViewChanging(Sender, Node, AllowChange);
    };
    LinkTreeView->OnChange = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node)
    {
        LinkTreeViewChange(Sender, Node);
    };
    LinkTreeView->OnSelectionChanged = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node)
    {
        LinkTreeViewSelectionChanged(Sender, Node);
    };
    LinkTreeView->OnEdited = [this](TZQDCTreeView *Sender, TLinkTreeNode *Node, std::string &S)
    {
        LinkTreeViewEdited(Sender, Node, S);
    };
    LinkTreeView->OnDragNodeEvent = [this](TZQDCTreeView *Sender, TLinkTreeNode *Source, TLinkTreeNode *Destination)
    {
        LinkTreeViewDragNodeEvent(Sender, Source, Destination);
    };

    JSDeployer.OnError = [this](TJSDeployer &, const std::string &Message)
    {
        FDeployErrors.push_back(Message);
    };
    ConfigureScanner(ZQDirScanDreamTreeView1, *FTree);
    BindScanHandlers(ZQDirScanDreamTreeView1, [this] { return FSettings.DeployDir(); });

    WebBrowser->OnBeforeNavigate = [this](const std::string &Address)
    {
        WebBrowserBeforeNavigate2(Address);
    };
    AttachNavigateComplete();
    connect(BackSpeedButton, &QToolButton::clicked, this, &TmainFrame::BackSpeedButtonClick);
    connect(ForwardSpeedButton, &QToolButton::clicked, this, &TmainFrame::ForwardSpeedButtonClick);
    connect(Edit1, &QLineEdit::returnPressed, this, &TmainFrame::Edit1KeyPress);
    connect(LinkFrame->WebBtn, &QToolButton::clicked, this, &TmainFrame::LinkFrameWebBtnClick);
    // A file chosen for the link is one step, the address and the full path together.
    disconnect(LinkFrame->OpenBtn, &QToolButton::clicked, LinkFrame, &TLinkFrame::OpenBtnClick);
    connect(LinkFrame->OpenBtn,
            &QToolButton::clicked,
            this,
            [this] { EditLink("Choose File", [this] { LinkFrame->OpenBtnClick(); }); });
    ConnectLinkFrame();

    connect(
        FindEdit, &QLineEdit::textChanged, this, [this](const QString &Text) { FindTextChanged(Text.toStdString()); });
    FindEdit->installEventFilter(this);
    for (QPlainTextEdit *field : {LinkFrame->URLMemo, LinkFrame->TitleMemo, LinkFrame->NotesMemo})
        field->installEventFilter(this);
    FHistory->OnChanged = [this]
    {
        FFinder->Invalidate();
        // The history knows best whether the tree is as saved: undoing back to it clears the mark.
        FDocument->SetModified(!FHistory->IsClean());
        if (OnHistoryChanged)
            OnHistoryChanged();
    };
}

bool TmainFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FindEdit && Event->type() == QEvent::FocusIn)
        FFinder->Prepare(); // the text of a large tree is folded before the first key, not with it
    else if (Watched == FindEdit && (Event->type() == QEvent::KeyPress || Event->type() == QEvent::ShortcutOverride))
    {
        // Inside the find field these keys belong to the find, before any command's shortcut.
        auto *key = static_cast<QKeyEvent *>(Event);
        bool next = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_F3;
        if (next || key->key() == Qt::Key_Escape)
        {
            if (Event->type() == QEvent::ShortcutOverride)
            {
                Event->accept();
                return true;
            }
            if (key->key() == Qt::Key_Escape)
            {
                ClearFind();
                LinkTreeView->setFocus();
            }
            else
                FindNext(!(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    else if (auto *field = qobject_cast<QPlainTextEdit *>(Watched))
    {
        if (Event->type() == QEvent::FocusIn)
            BeginFieldStep(field);
        else if (Event->type() == QEvent::FocusOut)
            EndFieldStep();
    }
    return QWidget::eventFilter(Watched, Event);
}

TmainFrame::~TmainFrame()
{
    FindEdit->removeEventFilter(this);
    // The view and the editor refer to the tree and to this frame: they go first.
    delete LinkTreeView;
    delete LinkFrame;
    WebBrowser.reset();
}

namespace
{
const char *const OwnSubtreeWarning = "A node cannot be moved into itself or into one of its own folders";

// A title that no one has typed: none, or the caption that a new node is given.
bool IsDefaultTitle(std::string_view Title)
{
    return Title.empty() || Title == "New Folder" || Title == "Folder Tree";
}

// New nodes go into the selected folder, or beside the selected link; with nothing selected, or a link at
// the top level, into the root folder.
TLinkTreeNode *NewNodeParent(TLinkTree &Tree)
{
    TLinkTreeNode *folder = FolderOf(Tree.Selected());
    return folder ? folder : Tree.Root();
}

// What is shown once Doomed are deleted: the focused node's next sibling that stays, else the previous one,
// else its parent.
TLinkTreeNode *SelectionAfterDeleting(TLinkTree &Tree, const std::vector<TLinkTreeNode *> &Doomed)
{
    TLinkTreeNode *focused = Tree.Selected();
    if (!focused)
        return nullptr;
    // The root is never deleted.
    std::unordered_set<const TLinkTreeNode *> gone(Doomed.begin(), Doomed.end());
    gone.erase(Tree.Root());
    auto stays = [&gone](const TLinkTreeNode *Node)
    {
        for (; Node; Node = Node->Parent())
        {
            if (gone.count(Node))
                return false;
        }
        return true;
    };
    if (stays(focused))
        return focused;
    TLinkTreeNode *parent = focused->Parent();
    const std::size_t count = parent ? parent->Count() : Tree.TopCount();
    auto sibling = [&](std::size_t At)
    {
        return parent ? parent->Item(At) : Tree.Top(At);
    };
    for (std::size_t at = focused->Index() + 1; at < count; ++at)
    {
        if (stays(sibling(at)))
            return sibling(at);
    }
    for (std::size_t at = focused->Index(); at-- > 0;)
    {
        if (stays(sibling(at)))
            return sibling(at);
    }
    for (; parent; parent = parent->Parent())
    {
        if (stays(parent))
            return parent;
    }
    return Tree.Root();
}
} // namespace

// --- Editor and tree in step -------------------------------------------------------------------------------

void TmainFrame::ConnectLinkFrame()
{
    LinkFrame->OnLinkChanged = [this](TLinkFrame *Sender, const TZQURLLinkPtr &Link)
    {
        LinkChanged(Sender, Link);
    };
    LinkFrame->OnURLEntered = [this](TLinkFrame *Sender, const std::string &URL)
    {
        URLEntered(Sender, URL);
    };
}

void TmainFrame::LinkChanged(TLinkFrame *, const TZQURLLinkPtr &Link)
{
    FFinder->Invalidate();
    if (TLinkTreeNode *node = FTree->Selected(); node && Link)
    {
        node->SetRecord(Link);
        node->SetCaption(Link->Title);
        // The fields were edited in the record itself, which the tree does not see.
        FDocument->SetModified(true);
    }
    FCurrentLink = Link;
}

void TmainFrame::URLEntered(TLinkFrame *, const std::string &URL)
{
    WebBrowser->Navigate(std::string(TrimBlanks(URL)));
}

void TmainFrame::PreviewLink(const TZQURLLinkPtr &Record)
{
    if (!FSettings.NavigateWhileAdding || !Record)
        return;
    FCurrentLink = Record;
    if (Record->URL.empty())
        return;
    // An address with a scheme of its own, or a path from the root, is previewed as it is.
    const std::string trimmed(TrimBlanks(Record->URL));
    const bool asItIs = HasScheme(trimmed) || trimmed.starts_with('/');
    if (IsWebAddress(Record->URL))
    {
        LinkFrame->NewWindowCheckBox->setChecked(Record->Kind == lkNewWindow);
        if (!asItIs && Record->URL.find("http") == std::string::npos)
        {
            Record->URL = "http://" + Record->URL;
            FDocument->SetModified(true);
        }
    }
    // A page's title may fill only the title of the link it was loaded for, and only while it has none.
    FTitleTarget = IsDefaultTitle(Record->Title) ? Record : nullptr;
    WebBrowser->Navigate(std::string(TrimBlanks(PreviewAddress(*Record))));
}

std::string TmainFrame::PreviewAddress(const TZQURLLink &Record) const
{
    const std::string url(TrimBlanks(Record.URL));
    if (Record.Kind != lkLocalFile || HasScheme(url) || url.starts_with('/'))
        return url;
    return WithTrailingSlash(FSettings.DeployDir()) + url;
}

void TmainFrame::SelectLink(const TZQURLLinkPtr &Record)
{
    FCurrentLink = Record;
    LinkFrame->ShowLink(Record);
    PreviewLink(Record);
}

TZQURLLinkPtr TmainFrame::CreateLinkFromEditor()
{
    TZQURLLinkPtr record = LinkFrame->NewLinkFromEditor();
    FCurrentLink = record;
    PreviewLink(record);
    return record;
}

void TmainFrame::RefreshEditor()
{
    if (TLinkTreeNode *node = FTree->Selected())
    {
        FCurrentLink = node->Record();
        if (FCurrentLink)
            LinkFrame->ShowLink(FCurrentLink);
    }
}

// --- Tree handlers -----------------------------------------------------------------------------------------

void TmainFrame::LinkTreeViewChanging(TZQDCTreeView *, TLinkTreeNode *, bool &)
{
    // The node being left is still the selected one; this is where the New Window box reaches its record.
    TLinkTreeNode *left = FTree->Selected();
    if (left == nullptr)
        return;
    FCurrentLink = left->Record();
    if (FCurrentLink && IsWebAddress(FCurrentLink->URL))
    {
        const std::uint8_t kind = LinkFrame->NewWindowCheckBox->isChecked() ? lkNewWindow : lkSameWindow;
        if (kind != FCurrentLink->Kind)
            FDocument->SetModified(true);
        FCurrentLink->Kind = kind;
    }
}

void TmainFrame::LinkTreeViewChange(TZQDCTreeView *, TLinkTreeNode *Node)
{
    if (Node && Node->Record())
        SelectLink(Node->Record());
}

void TmainFrame::LinkTreeViewSelectionChanged(TZQDCTreeView *, TLinkTreeNode *Node)
{
    if (Node && Node->Record())
    {
        FCurrentLink = Node->Record();
        PreviewLink(FCurrentLink);
    }
}

void TmainFrame::LinkTreeViewEdited(TZQDCTreeView *, TLinkTreeNode *Node, std::string &S)
{
    if (S.empty())
        return;
    // The caption is set here, inside the step, so that the record's title and the caption go back as one.
    TLinkHistoryStep step(*FHistory, "Rename");
    if (FCurrentLink)
    {
        TZQURLLink before = *FCurrentLink;
        FCurrentLink->Title = S;
        FHistory->RecordEdited(FCurrentLink, before);
    }
    Node->SetCaption(S);
    if (FCurrentLink)
        TLinkFrame::SetFieldText(LinkFrame->TitleMemo, S);
}

void TmainFrame::LinkTreeViewDragNodeEvent(TZQDCTreeView *, TLinkTreeNode *Source, TLinkTreeNode *Destination)
{
    // A refused drop leaves the user's own cut as it was.
    if (Source->Contains(FolderOf(Destination)))
    {
        ShowWarning(FDialogs, OwnSubtreeWarning);
        return;
    }
    TLinkHistoryStep step(*FHistory, "Move");
    LinkTreeView->CutNode(Source);
    MovePendingInto(FolderOf(Destination));
}

bool TmainFrame::MovePendingInto(TLinkTreeNode *Destination)
{
    TLinkTreeNode *single = FTree->PendingNode();
    if (!single && FTree->PendingList().empty())
        return false;
    const std::size_t before = Destination ? Destination->Count() : FTree->TopCount();
    if (!LinkTreeView->PasteTo(Destination))
    {
        ShowWarning(FDialogs, OwnSubtreeWarning);
        return false;
    }
    // The moved nodes are copies at the end of the destination: the first of them is shown.
    const std::size_t after = Destination ? Destination->Count() : FTree->TopCount();
    if (after > before)
        FTree->SetSelected(Destination ? Destination->Item(before) : FTree->Top(before));
    return true;
}

bool TmainFrame::IsRootSelected()
{
    return FTree->Selected() != nullptr && FTree->Selected() == FTree->Root();
}

bool TmainFrame::CanScanSelection()
{
    TLinkTreeNode *node = FTree->Selected();
    return node != nullptr && IsFolder(node) && !node->HasChildren();
}

bool TmainFrame::IsFolderSelected()
{
    return IsFolder(FTree->Selected());
}

// --- Commands ----------------------------------------------------------------------------------------------

void TmainFrame::NewTree()
{
    ClearFind();
    LinkTreeView->ClearNodes();
    LinkFrame->ClearLink();
    AddFolder("Folder Tree");
    StartHistory();
    FDocument->Reset(std::string());
}

void TmainFrame::StartHistory()
{
    FFinder->Invalidate();
    FHistory->Clear();
}

TLinkTreeNode *TmainFrame::AddFolder(const std::string &Caption)
{
    TLinkHistoryStep step(*FHistory, "New Folder");
    TZQURLLinkPtr record = CreateLinkFromEditor();
    record->Title = Caption;
    TLinkTreeNode *node = FTree->AddChild(NewNodeParent(*FTree), Caption, record);
    node->SetImages(true);
    FTree->SetSelected(node);
    return node;
}

TLinkTreeNode *TmainFrame::AddLink()
{
    TLinkHistoryStep step(*FHistory, "New Link");
    TZQURLLinkPtr record = LinkFrame->NewLinkFromEditor();
    TLinkTreeNode *node = FTree->AddChild(NewNodeParent(*FTree), record->Title, record);
    node->SetImages(false);
    FTree->SetSelected(node);
    return node;
}

void TmainFrame::CutSelection()
{
    std::vector<TLinkTreeNode *> selection = FTree->MultiSelection();
    for (TLinkTreeNode *node : selection)
    {
        if (node == FTree->Root())
            return;
    }
    LinkTreeView->CutNodes(selection);
}

bool TmainFrame::PasteIntoSelection()
{
    TLinkTreeNode *node = FTree->Selected();
    if (node == nullptr || !IsFolder(node))
        return false;
    TLinkHistoryStep step(*FHistory, "Paste");
    return MovePendingInto(node);
}

void TmainFrame::DeleteSelection()
{
    TLinkHistoryStep step(*FHistory, "Delete");
    const std::vector<TLinkTreeNode *> doomed = FTree->MultiSelection();
    TLinkTreeNode *next = SelectionAfterDeleting(*FTree, doomed);
    LinkTreeView->DeleteNodes(doomed);
    if (next)
        FTree->SetSelected(next);
}

namespace
{
// A reader done with its file: the parse it keeps, as large as the file and more, is given back on the helper
// thread.
struct TSpentReader : TDisposable
{
    THTMLDCMSTreeViewPArser Reader;
};

// The tree's journal is away for the guard's lifetime, even when a change throws.
class TUnrecorded
{
public:
    explicit TUnrecorded(TLinkTree &Tree)
        : FTree(Tree)
        , FJournal(Tree.Journal())
    {
        FTree.SetJournal(nullptr);
    }

    ~TUnrecorded()
    {
        FTree.SetJournal(FJournal);
    }

    TUnrecorded(const TUnrecorded &) = delete;
    TUnrecorded &operator=(const TUnrecorded &) = delete;

private:
    TLinkTree &FTree;
    ILinkTreeJournal *FJournal;
};
} // namespace

void TmainFrame::LoadTree(const std::string &FileName, TLinkTreeNode *Node)
{
    auto spent = std::make_unique<TSpentReader>();
    THTMLDCMSTreeViewPArser &reader = spent->Reader;
    // How the file was read where that was a guess (a character set no converter knows), told once it is in.
    std::string warning;
    auto keep = [&warning](const std::string &Text)
    {
        warning = Text;
    };
    if (Node == nullptr)
    {
        // Another document: its history starts here, so the history hears nothing of the load, which would
        // otherwise be a step for every node. A file that cannot be read leaves the tree and its history as they
        // were; one that ran out of memory halfway may have changed the tree, and the history goes with it.
        ClearFind();
        try
        {
            TUnrecorded quiet(*FTree);
            TTreeUpdate batch(*FTree);
            ::LoadTree(reader, *FTree, FileName, nullptr, keep);
        }
        catch (const EFNoMemoryError &)
        {
            StartHistory();
            throw;
        }
        StartHistory();
        FDocument->Reset(FileName);
        FTree->SetSelected(FTree->Root());
    }
    else
    {
        TLinkHistoryStep step(*FHistory, "Read from File");
        TTreeUpdate batch(*FTree);
        ::LoadTree(reader, *FTree, FileName, Node, keep);
    }
    DisposeLater(std::move(spent));
    if (!warning.empty())
        ShowWarning(FDialogs, warning);
}

void TmainFrame::SaveTree(const std::string &FileName, TLinkTreeNode *Node)
{
    ::SaveTree(FWriter, *FTree, FileName, Node);
    if (Node == nullptr)
    {
        FHistory->SetClean();
        FDocument->Reset(FileName);
    }
    WebBrowser->Navigate(FileName);
}

void TmainFrame::SaveNodeToFile(const std::string &FileName)
{
    SaveTree(FileName, FTree->Selected());
    if (!FCurrentLink)
        CreateLinkFromEditor();
    LinkFrame->SetLocalFile(FileName);
}

void TmainFrame::PublishSite(const std::string &ImagesDir,
                             const std::string &DeployDir,
                             const std::string &HomeFileName)
{
    TSiteFileNames names;
    names.MainHtml = FSettings.MainHtml;
    names.JSFile = FSettings.JSFile;
    names.LFFileName = FSettings.LFFileName;
    names.HomeFileName = HomeFileName;
    FDeployErrors.clear();
    const std::size_t leftOut = ::PublishSite(*FTree, FWriter, JSDeployer, ImagesDir, DeployDir, names);
    WebBrowser->Navigate(DeployDir + "/" + HomeFileName);
    if (leftOut > 0)
        ShowWarning(FDialogs, ScriptAddressReport(leftOut));
    // The pages are written; files of the script's folder that could not be copied are told in one box.
    if (!FDeployErrors.empty())
    {
        std::string text = "Some files could not be copied into the site:";
        for (const std::string &message : FDeployErrors)
            text += "\n" + message;
        ShowWarning(FDialogs, text);
    }
}

void TmainFrame::PreviewSite()
{
    ShellOpen(JSDeployer.DestFolder + "/" + JSDeployer.IndexFileName);
}

void TmainFrame::ReadFileIntoNode(const std::string &FileName)
{
    LoadTree(FileName, FTree->Selected());
    if (FTree->Selected())
        LinkFrame->SetLocalFile(FileName);
}

void TmainFrame::ScanDirectory(const std::string &Directory)
{
    TLinkTreeNode *node = FTree->Selected();
    switch (CheckScanTarget(node))
    {
    case TScanRefusal::Leaf:
        ShowWarning(FDialogs, "Cannot scan on a leaf");
        return;
    case TScanRefusal::NotEmpty:
        ShowWarning(FDialogs, "Scanning must be done on empty folders");
        return;
    case TScanRefusal::NoNode:
        return;
    case TScanRefusal::None:
        break;
    }
    TLinkHistoryStep step(*FHistory, "Scan");
    ::ScanDirectory(ZQDirScanDreamTreeView1, node, Directory);
}

void TmainFrame::RebaseLocalLinks(const std::string &NewBase, const std::string &OldDir)
{
    // Links whose file no longer exists keep an address that is right for the new base, but only a new
    // scan can find where their files went.
    std::size_t missing = 0;
    EditRecords(
        *FHistory, *FTree, "Rebase", [&] { missing = ::RebaseLocalLinks(*FTree, WithTrailingSlash(NewBase), OldDir); });
    if (missing > 0)
        ShowWarning(FDialogs,
                    "Some local files could not be assigned to the right relative directory. Scan the "
                    "directories again for these files");
    RefreshEditor();
}

// --- Browser -----------------------------------------------------------------------------------------------

void TmainFrame::AttachNavigateComplete()
{
    WebBrowser->OnNavigateComplete = [this]
    {
        WebBrowserNavigateComplete2();
    };
}

void TmainFrame::TakeURL(const std::string &Address)
{
    FTitleTarget = LinkFrame->Link && IsDefaultTitle(LinkFrame->Link->Title) ? LinkFrame->Link : nullptr;
    EditLink("Take Address", [&] { LinkFrame->SetURL(Address); });
}

void TmainFrame::WebBrowserNavigateComplete2()
{
    // Only the link the page was loaded for takes its title, and only when the user has given it none since.
    TZQURLLinkPtr target = std::exchange(FTitleTarget, nullptr);
    if (target && target == LinkFrame->Link && IsDefaultTitle(target->Title))
        LinkFrame->SetTitleFromBrowser(WebBrowser->LocationName());
}

void TmainFrame::WebBrowserBeforeNavigate2(const std::string &Address)
{
    Edit1->setText(QString::fromStdString(Address));
}

void TmainFrame::Edit1KeyPress()
{
    // A page the user goes to by hand names no link.
    FTitleTarget = nullptr;
    WebBrowser->Navigate(Edit1->text().toStdString());
}

void TmainFrame::BackSpeedButtonClick()
{
    WebBrowser->GoBack();
}

void TmainFrame::ForwardSpeedButtonClick()
{
    WebBrowser->GoForward();
}

void TmainFrame::LinkFrameWebBtnClick()
{
    EditLink("Take Address", [&] { LinkFrame->SetURL(Edit1->text().toStdString()); });
}

void TmainFrame::EditLink(const char *Caption, const std::function<void()> &Edit)
{
    EndFieldStep();
    const TZQURLLinkPtr record = LinkFrame->Link;
    if (!record)
        return Edit();
    const TZQURLLink before = *record;
    TLinkHistoryStep step(*FHistory, Caption);
    Edit();
    FHistory->RecordEdited(record, before);
}

// --- Undo, sort, duplicates, find --------------------------------------------------------------------------

bool TmainFrame::IsModified() const
{
    return FDocument->Modified();
}

void TmainFrame::Undo()
{
    EndFieldStep();
    FHistory->Undo();
    AfterHistoryMove();
}

void TmainFrame::Redo()
{
    EndFieldStep();
    FHistory->Redo();
    AfterHistoryMove();
}

void TmainFrame::AfterHistoryMove()
{
    struct TMark
    {
        TmainFrame &Frame;

        ~TMark()
        {
            // Showing the record again stores the fields back into it, which is no edit of the user's.
            Frame.FDocument->SetModified(!Frame.FHistory->IsClean());
        }
    } mark{*this};

    // The editor shows the record as the step left it; a selected node that went leaves nothing to show.
    if (FTree->Selected())
        RefreshEditor();
    else
    {
        FCurrentLink.reset();
        LinkFrame->ClearLink();
    }
}

void TmainFrame::BeginFieldStep(QPlainTextEdit *Field)
{
    EndFieldStep();
    // Inside a command's step the field's edit would join it; the command's end begins it instead.
    if (!LinkFrame->Link || FHistory->InStep())
        return;
    FEditedField = Field;
    FEditedRecord = LinkFrame->Link;
    FEditedBefore = std::make_unique<TZQURLLink>(*FEditedRecord);
    FHistory->BeginStep(FieldStepCaption(*LinkFrame, Field));
}

void TmainFrame::EndFieldStep()
{
    if (FEditedField == nullptr)
        return;
    FEditedField = nullptr;
    FHistory->RecordEdited(FEditedRecord, *FEditedBefore);
    FEditedRecord.reset();
    FEditedBefore.reset();
    FHistory->EndStep();
}

void TmainFrame::ResumeFieldStep()
{
    for (QPlainTextEdit *field : {LinkFrame->URLMemo, LinkFrame->TitleMemo, LinkFrame->NotesMemo})
    {
        if (field->hasFocus() && FEditedField == nullptr)
            BeginFieldStep(field);
    }
}

void TmainFrame::SortSelection(bool Subfolders)
{
    TLinkHistoryStep step(*FHistory, Subfolders ? "Sort Folder and Subfolders" : "Sort Folder");
    SortFolder(*FTree, FolderOf(FTree->Selected()), Subfolders, CollatorOrder);
}

std::vector<std::vector<TLinkTreeNode *>> TmainFrame::FindDuplicateLinks() const
{
    return FindDuplicates(*FTree);
}

std::size_t TmainFrame::DeleteLaterCopies()
{
    TLinkHistoryStep step(*FHistory, "Delete Later Copies");
    TTreeUpdate batch(*FTree);
    return ::DeleteLaterCopies(*FTree, FindDuplicates(*FTree));
}

void TmainFrame::FindTextChanged(const std::string &Text)
{
    if (FindWords(Text).empty())
    {
        FFindHits.clear();
        if (LinkTreeView->Model()->Filtered())
            LinkTreeView->Model()->SetFilter(nullptr);
        return;
    }
    LinkTreeView->Model()->SetFilter(
        [this, Text](bool TreeChanged)
        {
            if (TreeChanged)
                FFinder->Invalidate();
            FFindHits = FFinder->Find(Text);
            return FFindHits;
        });
}

void TmainFrame::FindNext(bool Forward)
{
    if (FFindHits.empty())
        return;
    TLinkTreeNode *selected = FTree->Selected();
    std::size_t at = selected ? FTree->AbsoluteIndex(selected) : 0;
    auto after =
        std::upper_bound(FFindHits.begin(),
                         FFindHits.end(),
                         at,
                         [this](std::size_t Index, TLinkTreeNode *Hit) { return Index < FTree->AbsoluteIndex(Hit); });
    TLinkTreeNode *target = nullptr;
    if (Forward)
        target = after == FFindHits.end() ? FFindHits.front() : *after;
    else
    {
        // The hit before the selected node: skip the selected node itself when it is a hit.
        auto before = after;
        if (before != FFindHits.begin() && *(before - 1) == selected)
            --before;
        target = before == FFindHits.begin() ? FFindHits.back() : *(before - 1);
    }
    FTree->SetSelected(target);
}

void TmainFrame::ClearFind()
{
    FindEdit->clear();
}
