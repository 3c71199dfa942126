// The link editor: every field change goes straight into the current record, then to the owner.
#include "linktree/uLinkFrame.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/StringFns.h"
#include "document/uLinkDocument.h"
#include "platform/uDialogs.h"

namespace
{
QPlainTextEdit *NewMemo(QWidget *Parent)
{
    // The field sits at the right of its panel; its text reads from the left, as in every text field.
    auto *memo = new QPlainTextEdit(Parent);
    // An explicit minimum replaces the field's own larger size hint, so that the splitter can
    // squeeze a panel down to a few pixels.
    memo->setMinimumHeight(10);
    return memo;
}

// A panel: a label (and whatever sits beside it) left, the memo right, with a splitter between them.
QWidget *NewPanel(QWidget *Parent, QWidget *&Left, QSplitter *&Splitter, QPlainTextEdit *&Memo)
{
    // Left, Splitter and Memo are handed back through the references. Qt's parent links make the
    // panel own all three, so the caller deletes none of them.
    auto *panel = new QWidget(Parent);
    panel->setMinimumHeight(10);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new QSplitter(Qt::Horizontal, panel);
    Splitter->setHandleWidth(4);
    Left = new QWidget(Splitter);
    Left->setMinimumHeight(0);
    Memo = NewMemo(Splitter);
    Splitter->addWidget(Left);
    Splitter->addWidget(Memo);
    // Only the memo stretches: when the frame gets wider, the label side keeps its width.
    Splitter->setStretchFactor(1, 1);
    layout->addWidget(Splitter);
    return panel;
}
} // namespace

TLinkFrame::TLinkFrame(IDialogs &Dialogs, std::function<std::string()> DeployDir, QWidget *Parent)
    : QWidget(Parent)
    , FDialogs(Dialogs)
    , FDeployDir(std::move(DeployDir))
{
    PanelSplitter = new QSplitter(Qt::Vertical, this);
    PanelSplitter->setChildrenCollapsible(false);
    PanelSplitter->setHandleWidth(8);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelSplitter);

    // Each NewPanel call points this at the new panel's label side, so a panel's labels and
    // buttons must be made before the next call.
    QWidget *left = nullptr;
    UrlPanel = NewPanel(PanelSplitter, left, URLSplitter, URLMemo);
    URLLabel = new QLabel("URL", left);
    URLLabel->move(8, 8);
    WebBtn = new QToolButton(left);
    WebBtn->setGeometry(32, 0, 25, 25);
    WebBtn->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    WebBtn->setToolTip("From Browser");
    OpenBtn = new QToolButton(left);
    OpenBtn->setGeometry(56, 0, 25, 25);
    OpenBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    OpenBtn->setToolTip("From File System");
    NewWindowCheckBox = new QCheckBox("New Window", left);
    NewWindowCheckBox->setGeometry(88, 8, 97, 17);
    NewWindowCheckBox->setToolTip("Whether a new window should be opened for this link");
    // The controls here are placed by hand, without a layout that would ask for room. The check
    // box ends at 88 + 97 = 185, so 188 keeps it in full view.
    left->setMinimumWidth(188);

    TitlePanel = NewPanel(PanelSplitter, left, TitleSplitter, TitleMemo);
    TitleLabel = new QLabel("Title", left);
    TitleLabel->move(8, 8);
    NotesPanel = NewPanel(PanelSplitter, left, MemoSplitter, NotesMemo);
    Notes = new QLabel("Notes", left);
    Notes->move(8, 8);
    for (QSplitter *splitter : {URLSplitter, TitleSplitter, MemoSplitter})
        splitter->setSizes({188, 400});

    // The order counts: the stretch factor below and the sizes in FrameResize take index 1 to be
    // the title panel.
    PanelSplitter->addWidget(UrlPanel);
    PanelSplitter->addWidget(TitlePanel);
    PanelSplitter->addWidget(NotesPanel);
    PanelSplitter->setStretchFactor(1, 1);
    PanelSplitter->setSizes({60, 100, 33});

    connect(URLMemo, &QPlainTextEdit::textChanged, this, &TLinkFrame::URLMemoChange);
    connect(TitleMemo, &QPlainTextEdit::textChanged, this, &TLinkFrame::TitleMemoChange);
    connect(NotesMemo, &QPlainTextEdit::textChanged, this, &TLinkFrame::NotesMemoChange);
    // toggled also fires when code calls setChecked, so ShowLink and ClearLink can reach this
    // handler without a click.
    connect(NewWindowCheckBox, &QCheckBox::toggled, this, &TLinkFrame::NewWindowCheckBoxClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TLinkFrame::OpenBtnClick);
    URLMemo->installEventFilter(this);
    NewWindowCheckBox->installEventFilter(this);
}

TLinkFrame::~TLinkFrame()
{
    // The fields' change signals must not reach a half-destroyed frame.
    for (QPlainTextEdit *memo : {URLMemo, TitleMemo, NotesMemo})
        memo->disconnect(this);
}

namespace
{
// The field's text with its line breaks as LF. The plain-text form would turn no-break spaces into blanks,
// so the raw text is taken and only its paragraph and line separators become line breaks.
QString TextWithLF(const QPlainTextEdit *Field)
{
    QString text = Field->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QChar('\n'));
    text.replace(QChar::LineSeparator, QChar('\n'));
    return text;
}
} // namespace

std::string TLinkFrame::FieldText(const QPlainTextEdit *Field)
{
    QString text = TextWithLF(Field);
    // Every break is a single LF by now, so each becomes exactly one CR LF: two lines "a" and "b"
    // give "a\r\nb".
    text.replace(QChar('\n'), QStringLiteral("\r\n"));
    return text.toStdString();
}

void TLinkFrame::SetFieldText(QPlainTextEdit *Field, std::string_view Text)
{
    QString text = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    // The pairs go first; otherwise a CR LF would turn into two line breaks. "a\r\nb\rc" becomes
    // "a\nb\nc". The comparison below then works on LF on both sides, and equal text leaves the
    // cursor and the field's undo history alone.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    if (TextWithLF(Field) != text)
        Field->setPlainText(text);
}

// --- Operations ----------------------------------------------------------------------------------------

void TLinkFrame::CheckLocalLink()
{
    // This moves Kind in one direction only: a web address leaves Kind as it was.
    if (Link && !IsEditorWebAddress(Link->URL))
        Link->Kind = lkLocalFile;
}

void TLinkFrame::ShowLink(const TZQURLLinkPtr &Record)
{
    if (!Record)
    {
        ClearLink();
        return;
    }
    // Must come before the fields are filled. The change handlers write into Link, so with the old
    // record still there, the new texts would overwrite it. The pointer is shared: edits reach
    // everyone who holds this record.
    Link = Record;
    // Copied first: each field change stores its text back into the record being shown.
    TZQURLLink shown = *Record;
    SetFieldText(URLMemo, shown.URL);
    SetFieldText(TitleMemo, shown.Title);
    SetFieldText(NotesMemo, shown.Notes);
    // Kind has more values than the box can show; any other than lkNewWindow leaves it unticked.
    NewWindowCheckBox->setChecked(shown.Kind == lkNewWindow);
}

void TLinkFrame::ClearLink()
{
    // Let go of the record first: without one the change handlers return at once, so emptying the
    // fields doesn't empty a record that others still hold.
    Link.reset();
    SetFieldText(URLMemo, "");
    SetFieldText(TitleMemo, "");
    SetFieldText(NotesMemo, "");
    NewWindowCheckBox->setChecked(false);
}

TZQURLLinkPtr TLinkFrame::NewLinkFromEditor()
{
    auto record = std::make_shared<TZQURLLink>();
    // Only Kind outlasts this block, as the three texts are read from the fields below. FullPath
    // is not carried over.
    if (Link)
    {
        record->URL = Link->URL;
        record->Title = Link->Title;
        record->Notes = Link->Notes;
        record->Kind = Link->Kind;
    }
    // From here on edits go into the new record and the earlier one keeps its values.
    // CheckLocalLink below works on Link, so it needs this and the URL in place.
    Link = record;
    record->URL = TrimBlanks(FieldText(URLMemo));
    record->Title = FieldText(TitleMemo);
    record->Notes = FieldText(NotesMemo);
    CheckLocalLink();
    return record;
}

void TLinkFrame::SetLocalFile(const std::string &FileName)
{
    if (!Link)
        return;
    Link->FullPath = FileName;
    std::string relative = RelativePath(FileName, WithTrailingSlash(FDeployDir ? FDeployDir() : std::string()));
    // FullPath and Kind are set before the field, because the field's change handler calls
    // OnLinkChanged and the owner should find both up to date.
    Link->Kind = lkLocalFile;
    SetFieldText(URLMemo, relative);
    // When the field already showed that name, its change handler did not run.
    Link->URL = TrimBlanks(relative);
}

void TLinkFrame::SetURL(const std::string &Address)
{
    SetFieldText(URLMemo, Address);
    if (Link)
        Link->URL = Address;
    // The change handler does this check only when it stored a new address, so it is repeated for
    // an address that was set directly.
    CheckLocalLink();
}

void TLinkFrame::SetTitleFromBrowser(const std::string &PageName)
{
    if (PageName.empty())
        return;
    // Without a current record just the field is filled; NewLinkFromEditor can pick the title up
    // from there later.
    SetFieldText(TitleMemo, PageName);
    if (Link)
        Link->Title = PageName;
}

// --- Handlers ------------------------------------------------------------------------------------------

void TLinkFrame::URLMemoChange()
{
    // Showing a record sets the fields to what it holds already: that is no change.
    if (!Link || Link->URL == TrimBlanks(FieldText(URLMemo)))
        return;
    // Compared and stored in trimmed form, so blanks typed around the address don't count as a
    // change. Kind is settled before the owner is told.
    Link->URL = TrimBlanks(FieldText(URLMemo));
    CheckLocalLink();
    if (OnLinkChanged)
        OnLinkChanged(this, Link);
}

void TLinkFrame::TitleMemoChange()
{
    if (!Link || Link->Title == FieldText(TitleMemo))
        return;
    // Unlike the address, the title is kept untrimmed, with CR LF between its lines.
    Link->Title = FieldText(TitleMemo);
    if (OnLinkChanged)
        OnLinkChanged(this, Link);
}

void TLinkFrame::NotesMemoChange()
{
    if (!Link || Link->Notes == FieldText(NotesMemo))
        return;
    Link->Notes = FieldText(NotesMemo);
    if (OnLinkChanged)
        OnLinkChanged(this, Link);
}

void TLinkFrame::URLMemoExit()
{
    // Sends the field's text untrimmed, whether or not it changed and even without a current
    // record. Enter followed by leaving the field reports the same address twice, so the owner
    // must cope with repeats.
    if (OnURLEntered)
        OnURLEntered(this, FieldText(URLMemo));
}

void TLinkFrame::URLMemoKeyPress()
{
    if (OnURLEntered)
        OnURLEntered(this, FieldText(URLMemo));
}

void TLinkFrame::NewWindowCheckBoxClick()
{
    CheckLocalLink();
}

void TLinkFrame::OpenBtnClick()
{
    std::optional<std::string> file = FDialogs.OpenFileName("", "", "");
    if (file && Link)
        SetLocalFile(*file);
}

void TLinkFrame::FrameResize()
{
    // The outer panels get equal shares and the middle one takes what is left after the two
    // handles. At height 320, h is 300 / 3 = 100 and rest is 320 - 200 - 16 = 104. At height 30, h
    // is 3 and rest would be 8, so it is raised to 10.
    int h = (height() - 20) / 3;
    int rest = std::max(10, height() - 2 * h - 2 * PanelSplitter->handleWidth());
    PanelSplitter->setSizes({h, rest, h});
}

void TLinkFrame::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // The panels are shared out anew at each resize, which replaces heights set by dragging the
    // handles.
    FrameResize();
}

bool TLinkFrame::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == URLMemo)
    {
        // Qt also sends FocusOut when the window is deactivated or a popup menu opens, not just
        // when the user moves to another field.
        if (Event->type() == QEvent::FocusOut)
            URLMemoExit();
        else if (Event->type() == QEvent::KeyPress)
        {
            // The cast relies on the event type tested just above. Key_Return is the main key,
            // Key_Enter the one on the keypad.
            auto *key = static_cast<QKeyEvent *>(Event);
            // The field still gets the line break: the address before the key is what was entered.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                URLMemoKeyPress();
        }
    }
    else if (Watched == NewWindowCheckBox
             && (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonRelease))
        CheckLocalLink();
    // The filter only watches: the base class returns false, so the field and the check box still
    // handle their events themselves.
    return QWidget::eventFilter(Watched, Event);
}
