// The link-file reader: the walk from parsed HTML to folders and links.
#include "htmlread/URLDCMSTreeViewFiller.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "common/FileIO.h"
#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlread/CharScan.h"

namespace
{
// h1 to h6, but also any other non-empty piece of "h1|h2|h3|h4|h5|h6" (a lone "h", a digit), and "h" with any
// level number, since the writer gives folders deeper than six levels headings h7, h8 and on.
bool IsHeading(std::string_view Name)
{
    static constexpr std::string_view Headings = "h1|h2|h3|h4|h5|h6";
    if (Name.empty())
        return false;
    const char first = AsciiLower(Name[0]);
    if (first != 'h' && first != '|' && (first < '1' || first > '6'))
        return false;
    if (Name.size() >= 2 && first == 'h'
        && std::all_of(Name.begin() + 1, Name.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return true;
    if (Name.size() > Headings.size())
        return false;
    char lower[Headings.size()];
    for (std::size_t i = 0; i < Name.size(); ++i)
        lower[i] = AsciiLower(Name[i]);
    return Headings.find(std::string_view(lower, Name.size())) != std::string_view::npos;
}

// What a start tag's name makes of it in the walk.
enum class TRole
{
    Other,
    Heading,
    List,        // dl
    Anchor,      // a
    Paragraph,   // p
    Description, // dd
};

TRole RoleOf(std::string_view Name)
{
    if (IsHeading(Name))
        return TRole::Heading;
    if (Name.size() == 1)
    {
        const char c = AsciiLower(Name[0]);
        return c == 'a' ? TRole::Anchor : c == 'p' ? TRole::Paragraph : TRole::Other;
    }
    if (Name.size() == 2 && AsciiLower(Name[0]) == 'd')
    {
        const char c = AsciiLower(Name[1]);
        return c == 'l' ? TRole::List : c == 'd' ? TRole::Description : TRole::Other;
    }
    return TRole::Other;
}

// Nodes whose plain text the walk may ask for while it goes on into their subtrees.
bool MayNeedText(std::string_view Name)
{
    const TRole role = RoleOf(Name);
    return role == TRole::Heading || role == TRole::Anchor || role == TRole::Paragraph || role == TRole::Description;
}

// Raw text of a node as a title or notes: line breaks folded, references decoded, trimmed.
std::string CleanText(std::string_view Raw)
{
    // One look for either character tells whether anything is to be done.
    const std::size_t first = FindEither(Raw, 0, '\r', '&');
    if (first == Raw.size())
    {
        while (!Raw.empty() && static_cast<unsigned char>(Raw.front()) <= ' ')
            Raw.remove_prefix(1);
        while (!Raw.empty() && static_cast<unsigned char>(Raw.back()) <= ' ')
            Raw.remove_suffix(1);
        return std::string(Raw);
    }
    std::string out;
    if (Raw.find('\r', first) != std::string_view::npos)
        AppendDecodedEntities(out, FoldLineBreaks(Raw));
    else
    {
        out.reserve(Raw.size()); // decoding never lengthens a text
        AppendDecodedEntities(out, Raw);
    }
    const std::string_view kept = TrimBlanks(out);
    out.erase(static_cast<std::size_t>(kept.data() - out.data()) + kept.size());
    out.erase(0, static_cast<std::size_t>(kept.data() - out.data()));
    return out;
}

// Whether CleanText(Raw) keeps anything, without cleaning a long text whole: it is looked at in pieces cut
// before an "&", where no reference can be parted, and the first piece that keeps a character decides.
bool HasCleanText(std::string_view Raw)
{
    constexpr std::size_t Piece = 4096;
    for (std::size_t at = 0; at < Raw.size();)
    {
        const std::size_t cut = Raw.size() - at > Piece ? Raw.find('&', at + Piece) : std::string_view::npos;
        const std::size_t end = cut == std::string_view::npos ? Raw.size() : cut;
        if (!CleanText(Raw.substr(at, end - at)).empty())
            return true;
        at = end;
    }
    return false;
}

// The plain text of the nodes the walk visits. Anchors and paragraphs can nest (an unclosed anchor holds the
// rest of a page), and collecting the text of each of them anew would cost as much as the depth of nesting
// times the size of the page. So the outermost one collects its text once and notes, in document order,
// where the text of every nested candidate lies in it; the walk meets them in the same order, and each is a
// slice.
class TNodeTexts
{
public:
    explicit TNodeTexts(const TParsedDocument &Document)
        : FDocument(Document)
    {
    }

    // The raw text of an item's node. Framing: its subtree is about to be walked, and LeaveBefore follows
    // for every item the walk goes on to.
    std::string_view Raw(std::size_t Item, bool Framing)
    {
        if (FFrame != None)
        {
            // Candidates the walk passes over (a paragraph with no link before it) are skipped.
            std::size_t at = FNext;
            while (at < FSpans.size() && FSpans[at].Item != Item)
                ++at;
            if (at < FSpans.size())
            {
                FNext = at + 1;
                return FView.substr(FSpans[at].Begin, FSpans[at].End - FSpans[at].Begin);
            }
        }
        if (Framing && FFrame == None)
        {
            BuildFrame(Item);
            return FView;
        }
        FScratch.clear();
        FDocument.AppendText(Item, FScratch);
        return FScratch;
    }

    // The walk has come to At: a frame whose subtree ends there is done with.
    void LeaveBefore(std::size_t At)
    {
        if (FFrame == None || FDocument.End(FFrame) > At)
            return;
        FFrame = None;
        FSpans.clear();
        FText.clear();
        FView = {};
    }

private:
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    void BuildFrame(std::size_t Frame)
    {
        FFrame = Frame;
        FNext = 0;
        const std::size_t first = FDocument.FirstChild(Frame);
        const std::size_t end = FDocument.End(Frame);
        // Most anchors and paragraphs hold one text alone: its characters are the text.
        if (first + 1 == end && FDocument.Kind(first) == nkText)
        {
            FView = FDocument.Chars(first);
            return;
        }
        FText.clear();
        FSpans.clear();
        FOpen.clear();
        for (std::size_t at = first; at < end; ++at)
        {
            while (!FOpen.empty() && FDocument.End(FSpans[FOpen.back()].Item) <= at)
            {
                FSpans[FOpen.back()].End = FText.size();
                FOpen.pop_back();
            }
            const std::int32_t kind = FDocument.Kind(at);
            if (kind == nkText)
                FText += FDocument.Chars(at);
            else if (kind == nkTag && MayNeedText(FDocument.Chars(at)))
            {
                FOpen.push_back(FSpans.size());
                FSpans.push_back({at, FText.size(), FText.size()});
            }
        }
        for (std::size_t span : FOpen)
            FSpans[span].End = FText.size();
        FView = FText;
    }

    struct TSpan
    {
        std::size_t Item;
        std::size_t Begin;
        std::size_t End;
    };

    const TParsedDocument &FDocument;
    std::size_t FFrame = None;
    std::string FText;
    std::string_view FView;         // the frame's text: FText, or the characters of its only text
    std::vector<TSpan> FSpans;      // in document order
    std::vector<std::size_t> FOpen; // spans whose ends are still to come, innermost last
    std::size_t FNext = 0;          // where the search for the next one starts
    std::string FScratch;
};

// An anchor's href (and whether it has one, empty or not) and target, as AttributeValue finds them, in one
// look at its attribute lines: a tag with a great many of them is gone through once.
struct TAnchorAttributes
{
    std::string_view Href;
    bool HasHref = false;
    std::string_view Target;
};

TAnchorAttributes AnchorAttributes(const TParsedDocument &Document, std::size_t Anchor)
{
    static constexpr std::string_view Href = "href";
    static constexpr std::string_view Target = "target";
    TAnchorAttributes found;
    bool hasTarget = false;
    for (std::size_t at = Anchor + 1;
         Document.Reach(at) && Document.Kind(at) == ikAttribute && !(found.HasHref && hasTarget);
         ++at)
    {
        const std::string_view line = Document.Chars(at);
        auto named = [&](std::string_view Name)
        {
            return line.size() > Name.size() && line[Name.size()] == '='
                   && EqualsNoCase(line.substr(0, Name.size()), Name);
        };
        if (!found.HasHref && named(Href))
        {
            found.Href = line.substr(Href.size() + 1);
            found.HasHref = true;
        }
        else if (!hasTarget && named(Target))
        {
            found.Target = line.substr(Target.size() + 1);
            hasTarget = true;
        }
    }
    return found;
}

// What the walk makes, in document order: folders and links, put into the tree by the maker below.
struct TMade
{
    TZQURLLinkPtr Record; // a folder's from the start, a link's once it is filled
    // A folder's caption, or a link's title if the walk worked it out already.
    std::string Title;
    TCompactString Caption;    // a link's, once it is filled
    std::string Notes;         // a link's notes when the walk worked them out already
    std::string_view RawTitle; // otherwise the raw texts, which lie in the parsed text
    std::string_view RawNotes;
    std::string_view Href;
    std::string_view Target;
    std::uint32_t Parent = 0; // the number of its folder: 0 for the node read into, k for the k-th folder made
    std::uint32_t Level = 0;  // a folder's: how many lists are open around it
    bool Folder = false;
    bool HasTitle = false;
    bool HasNotes = false;
    bool HasRawNotes = false;
};

// Puts what the walk makes into the tree, in order. A link's strings (address, title, notes, caption) are made
// in batches: a large file's batches on helper threads while the walk goes on with the next one, since
// making them, not the walk, is most of the work, and one more helper puts the batch they filled before into
// the tree. The tree, the events and their order are those of making each at once: a folder's node, then
// OnFolderRead; OnLinkRead, then the link's node.
class TTreeMaker
{
public:
    // DiscardBefore, when set, is told where the text that no batch views any more ends, from a helper thread.
    TTreeMaker(THTMLDCMSTreeViewPArser &Reader,
               TLinkTree &Tree,
               TLinkTreeNode *Node,
               std::function<void(const char *)> DiscardBefore)
        : FReader(Reader)
        , FTree(Tree)
        , FFolders{Node}
        , FDiscardBefore(std::move(DiscardBefore))
    {
        FFilling.reserve(BatchSize);
    }

    ~TTreeMaker()
    {
        Join();
    }

    TTreeMaker(const TTreeMaker &) = delete;
    TTreeMaker &operator=(const TTreeMaker &) = delete;

    // Returns the folder's number.
    std::uint32_t AddFolder(std::uint32_t Parent, const std::string &Title, TZQURLLinkPtr Record, std::size_t Level)
    {
        TMade &folder = Add(Parent);
        folder.Folder = true;
        folder.Title = Title;
        folder.Record = std::move(Record);
        folder.Level = static_cast<std::uint32_t>(Level);
        return ++FFolderCount;
    }

    // A link to fill in; Done follows once it is complete.
    TMade &AddLink(std::uint32_t Parent)
    {
        ++FLinks;
        return Add(Parent);
    }

    void Done()
    {
        if (FFilling.size() >= BatchSize)
            Hand();
    }

    // Everything made is in the tree: the last batch is shared out like the others, as the walk has nothing
    // left to do meanwhile.
    void Finish()
    {
        Hand();
        Finished();
        Put(FFilled);
        FFilled.clear();
    }

private:
    static constexpr std::size_t BatchSize = 16384;

    TMade &Add(std::uint32_t Parent)
    {
        FFilling.emplace_back();
        FFilling.back().Parent = Parent;
        return FFilling.back();
    }

    // The batch just walked goes to the helpers once they are done with the one before, which one more helper
    // then puts into the tree meanwhile: the walk neither fills nor puts. The batches take turns as walked,
    // filled and put, so their room is reused.
    void Hand()
    {
        Finished();
        std::swap(FPutting, FFilled);
        FFilled.clear();
        std::swap(FFilled, FFilling);
        FFilling.reserve(BatchSize);
        // A batch of folders alone (deeply nested lists) has nothing to share out.
        const std::size_t helpers = FLinks >= BatchSize / 4 ? Helpers() : 0;
        FLinks = 0;
        if (helpers == 0)
        {
            Put(FPutting);
            DiscardBehind();
            for (TMade &made : FFilled)
                Fill(made);
            return;
        }
        FErrors.assign(helpers + 1, nullptr);
        // Putting happens in order: the helper that put the batch before has ended.
        FHelpers.emplace_back(
            [this, helpers]
            {
                try
                {
                    Put(FPutting);
                }
                catch (...)
                {
                    FErrors[helpers] = std::current_exception();
                }
            });
        const std::size_t share = (FFilled.size() + helpers - 1) / helpers;
        for (std::size_t helper = 0; helper < helpers; ++helper)
        {
            const std::size_t begin = std::min(FFilled.size(), helper * share);
            const std::size_t end = std::min(FFilled.size(), begin + share);
            FHelpers.emplace_back(
                [this, helper, begin, end]
                {
                    try
                    {
                        if (helper == 0)
                            DiscardBehind();
                        for (std::size_t i = begin; i < end; ++i)
                            Fill(FFilled[i]);
                    }
                    catch (...)
                    {
                        FErrors[helper] = std::current_exception();
                    }
                });
        }
    }

    // The helpers are done, and whatever failed on them is raised.
    void Finished()
    {
        Join();
        for (std::exception_ptr &error : FErrors)
        {
            if (error)
                std::rethrow_exception(std::exchange(error, nullptr));
        }
    }

    void Join() noexcept
    {
        for (std::thread &helper : FHelpers)
            helper.join();
        FHelpers.clear();
    }

    static std::size_t Helpers()
    {
        static const std::size_t Helpers =
            std::min<std::size_t>(3, std::max(1u, std::thread::hardware_concurrency()) - 1);
        return Helpers;
    }

    // The batches before are filled, and putting one views no text: only the batch with the helpers still
    // views it, and the walk and the parse are past it. Reads only the views of the batch, which the helpers
    // do not change.
    void DiscardBehind()
    {
        if (FDiscardBefore)
        {
            if (const char *viewed = FirstView(FFilled))
                FDiscardBefore(viewed);
        }
    }

    // The first place in the text that Batch views, or none.
    static const char *FirstView(const std::vector<TMade> &Batch)
    {
        const char *first = nullptr;
        auto take = [&first](std::string_view View)
        {
            if (View.data() && (!first || std::less<const char *>()(View.data(), first)))
                first = View.data();
        };
        for (const TMade &made : Batch)
        {
            take(made.Href);
            take(made.Target);
            take(made.RawTitle);
            take(made.RawNotes);
        }
        return first;
    }

    // A link's strings and record; any thread.
    static void Fill(TMade &Made)
    {
        if (Made.Folder)
            return;
        auto record = MakeBulkLinkRecord();
        // Pages write "&amp;" in their links; the address is what that stands for.
        if (FindEither(Made.Href, 0, '&', '&') == Made.Href.size())
            record->URL = Made.Href;
        else
            record->URL = DecodeEntities(Made.Href, true);
        if (Made.HasTitle)
            record->Title = Made.Title;
        else
            record->Title = CleanText(Made.RawTitle);
        // The title is the caption too, made here rather than where the node is.
        Made.Caption = record->Title;
        record->Kind = EqualsNoCase(Made.Target, "_blank") ? lkNewWindow
                       : IsReaderWebAddress(record->URL)   ? lkSameWindow
                                                           : lkLocalFile;
        if (Made.HasNotes)
            record->Notes = Made.Notes;
        else if (Made.HasRawNotes)
            record->Notes = CleanText(Made.RawNotes);
        Made.Record = std::move(record);
    }

    void Put(std::vector<TMade> &Batch)
    {
        const bool told = static_cast<bool>(FReader.OnNodesPut);
        for (TMade &made : Batch)
        {
            TLinkTreeNode *parent = FFolders[made.Parent];
            if (made.Folder)
            {
                FFolders.push_back(FTree.AddChild(parent, made.Title, std::move(made.Record)));
                if (told)
                    FPut.push_back({FFolders.back(), true});
                if (FReader.OnFolderRead)
                    FReader.OnFolderRead(FReader, made.Title, static_cast<int>(made.Level));
                continue;
            }
            if (FReader.OnLinkRead)
                FReader.OnLinkRead(FReader, made.Record->Title, made.Record->URL);
            // Links show the link images from the start: a folder is a folder by what it was read from, so an
            // empty one stays a folder.
            TLinkTreeNode *link = FTree.AddChild(parent, std::move(made.Caption), std::move(made.Record));
            link->SetImages(false);
            if (told)
                FPut.push_back({link, false});
        }
        if (told && !FPut.empty())
        {
            FReader.OnNodesPut(FPut);
            FPut.clear();
        }
    }

    THTMLDCMSTreeViewPArser &FReader;
    TLinkTree &FTree;
    std::vector<TLinkTreeNode *> FFolders; // by number, as they are put into the tree
    std::uint32_t FFolderCount = 0;
    std::size_t FLinks = 0;      // in the batch being walked
    std::vector<TMade> FFilling; // being walked
    std::vector<TMade> FFilled;  // with the helpers
    std::vector<TMade> FPutting; // filled, going into the tree
    std::vector<std::thread> FHelpers;
    std::vector<std::exception_ptr> FErrors;
    std::vector<TPutNode> FPut; // the nodes of the batch being put, for OnNodesPut
    std::function<void(const char *)> FDiscardBefore;
};

class TWalk
{
public:
    // For a reader that wants only the tree, DiscardBefore and DiscardItems give back the text and the items
    // that the walk has left behind.
    TWalk(THTMLDCMSTreeViewPArser &Reader,
          const TParsedDocument &Document,
          TLinkTree &Tree,
          TLinkTreeNode *Node,
          std::function<void(const char *)> DiscardBefore,
          std::function<void(std::size_t, std::size_t)> DiscardItems)
        : FDocument(Document)
        , FMaker(Reader, Tree, Node, std::move(DiscardBefore))
        , FParents{0}
        , FParentRecords{nullptr}
        , FTexts(Document)
        , FDiscardItems(std::move(DiscardItems))
    {
    }

    void Run();

private:
    // Returns whether the item's children are to be visited; List tells a definition list.
    bool Visit(std::size_t Item, bool &List);
    std::string FolderNotes(std::size_t Paragraph) const;
    void LeaveList();
    void MakeFolder(const std::string &Title);
    void MakeLink(std::size_t Anchor);
    void PutPending();

    std::string TextOf(std::size_t Item, bool Framing)
    {
        return CleanText(FTexts.Raw(Item, Framing));
    }

    void SetNotes(std::size_t Item);
    // Gives back the items before At, but for those of Path (the elements At lies in, in order) and their
    // neighbours on the same pages.
    void DiscardItemsBefore(std::size_t At, const std::vector<std::size_t> &Path);

    // Whether Raw lies in the parsed text, which stays as it is until the maker is done, rather than in text
    // put together for the walk.
    bool InDocument(std::string_view Raw) const
    {
        const std::string_view source = FDocument.RewrittenText();
        return std::less_equal<const char *>()(source.data(), Raw.data())
               && std::less_equal<const char *>()(Raw.data() + Raw.size(), source.data() + source.size());
    }

    const TParsedDocument &FDocument;
    TTreeMaker FMaker;
    // Entry 0 is the node the text is read into; entry k the folder of the k-th open list, by its number, and
    // its record. They grow as deep as the lists nest.
    std::vector<std::uint32_t> FParents;
    std::vector<TZQURLLinkPtr> FParentRecords;
    std::size_t FLevel = 0;
    std::string FHeadingText;
    std::string FHeadingURL;
    TZQURLLinkPtr FCurrent; // the folder made last
    TMade *FLink = nullptr; // the pending link, while FPending
    bool FPending = false;
    TZQURLLinkPtr FClosedFolder; // the folder whose list just ended, until a paragraph gives its notes
    // A bookmark file gives a folder's notes as a description between its heading and its list.
    bool FAfterHeading = false;
    std::string FHeadingNotes;
    std::size_t FAnchorEnd = 0; // the first item after the pending link's anchor
    TNodeTexts FTexts;
    std::function<void(std::size_t, std::size_t)> FDiscardItems;
    std::size_t FItemsKept = 0; // the items from here on have not been given back
};

void TWalk::Run()
{
    // The record is in document order: the walk goes through it once, passing over the subtrees it skips.
    // Only a list, and the node whose text is being sliced, do anything where their subtrees end.
    std::vector<std::size_t> lists; // open, innermost last
    // Every item the walk went into whose subtree holds the present one: all that it, or the parser writing an
    // element's end, still reads of the items before it.
    std::vector<std::size_t> path;
    // Items are given back in runs of a few megabytes.
    constexpr std::size_t DiscardRun = 1 << 18;
    std::size_t at = 0;
    while (true)
    {
        // Asked first: once the item is there, so are the ends of the elements that closed before it.
        const bool more = FDocument.Reach(at);
        while (!lists.empty() && FDocument.End(lists.back()) <= at)
        {
            LeaveList();
            lists.pop_back();
        }
        FTexts.LeaveBefore(at);
        if (!more)
            break;
        if (FDiscardItems)
        {
            while (!path.empty() && FDocument.End(path.back()) <= at)
                path.pop_back();
            if (at >= FItemsKept + DiscardRun)
                DiscardItemsBefore(at, path);
        }
        bool list = false;
        if (!Visit(at, list))
        {
            at = FDocument.End(at);
            continue;
        }
        if (list)
            lists.push_back(at);
        if (FDiscardItems)
            path.push_back(at);
        at = FDocument.FirstChild(at);
    }
    // The last link of a file may have no paragraph after it.
    PutPending();
    FMaker.Finish();
}

bool TWalk::Visit(std::size_t Item, bool &List)
{
    // Text, comments and the like match no rule and hold nothing.
    if (FDocument.Kind(Item) != nkTag)
        return false;
    const TRole role = RoleOf(FDocument.Chars(Item));
    // What the walk makes of a heading, an anchor, a paragraph or a description lies in its subtree, so a
    // followed parse must have ended it; lists and the elements the walk merely goes into need not have.
    if (role != TRole::List && role != TRole::Other)
        FDocument.WaitClosed(Item);
    const std::size_t end = FDocument.End(Item);
    // A folder's notes are the paragraph right after its list; any other element in between means it has none.
    if (FClosedFolder)
    {
        TZQURLLinkPtr folder = std::move(FClosedFolder);
        if (role == TRole::Paragraph)
        {
            // A bookmark file's "<p>" after every list holds no notes, and keeps those its description gave.
            if (std::string notes = FolderNotes(Item); !notes.empty())
                folder->Notes = std::move(notes);
            return true;
        }
    }
    const bool afterHeading = std::exchange(FAfterHeading, false);
    if (role == TRole::Heading)
    {
        PutPending();
        FHeadingURL.clear();
        FHeadingText = TextOf(Item, false);
        FAfterHeading = true;
        FHeadingNotes.clear();
        for (std::size_t child = FDocument.FirstChild(Item); child < end; child = FDocument.End(child))
        {
            if (FDocument.Kind(child) == nkTag && RoleOf(FDocument.Chars(child)) == TRole::Anchor)
                FHeadingURL = DecodeEntities(FDocument.AttributeValue(child, "href"), true);
        }
        return false;
    }
    if (role == TRole::List)
    {
        PutPending();
        MakeFolder(FHeadingText);
        if (!FHeadingURL.empty())
            FCurrent->URL = FHeadingURL;
        if (afterHeading)
            FCurrent->Notes = std::move(FHeadingNotes);
        ++FLevel;
        List = true;
        return true;
    }
    if (role == TRole::Anchor)
    {
        PutPending();
        MakeLink(Item);
    }
    else if (FPending && role == TRole::Paragraph)
    {
        SetNotes(Item);
        PutPending();
    }
    else if (afterHeading && !FPending && role == TRole::Description)
    {
        // Its own text only: the folder's list nests inside it.
        for (std::size_t child = FDocument.FirstChild(Item); child < end; child = FDocument.End(child))
        {
            if (FDocument.Kind(child) == nkText)
                FHeadingNotes += FDocument.Chars(child);
        }
        FHeadingNotes = CleanText(FHeadingNotes);
        FAfterHeading = true;
    }
    else if (FPending && role == TRole::Description)
    {
        SetNotes(Item);
        PutPending();
    }
    else if (!FPending || Item >= FAnchorEnd)
    {
        // Markup inside the link's own anchor (emphasis, an image) is part of the link and leaves the notes
        // to come.
        PutPending();
    }
    return true;
}

void TWalk::DiscardItemsBefore(std::size_t At, const std::vector<std::size_t> &Path)
{
    // Only the part of the path below At that is new since the last time: deep nesting makes a long path.
    std::size_t from = FItemsKept;
    for (auto kept = std::lower_bound(Path.begin(), Path.end(), from); kept != Path.end(); ++kept)
    {
        FDiscardItems(from, *kept);
        from = *kept + 1;
    }
    FDiscardItems(from, At);
    FItemsKept = At;
}

std::string TWalk::FolderNotes(std::size_t Paragraph) const
{
    // Only the text before the first element that the walk makes something of: a bookmark export's "<p>"
    // after a list is never closed and holds the rest of the enclosing list.
    std::string raw;
    const std::size_t end = FDocument.End(Paragraph);
    for (std::size_t at = FDocument.FirstChild(Paragraph); at < end; ++at)
    {
        const std::int32_t kind = FDocument.Kind(at);
        if (kind == nkText)
            raw += FDocument.Chars(at);
        else if (kind == nkTag)
        {
            const std::string_view name = FDocument.Chars(at);
            if (RoleOf(name) != TRole::Other || EqualsNoCase(name, "dt"))
                break;
        }
    }
    return CleanText(raw);
}

void TWalk::LeaveList()
{
    PutPending();
    FClosedFolder = FParentRecords[FLevel];
    --FLevel;
}

void TWalk::MakeFolder(const std::string &Title)
{
    auto record = MakeBulkLinkRecord();
    record->Title = Title;
    FCurrent = record;
    const std::uint32_t folder = FMaker.AddFolder(FParents[FLevel], Title, record, FLevel);
    FMaker.Done();
    if (FParents.size() < FLevel + 2)
    {
        FParents.resize(FLevel + 2);
        FParentRecords.resize(FLevel + 2);
    }
    FParents[FLevel + 1] = folder;
    FParentRecords[FLevel + 1] = std::move(record);
}

void TWalk::MakeLink(std::size_t Anchor)
{
    FPending = false;
    const TAnchorAttributes attributes = AnchorAttributes(FDocument, Anchor);
    // An empty href that is there is a link the user has not given an address yet.
    if (!attributes.HasHref)
        return;
    // Whether the title is empty decides whether there is a link at all. A character past the leading blanks
    // that comes before any reference outlasts cleaning; otherwise the title is cleaned here.
    const std::string_view raw = FTexts.Raw(Anchor, true);
    const auto first = static_cast<std::size_t>(
        std::find_if(raw.begin(), raw.end(), [](char C) { return static_cast<unsigned char>(C) > ' '; }) - raw.begin());
    const bool plain = first < raw.size() && raw[first] != '&' && InDocument(raw);
    std::string title;
    if (!plain)
    {
        title = CleanText(raw);
        if (title.empty())
            return;
    }
    TMade &link = FMaker.AddLink(FParents[FLevel]);
    link.Href = attributes.Href;
    link.Target = attributes.Target;
    if (plain)
        link.RawTitle = raw;
    else
    {
        link.Title = std::move(title);
        link.HasTitle = true;
    }
    FLink = &link;
    FPending = true;
    FAnchorEnd = FDocument.End(Anchor);
}

void TWalk::SetNotes(std::size_t Item)
{
    const std::string_view raw = FTexts.Raw(Item, true);
    if (InDocument(raw))
    {
        FLink->RawNotes = raw;
        FLink->HasRawNotes = true;
    }
    else
    {
        FLink->Notes = CleanText(raw);
        FLink->HasNotes = true;
    }
}

void TWalk::PutPending()
{
    if (!FPending)
        return;
    FPending = false;
    FLink = nullptr;
    FMaker.Done();
}

// Whether the walk will make at least one folder (a list) or link (an anchor with an href and a text), in
// one pass: the text of every anchor is looked at once, however anchors nest.
bool HoldsLinksOrFolders(const TParsedDocument &Document)
{
    std::vector<std::size_t> anchorEnds; // of the open anchors that have an href
    for (std::size_t at = 0; Document.Reach(at); ++at)
    {
        while (!anchorEnds.empty() && anchorEnds.back() <= at)
            anchorEnds.pop_back();
        const std::int32_t kind = Document.Kind(at);
        if (kind == nkTag)
        {
            const TRole role = RoleOf(Document.Chars(at));
            if (role == TRole::List)
                return true;
            if (role == TRole::Anchor && Document.HasAttribute(at, "href"))
            {
                Document.WaitClosed(at);
                anchorEnds.push_back(Document.End(at));
            }
        }
        else if (kind == nkText && !anchorEnds.empty() && HasCleanText(Document.Chars(at)))
            return true;
    }
    return false;
}

// Lines end at CR LF, a lone CR or a lone LF; each line, the last one too, gets CR LF.
std::string JoinLines(std::string Text)
{
    if (LinesEndInCRLF(Text))
        return Text;
    std::string out;
    out.reserve(Text.size() + Text.size() / 32 + 2);
    // The next CR and the next LF, each searched for again once passed.
    std::size_t cr = Text.find('\r');
    std::size_t lf = Text.find('\n');
    std::size_t start = 0;
    while (true)
    {
        std::size_t i = std::min(cr, lf);
        if (i == std::string::npos)
        {
            if (start < Text.size())
                out.append(Text, start).append("\r\n");
            break;
        }
        out.append(Text, start, i - start).append("\r\n");
        if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (cr < start)
            cr = Text.find('\r', start);
        if (lf < start)
            lf = Text.find('\n', start);
    }
    return out;
}
} // namespace

bool THTMLDCMSTreeViewPArser::FillTree(std::string Text, TLinkTreeNode *Node)
{
    if (Busy())
        return false;
    if (TreeView == nullptr)
    {
        Parse(std::move(Text));
        return false;
    }
    assert(Node == nullptr || &Node->Tree() == TreeView);
    bool found = false;
    auto walk = [&]
    {
        // A text or binary file, or a page without links, must not empty the tree the user is working on.
        if (!HoldsLinksOrFolders(Document()))
            return;
        found = true;
        TTreeUpdate update(*TreeView);
        if (Node == nullptr)
            TreeView->Clear();
        std::function<void(const char *)> discardText;
        std::function<void(std::size_t, std::size_t)> discardItems;
        if (DiscardWalkedText)
        {
            discardText = [this](const char *Pos)
            {
                DiscardTextBefore(Pos);
            };
            discardItems = [this](std::size_t Begin, std::size_t End)
            {
                DiscardItems(Begin, End);
            };
        }
        TWalk(*this, Document(), *TreeView, Node, std::move(discardText), std::move(discardItems)).Run();
    };
    // A large text is walked while it is parsed; handlers of the parse's own run where the parse does, so
    // with any of them set the parse comes first.
    if (Text.size() >= FollowFrom && !OnHTMLTag && !OnSyntaxWarning)
        ParseFollowed(std::move(Text), walk);
    else
    {
        Parse(std::move(Text));
        walk();
    }
    return found;
}

bool ReadLinkText(std::string Text, TLinkTree &Tree, TLinkTreeNode *Node)
{
    THTMLDCMSTreeViewPArser reader;
    reader.TreeView = &Tree;
    reader.DiscardWalkedText = true;
    return reader.FillTree(std::move(Text), Node);
}

std::string LoadHTMLFileText(const std::string &FileName, std::string *Warning)
{
    return JoinLines(DecodeFileText(ReadFileBytes(FileName), Warning));
}

bool ReadLinkFile(const std::string &FileName, TLinkTree &Tree, TLinkTreeNode *Node)
{
    return ReadLinkText(LoadHTMLFileText(FileName), Tree, Node);
}
