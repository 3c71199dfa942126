// The link-file writer: a single iterative walk that streams the link file into HTMLLines and the tree
// script into ScriptLines.
#include "htmlwrite/uHtmlContainerFromDCTreeView.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "common/StringFns.h"
#include "common/TextCodec.h"
#include "htmlwrite/PlainRuns.h"
#include "htmlwrite/Win1252File.h"
#include "linktree/uLinkTree.h"

namespace
{

// The script variable that holds the folder of a level: "foldersTree" for level 1, "aux1" for level 2 ...
void AppendVariable(std::string &Out, int Level)
{
    if (Level <= 1)
        Out += "foldersTree";
    else
    {
        Out += "aux";
        Out += std::to_string(Level - 1);
    }
}

// Three blanks a level, as deep as the folder tree's levels reach in practice; deeper lines keep the
// indentation of that level, so a script of a deep chain grows with its lines, not with their square.
void AppendIndent(std::string &Out, int Level)
{
    constexpr int DeepestIndent = 16;
    Out.append(static_cast<std::size_t>(3) * static_cast<std::size_t>(std::min(Level, DeepestIndent)), ' ');
}

// Printable ASCII other than the two characters a literal escapes.
constexpr std::array<bool, 256> PlainScriptBytes = []
{
    std::array<bool, 256> plain{};
    for (std::size_t c = 0x20; c < 0x7F; ++c)
        plain[c] = c != '"' && c != '\\';
    return plain;
}();

// Whether eight bytes may hold one that is not plain.
constexpr std::uint64_t ScriptWordStops(std::uint64_t Word)
{
    return PlainRuns::HasBelowOrHigh(Word, 0x20) | PlainRuns::HasByte(Word, 0x7F) | PlainRuns::HasByte(Word, '"')
           | PlainRuns::HasByte(Word, '\\');
}

// Win1252: the characters the file stores are written as its bytes, not as the program's UTF-8.
template <bool Win1252>
void AppendLiteral(std::string &Out, std::string_view Value)
{
    Out += '"';
    std::size_t pos = 0;
    while (pos < Value.size())
    {
        const std::size_t start = pos;
        pos = PlainRuns::RunEnd(Value, pos, PlainScriptBytes, ScriptWordStops);
        if (pos > start)
        {
            Out.append(Value.data() + start, pos - start);
            continue;
        }
        const char32_t cp = NextCodePoint(Value, pos);
        switch (cp)
        {
        case '\\':
            Out += "\\\\";
            break;
        case '"':
            Out += "\\\"";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\n':
            Out += "\\n";
            break;
        default:
        {
            // Controls, the two separators that end a line in a script, and whatever the file's code page
            // cannot hold are escapes; everything else keeps its own character.
            const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029;
            const int byte = control ? -1 : CodePointToWin1252(cp);
            if (byte < 0)
                AppendScriptEscape(Out, cp);
            else if constexpr (Win1252)
                Out += static_cast<char>(byte);
            else
                Out.append(Value.data() + start, pos - start);
        }
        }
    }
    Out += '"';
}

// Script lines go to their file in pieces of about this size.
constexpr std::size_t ScriptPiece = 64 * 1024;

} // namespace

// The files a write goes to: the page's when it has a name, the script's when it has one. One that cannot be
// made fails the write only after the walk, as a failed save at its end would, so the script lines are made all
// the same.
struct THtmlContainerFromDCTreeView::TFiles
{
    TFiles(const std::string &PageName, const std::string &ScriptName)
    {
        try
        {
            if (!PageName.empty())
                Page.emplace(PageName, TUnmappable::HTMLReference);
            if (!ScriptName.empty())
                Script.emplace(ScriptName, TUnmappable::ScriptEscape);
        }
        catch (...)
        {
            Failure = std::current_exception();
        }
    }

    TWin1252FileWriter *PageFile()
    {
        return Page ? &*Page : nullptr;
    }

    TWin1252FileWriter *ScriptFile()
    {
        return Script ? &*Script : nullptr;
    }

    std::optional<TWin1252FileWriter> Page;
    std::optional<TWin1252FileWriter> Script;
    std::exception_ptr Failure;
};

// The nodes handed to a streamed write, and the threads that write them. Every walk reads every batch; the
// last to be done with one gives its room back.
struct THtmlContainerFromDCTreeView::TStream
{
    struct TBatch
    {
        std::vector<TPutNode> Nodes;
        std::size_t Readers;
    };

    TStream(const std::string &PageName, const std::string &ScriptName)
        : Files(PageName, ScriptName)
    {
    }

    ~TStream()
    {
        End();
    }

    void Add(std::span<const TPutNode> Nodes)
    {
        {
            std::lock_guard lock(Lock);
            Batches.push_back({std::vector<TPutNode>(Nodes.begin(), Nodes.end()), Walks.size()});
        }
        Arrived.notify_all();
    }

    // The batch after the Taken ones a walk has written, once it is there; none once the stream has ended.
    const std::vector<TPutNode> *Next(std::size_t Taken)
    {
        std::unique_lock lock(Lock);
        if (Taken > 0 && --Batches[Taken - 1].Readers == 0)
            std::vector<TPutNode>().swap(Batches[Taken - 1].Nodes);
        Arrived.wait(lock, [&] { return Taken < Batches.size() || Ended; });
        return Taken < Batches.size() ? &Batches[Taken].Nodes : nullptr;
    }

    // No more nodes come: the walks write what they have and end.
    void End() noexcept
    {
        {
            std::lock_guard lock(Lock);
            Ended = true;
        }
        Arrived.notify_all();
        for (std::thread &walk : Walks)
            walk.join();
        Walks.clear();
    }

    TFiles Files;
    std::deque<TWalkPart> Parts; // a walk's part, at a place that stays
    std::vector<std::exception_ptr> Failures;
    std::vector<std::thread> Walks;
    std::atomic<bool> OutOfOrder = false;

private:
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<TBatch> Batches;
    bool Ended = false;
};

THtmlContainerFromDCTreeView::THtmlContainerFromDCTreeView() = default;

THtmlContainerFromDCTreeView::~THtmlContainerFromDCTreeView() = default;

bool WrittenAsFolder(const TLinkTreeNode &Node)
{
    // A folder stays a folder when it has no children (yet): it is written with an empty list.
    return Node.Count() > 0 || IsFolder(&Node);
}

std::string_view ScriptURLView(std::string_view URL, std::string &Scratch)
{
    // Most addresses hold no line break and no backslash: they are viewed in place, not copied. Scratch is
    // reused from one address to the next, so a copy costs no allocation once it is large enough.
    std::string_view text = URL;
    bool inScratch = false;
    if (text.find("\r\n") != std::string_view::npos)
    {
        Scratch = ReplaceAll(text, "\r\n", " ");
        text = Scratch;
        inScratch = true;
    }
    text = TrimBlanks(text);
    if (text.find('\\') != std::string_view::npos)
    {
        if (inScratch)
        {
            Scratch.erase(0, static_cast<std::size_t>(text.data() - Scratch.data()));
            Scratch.resize(text.size());
        }
        else
            Scratch.assign(text);
        std::replace(Scratch.begin(), Scratch.end(), '\\', '/');
        text = Scratch;
    }
    const std::size_t http = text.find("http://");
    if (http != std::string_view::npos)
        text.remove_prefix(http + 7);
    return text;
}

std::string ScriptURL(std::string_view URL)
{
    std::string scratch;
    return std::string(ScriptURLView(URL, scratch));
}

void AppendScriptLiteral(std::string &Out, std::string_view Value)
{
    AppendLiteral<false>(Out, Value);
}

void AppendScriptLiteralWin1252(std::string &Out, std::string_view Value)
{
    AppendLiteral<true>(Out, Value);
}

TAddressScheme AddressScheme(std::string_view URL)
{
    // ASCII alone makes a scheme, so the letters are lowered by hand, with no locale to consult per byte.
    char scheme[10];
    std::size_t length = 0;
    for (char c : URL)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20)
            continue; // dropped around the address by browsers, and tabs and line breaks inside it
        if (c == ':')
        {
            const std::string_view name(scheme, length);
            if (name == "javascript" || name == "vbscript")
                return TAddressScheme::Script;
            return name == "data" ? TAddressScheme::Data : TAddressScheme::Other;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if ((!letter && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') || length == sizeof scheme)
            return TAddressScheme::Other; // no scheme, or none of those looked for
        scheme[length++] = AsciiLower(c);
    }
    return TAddressScheme::Other;
}

std::uint8_t AdjustedKind(const TZQURLLink &Record)
{
    return Record.Kind == lkLocalFile && IsWebAddress(Record.URL) ? std::uint8_t{lkNewWindow} : Record.Kind;
}

void AdjustKind(TZQURLLink &Record)
{
    Record.Kind = AdjustedKind(Record);
}

void THtmlContainerFromDCTreeView::AppendOpening(std::string &Out) const
{
    Out += HTMLLines.Text();
}

void THtmlContainerFromDCTreeView::Reset()
{
    CancelStream();
    Clear();
    ScriptLines.Clear();
    HTMLLines.Clear();
    ScriptAddressesLeftOut = 0;
}

void THtmlContainerFromDCTreeView::Write(TLinkTree *Tree, TLinkTreeNode *Root)
{
    Reset();
    // With a file the markup goes straight into it, converted as the walk goes; without one it is kept in
    // HTMLLines.
    TFiles files(FileName, MakeScript ? ScriptFileName : std::string());

    // A whole tree's script gets room for a line of ordinary length per node at once (and a start-up line per
    // node at most), instead of growing by doubling, which copies a large script several times and touches
    // twice its memory.
    if (MakeScript && ScriptFileName.empty() && Tree && !Root)
    {
        constexpr std::size_t TypicalLine = 96;
        ScriptLines.Reserve(Tree->Count() * TypicalLine, 2 * Tree->Count() + 1);
    }
    if (Tree && MakeScript && files.Page && !Root)
        ScriptAddressesLeftOut = WriteNodesWithScriptAside(*Tree, files);
    else if (Tree)
    {
        TWalkPart whole = WholePart(files);
        WriteNodes(*Tree, Root, files.PageFile(), whole);
        ScriptAddressesLeftOut = whole.LeftOut;
    }
    Commit(Tree, files);
}

void THtmlContainerFromDCTreeView::Commit(TLinkTree *Tree, TFiles &Files)
{
    if (Files.Failure)
        std::rethrow_exception(Files.Failure);
    // With the script in a file of its own, the page's commit, which waits on the disk, runs beside the
    // script's last lines and its commit. Either failure is raised, and the other file may be replaced by
    // then, as when the deployer writes the site's files one after another.
    std::exception_ptr pageFailure;
    {
        std::jthread pageCommit;
        if (Files.Page && Files.Script)
        {
            try
            {
                pageCommit = std::jthread(
                    [&]
                    {
                        try
                        {
                            Files.Page->Commit();
                        }
                        catch (...)
                        {
                            pageFailure = std::current_exception();
                        }
                    });
            }
            catch (const std::system_error &)
            {
                Files.Page->Commit();
            }
        }
        else if (Files.Page)
            Files.Page->Commit();
        if (MakeScript)
        {
            TScriptOut out{&ScriptLines, Files.ScriptFile(), {}};
            if (Tree)
                AddStartupLines(*Tree, out);
            else
                out.Add("initializeDocument()");
            out.Flush();
            if (Files.Script)
                Files.Script->Commit();
        }
    }
    if (pageFailure)
        std::rethrow_exception(pageFailure);
}

std::string &THtmlContainerFromDCTreeView::TScriptOut::StartLine()
{
    return File ? Piece : Lines->StartLine();
}

void THtmlContainerFromDCTreeView::TScriptOut::EndLine()
{
    if (!File)
    {
        Lines->EndLine();
        return;
    }
    Piece += "\r\n";
    if (Piece.size() >= ScriptPiece)
        Flush();
}

void THtmlContainerFromDCTreeView::TScriptOut::Add(std::string_view Line)
{
    StartLine() += Line;
    EndLine();
}

void THtmlContainerFromDCTreeView::TScriptOut::Flush()
{
    if (File && !Piece.empty())
        File->AppendBytes(Piece);
    Piece.clear();
}

void THtmlContainerFromDCTreeView::BeginStream(std::size_t SourceBytes)
{
    Reset();
    FStream = std::make_unique<TStream>(FileName, MakeScript ? ScriptFileName : std::string());
    TStream &stream = *FStream;
    // The script takes about as many bytes as the text it comes from, and a line per node; room never written
    // costs nothing.
    if (MakeScript && ScriptFileName.empty())
        ScriptLines.Reserve(SourceBytes, SourceBytes / 16 + 1);
    // The same walks as Write makes of a whole tree. Neither changes a record while the other may read it: the
    // kinds are adjusted once both are done.
    if (MakeScript && stream.Files.Page)
    {
        stream.Parts.push_back(PageAside());
        stream.Parts.push_back(ScriptAside(stream.Files));
    }
    else
    {
        stream.Parts.push_back(WholePart(stream.Files));
        stream.Parts.back().Kinds = TKinds::List;
    }
    stream.Failures.resize(stream.Parts.size());
    try
    {
        for (std::size_t walk = 0; walk < stream.Parts.size(); ++walk)
        {
            TWin1252FileWriter *file = stream.Parts[walk].Page ? stream.Files.PageFile() : nullptr;
            stream.Walks.emplace_back(
                [this, &stream, walk, file]
                {
                    try
                    {
                        WriteStreamed(stream, stream.Parts[walk], file);
                    }
                    catch (...)
                    {
                        stream.Failures[walk] = std::current_exception();
                    }
                });
        }
    }
    catch (const std::system_error &)
    {
        // No thread to be had: the finished tree is written instead.
        stream.OutOfOrder = true;
    }
}

void THtmlContainerFromDCTreeView::StreamNodes(std::span<const TPutNode> Nodes)
{
    if (FStream && !FStream->OutOfOrder)
        FStream->Add(Nodes);
}

void THtmlContainerFromDCTreeView::FinishStream(TLinkTree &Tree)
{
    std::unique_ptr<TStream> stream = std::move(FStream);
    if (!stream)
    {
        Write(&Tree);
        return;
    }
    stream->End();
    for (const std::exception_ptr &failure : stream->Failures)
    {
        if (failure)
            std::rethrow_exception(failure);
    }
    if (stream->OutOfOrder)
    {
        stream.reset(); // its file is dropped before the new one is made
        Write(&Tree);
        return;
    }
    for (TWalkPart &part : stream->Parts)
    {
        for (TZQURLLink *record : part.KindsToAdjust)
            AdjustKind(*record);
        ScriptAddressesLeftOut += part.LeftOut;
    }
    Commit(&Tree, stream->Files);
}

void THtmlContainerFromDCTreeView::CancelStream()
{
    FStream.reset();
}

void THtmlContainerFromDCTreeView::WriteStreamed(TStream &Stream, TWalkPart &Part, TWin1252FileWriter *File)
{
    // The walk mostly waits for the reading, which leaves it time to drop the cache of the files it replaces.
    for (TWin1252FileWriter *file : {File, Part.ScriptOut.File})
    {
        if (file)
            file->DropReplacedCache();
    }
    TSequence walk;
    for (std::size_t taken = 0;; ++taken)
    {
        const std::vector<TPutNode> *batch = Stream.Next(taken);
        if (!batch)
            break;
        for (const TPutNode &put : *batch)
        {
            if (!WriteNext(walk, *put.Node, put.Folder, File, Part))
            {
                Stream.OutOfOrder = true;
                return;
            }
        }
        if (Stream.OutOfOrder)
            return;
    }
    WriteEnd(walk, File, Part);
}

THtmlContainerFromDCTreeView::TWalkPart THtmlContainerFromDCTreeView::PageAside()
{
    TWalkPart page;
    page.Script = false;
    page.Kinds = TKinds::List;
    page.PageCountsLinks = false;
    return page;
}

THtmlContainerFromDCTreeView::TWalkPart THtmlContainerFromDCTreeView::ScriptAside(TFiles &Files)
{
    TWalkPart script;
    script.Page = false;
    script.Kinds = TKinds::Read;
    script.ScriptOut = {&ScriptLines, Files.ScriptFile(), {}};
    return script;
}

THtmlContainerFromDCTreeView::TWalkPart THtmlContainerFromDCTreeView::WholePart(TFiles &Files)
{
    TWalkPart whole;
    whole.Script = MakeScript;
    whole.ScriptOut = {&ScriptLines, Files.ScriptFile(), {}};
    return whole;
}

std::size_t THtmlContainerFromDCTreeView::WriteNodesWithScriptAside(TLinkTree &Tree, TFiles &Files)
{
    // Neither walk changes a record that the other reads: the page's lists the kinds to adjust afterwards.
    TWalkPart page = PageAside();
    TWalkPart script = ScriptAside(Files);
    TWin1252FileWriter &File = *Files.Page;
    std::exception_ptr scriptFailure;
    std::thread scriptWalk;
    try
    {
        scriptWalk = std::thread(
            [&]
            {
                try
                {
                    WriteNodes(Tree, nullptr, nullptr, script);
                }
                catch (...)
                {
                    scriptFailure = std::current_exception();
                }
            });
    }
    catch (const std::system_error &)
    {
        // No thread to be had: one walk makes both.
        TWalkPart whole = WholePart(Files);
        WriteNodes(Tree, nullptr, &File, whole);
        return whole.LeftOut;
    }
    try
    {
        WriteNodes(Tree, nullptr, &File, page);
    }
    catch (...)
    {
        scriptWalk.join();
        throw;
    }
    scriptWalk.join();
    if (scriptFailure)
        std::rethrow_exception(scriptFailure);
    for (TZQURLLink *record : page.KindsToAdjust)
        AdjustKind(*record);
    return page.LeftOut + script.LeftOut;
}

void THtmlContainerFromDCTreeView::WriteNodes(TLinkTree &Tree,
                                              TLinkTreeNode *Root,
                                              TWin1252FileWriter *File,
                                              TWalkPart &Part)
{
    // The walk follows the nodes' own parent and position, so it holds nothing that grows with the depth.
    TSequence walk;
    walk.Root = Root;
    walk.Open = Root;
    const std::size_t topCount = Root ? Root->Count() : Tree.TopCount();
    const TLinkTreeNode *node = topCount == 0 ? nullptr : Root ? Root->Item(0) : Tree.Top(0);
    while (node)
    {
        WriteNext(walk, *node, WrittenAsFolder(*node), File, Part);
        if (node->Count() > 0)
        {
            node = node->Item(0);
            continue;
        }
        // On to the next sibling, or to that of the nearest folder around that has one.
        for (;;)
        {
            const TLinkTreeNode *parent = node->Parent();
            const std::size_t next = node->Index() + 1;
            if (next < (parent ? parent->Count() : Tree.TopCount()))
            {
                node = parent ? parent->Item(next) : Tree.Top(next);
                break;
            }
            if (parent == Root)
            {
                node = nullptr;
                break;
            }
            node = parent;
        }
    }
    WriteEnd(walk, File, Part);
}

bool THtmlContainerFromDCTreeView::WriteNext(
    TSequence &Walk, const TLinkTreeNode &Node, bool Folder, TWin1252FileWriter *File, TWalkPart &Part)
{
    // Every folder left since the last node is closed; a folder that is not open any more never gets a node.
    const TLinkTreeNode *open = Walk.Open;
    while (open != Node.Parent())
    {
        if (open == Walk.Root)
            return false;
        open = open->Parent();
    }
    while (Walk.Open != Node.Parent())
    {
        if (Part.Page)
            CloseFolder(*Walk.Open, Walk.Piece);
        Emit(Walk, File, Part, false);
        Walk.Open = Walk.Open->Parent();
        --Walk.Level;
    }
    if (Folder)
    {
        WriteFolder(Node, Walk.Level + 1, Walk.Piece, Part);
        Emit(Walk, File, Part, false);
        Walk.Open = &Node;
        ++Walk.Level;
    }
    else if (Node.Record())
    {
        // A link, the bulk of every file, is encoded straight into the file's bytes, sparing a second pass.
        WriteLink(*Node.Record(), Walk.Level + 1, File != nullptr, Walk.Piece, Part);
        Emit(Walk, File, Part, File != nullptr);
    }
    return true;
}

void THtmlContainerFromDCTreeView::WriteEnd(TSequence &Walk, TWin1252FileWriter *File, TWalkPart &Part)
{
    for (; Walk.Open != Walk.Root; Walk.Open = Walk.Open->Parent())
    {
        if (Part.Page)
            CloseFolder(*Walk.Open, Walk.Piece);
        Emit(Walk, File, Part, false);
    }
    Walk.Level = 0;
    Part.ScriptOut.Flush();
}

void THtmlContainerFromDCTreeView::Emit(TSequence &Walk,
                                        TWin1252FileWriter *File,
                                        const TWalkPart &Part,
                                        bool AsWin1252)
{
    // Every piece is whole lines ended by CR LF: the text encoders turn any other line break into a reference.
    if (!Part.Page)
        return;
    if (File == nullptr)
        HTMLLines.AddText(Walk.Piece);
    else if (AsWin1252)
        File->AppendBytes(Walk.Piece);
    else
        File->Append(Walk.Piece);
    Walk.Piece.clear();
}

void THtmlContainerFromDCTreeView::WriteFolder(const TLinkTreeNode &Node, int Level, std::string &Out, TWalkPart &Part)
{
    std::string url;
    if (const TZQURLLinkPtr &record = Node.Record())
    {
        KindOf(*record, Part);
        url = ScriptURL(record->URL);
    }
    // The page and the tree script both link to the script address, which cutting "http://" away may have
    // uncovered ("http://javascript:...").
    const TAddressScheme scheme = AddressScheme(url);
    if (Part.Page && scheme == TAddressScheme::Script)
        ++Part.LeftOut;
    if (Part.Script)
        AddFolderLine(Node, Level, scheme == TAddressScheme::Script ? std::string() : url, Part.ScriptOut);
    if (!Part.Page)
        return;

    if (Publishing && scheme == TAddressScheme::Script)
        url.clear();
    // The anchor is a child of the heading, so its href keeps its own encoding and the caption is encoded
    // once, as text.
    THTMLHeading heading(Level, url.empty() ? Node.Caption().str() : std::string());
    if (!url.empty())
    {
        auto anchor = std::make_unique<THTMLAnchor>(std::move(url), Node.Caption().str());
        if (Publishing && scheme == TAddressScheme::Data)
            anchor->Target = "_blank";
        heading.Add(std::move(anchor));
    }
    heading.AppendHTML(Out);
    THTMLList(THTMLListKind::Definition).AppendOpening(Out);
}

void THtmlContainerFromDCTreeView::AddFolderLine(const TLinkTreeNode &Node,
                                                 int Level,
                                                 const std::string &URL,
                                                 TScriptOut &Out)
{
    std::string &line = Out.StartLine();
    if (Level == 1)
    {
        line += "foldersTree = gFld(";
        AppendScriptLiteralWin1252(line, Node.Caption());
        line += ',';
        AppendScriptLiteralWin1252(line, FileName);
        line += ')';
    }
    else
    {
        AppendIndent(line, Level);
        AppendVariable(line, Level);
        line += " = insFld(";
        AppendVariable(line, Level - 1);
        line += ", gFld(";
        AppendScriptLiteralWin1252(line, Node.Caption());
        line += ',';
        AppendScriptLiteralWin1252(line, URL);
        line += "))";
    }
    Out.EndLine();
}

std::uint8_t THtmlContainerFromDCTreeView::KindOf(TZQURLLink &Record, TWalkPart &Part)
{
    const std::uint8_t kind = AdjustedKind(Record);
    if (kind != Record.Kind && Part.Kinds == TKinds::Adjust)
        Record.Kind = kind;
    else if (kind != Record.Kind && Part.Kinds == TKinds::List)
        Part.KindsToAdjust.push_back(&Record);
    return kind;
}

void THtmlContainerFromDCTreeView::CloseFolder(const TLinkTreeNode &Node, std::string &Out)
{
    THTMLList(THTMLListKind::Definition).AppendClosing(Out);
    if (const TZQURLLinkPtr &record = Node.Record())
        THTMLParagraph(record->Notes.str()).AppendHTML(Out);
}

void THtmlContainerFromDCTreeView::WriteLink(
    TZQURLLink &Record, int Level, bool AsWin1252, std::string &Out, TWalkPart &Part)
{
    const std::uint8_t kind = KindOf(Record, Part);
    const TAddressScheme scheme = AddressScheme(Record.URL);
    if (Part.Script)
    {
        // The tree script's address lacks "http://", which can uncover a scheme ("http://javascript:...").
        const std::string_view scriptURL = ScriptURLView(Record.URL, Part.Scratch);
        // An address the script takes as it stands has the scheme already read.
        const bool asItStands = scriptURL.data() == Record.URL.data() && scriptURL.size() == Record.URL.size();
        const TAddressScheme treeScheme =
            scheme != TAddressScheme::Other || asItStands ? scheme : AddressScheme(scriptURL);
        AddLinkLine(Record, Level, kind, treeScheme, scriptURL, Part.ScriptOut);
        if (treeScheme == TAddressScheme::Script)
            ++Part.LeftOut;
    }
    else if (Part.PageCountsLinks && scheme == TAddressScheme::Script)
        ++Part.LeftOut;

    // A link the user has titled but not yet given an address is kept, with an empty href that the reader
    // takes back; without a title there is nothing to show for it.
    if (!Part.Page || Record.Title.empty())
        return;
    // The term, anchor and paragraph as the element model renders them without attributes, written straight
    // into the piece: the href is written even when empty, and the new-window choice is the standard target
    // that browsers and the reader understand.
    const auto text = AsWin1252 ? AppendEncodedTextWin1252 : AppendEncodedText;
    const auto attribute = AsWin1252 ? AppendEncodedAttributeWin1252 : AppendEncodedAttribute;
    if (Publishing && scheme == TAddressScheme::Script)
    {
        Out += "<dt>";
        text(Out, Record.Title);
        Out += "<p>";
    }
    else
    {
        Out += "<dt><a href=\"";
        attribute(Out, Record.URL);
        const bool newWindow = kind == lkNewWindow || (Publishing && scheme == TAddressScheme::Data);
        Out += newWindow ? "\" target=\"_blank\">" : "\">";
        text(Out, Record.Title);
        Out += "</a><p>";
    }
    text(Out, Record.Notes);
    Out += "</p>\r\n</dt>\r\n";
}

void THtmlContainerFromDCTreeView::AddLinkLine(
    const TZQURLLink &Record, int Level, unsigned Kind, TAddressScheme Scheme, std::string_view URL, TScriptOut &Out)
{
    std::string &line = Out.StartLine();
    AppendIndent(line, Level);
    line += "insDoc(";
    AppendVariable(line, Level - 1);
    line += ",gLnk(";
    // In the site a data: document opens only in a window of its own, and a script address is no link.
    const unsigned kind = Scheme == TAddressScheme::Data ? unsigned{lkNewWindow} : Kind;
    if (kind < 10)
        line += static_cast<char>('0' + kind);
    else
        line += std::to_string(kind);
    line += ',';
    AppendScriptLiteralWin1252(line, Record.Title);
    line += ',';
    AppendScriptLiteralWin1252(line, Scheme == TAddressScheme::Script ? std::string_view() : URL);
    line += "))";
    Out.EndLine();
}

void THtmlContainerFromDCTreeView::AddStartupLines(TLinkTree &Tree, TScriptOut &Out)
{
    Out.Add("initializeDocument()");
    std::size_t index = 0;
    Tree.ForEach(
        [&Out, &index](TLinkTreeNode *Node)
        {
            if (index >= 1 && Node->Expanded())
                Out.Add("clickOnNode(" + std::to_string(index) + ")");
            ++index;
        });
}
