// The link-file writer: one walk over the link tree produces the link file (headings and definition lists
// of folders, terms of links) and the tree script that the published site's folder tree runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "htmlwrite/HTMLElements.h"
#include "htmlwrite/TextLines.h"
#include "linktree/uLinkTree.h"

class TWin1252FileWriter;
class TZQURLLink;

// What an address runs when a browser follows it.
enum class TAddressScheme
{
    Other,
    Script, // javascript: or vbscript:, which would run in the site's own pages
    Data,   // data:, a document made of the address itself
};

// The scheme as browsers read it: controls and blanks around and inside the scheme are dropped, and letters
// compare without case ("  Java\tScript:" is a script address).
TAddressScheme AddressScheme(std::string_view URL);

class THtmlContainerFromDCTreeView : public THTMLContainer
{
public:
    THtmlContainerFromDCTreeView();
    ~THtmlContainerFromDCTreeView() override;
    THtmlContainerFromDCTreeView(const THtmlContainerFromDCTreeView &) = delete;
    THtmlContainerFromDCTreeView &operator=(const THtmlContainerFromDCTreeView &) = delete;

    // The file Write writes (nothing is written when empty); also the root folder's address in the script.
    std::string FileName;
    // The tree script of the last Write: one call per folder and link, then the start-up calls. The lines are
    // the script file's own Windows-1252 bytes (every character the code page lacks is an escape), so the
    // deployer writes them as they are; a reader that wants the program's text converts them
    // (Win1252ToUtf8).
    TTextLines ScriptLines;
    // The link file of the last Write that had no FileName; a Write to a file streams the file and keeps
    // none of it here, so a large file is never held whole.
    TTextLines HTMLLines;
    // When set, the tree script goes into this file as it is made instead of into ScriptLines, which stays empty:
    // the file is replaced right after the page, and not at all when the write fails.
    std::string ScriptFileName;
    // Whether Write builds ScriptLines. Only Publish reads them, so Save turns this off and spares a tree
    // script as large as the file.
    bool MakeScript = true;
    // Set while the home page of a published site is written: a script address (see AddressScheme) is written
    // as plain text instead of a link, and a data: address opens in a new window. Off for the link file, which
    // keeps the user's links as they are. The tree script always treats them so, as only the site runs it.
    bool Publishing = false;
    // How many links and folders of the last Write lost, or would lose in a published site, their link to a
    // script address.
    std::size_t ScriptAddressesLeftOut = 0;

    // Writes the children of Root (the top-level nodes when Root is none) as level 1. A node with children
    // or with the folder images is a folder (an empty one gets an empty list); any other node with a record
    // is a link (kind 1 with target="_blank"), one without is skipped. Adjusts the kind of
    // every record written (a web address of kind 0 becomes kind 1). EFCreateError when FileName cannot be
    // written; ScriptLines then lacks its start-up lines.
    void Write(TLinkTree *Tree, TLinkTreeNode *Root = nullptr);

    // Write of a whole tree while a reader puts it together, so that the writing goes on beside the reading.
    // BeginStream starts it (SourceBytes, the size of what is read, sizes the room of the script), StreamNodes
    // takes the nodes as the reader's OnNodesPut hands them (every node of the tree, in pre-order) and has
    // threads of the writer's own write them, and FinishStream, once the tree is complete, ends the write just as
    // Write(&Tree) would have. Should the nodes come in any other order, FinishStream writes the finished tree
    // anew. CancelStream, or destroying the writer, drops a write that is not to be finished.
    void BeginStream(std::size_t SourceBytes);
    void StreamNodes(std::span<const TPutNode> Nodes);
    void FinishStream(TLinkTree &Tree);
    void CancelStream();

    // The writer's markup is HTMLLines: the elements are rendered as the walk goes, so no element tree as
    // large as the file is kept.
    void AppendOpening(std::string &Out) const override;

private:
    // What a walk does with the kinds of the records it writes (see AdjustKind): it adjusts them, it lists the
    // records whose kind is to change once no other walk reads them, or it only reads them.
    enum class TKinds
    {
        Adjust,
        List,
        Read,
    };

    // Where a walk's script lines go: ScriptLines, or the script file in pieces.
    struct TScriptOut
    {
        TTextLines *Lines = nullptr;
        TWin1252FileWriter *File = nullptr;
        std::string Piece;

        // The text a line is appended to; EndLine ends it.
        std::string &StartLine();
        void EndLine();
        void Add(std::string_view Line);
        // What is still in the piece to the file.
        void Flush();
    };

    // What a walk of Write makes: the page, the script lines, or both. A published page and its script are
    // made by two walks at once, which then only read the tree.
    struct TWalkPart
    {
        bool Page = true;
        bool Script = true;
        TScriptOut ScriptOut;
        TKinds Kinds = TKinds::Adjust;
        std::vector<TZQURLLink *> KindsToAdjust; // for TKinds::List
        bool PageCountsLinks = true;             // without the script, the page counts the links' script addresses
        std::string Scratch;                     // a link's script address, when it differs from its address
        std::size_t LeftOut = 0;                 // script addresses seen
    };

    // Where a walk over nodes in pre-order is: the innermost folder written and not yet closed (Root while
    // none is), how many are open, and the markup not yet handed on.
    struct TSequence
    {
        const TLinkTreeNode *Root = nullptr;
        const TLinkTreeNode *Open = nullptr;
        int Level = 0;
        std::string Piece;
    };

    struct TFiles;
    struct TStream;

    // Ends a stream and forgets the last write's output.
    void Reset();
    // The end of a write: the failure to make a file raised, otherwise the page committed, then the script's
    // start-up lines and its file.
    void Commit(TLinkTree *Tree, TFiles &Files);
    // The walk that makes the page and the script lines alike, or only the page without a script.
    TWalkPart WholePart(TFiles &Files);
    // The two walks that make a page and its script at once: neither changes a record that the other reads,
    // and the script's walk counts the script addresses.
    static TWalkPart PageAside();
    TWalkPart ScriptAside(TFiles &Files);
    // The walk of Write: the page into File when there is one, otherwise into HTMLLines.
    void WriteNodes(TLinkTree &Tree, TLinkTreeNode *Root, TWin1252FileWriter *File, TWalkPart &Part);
    // The page into File and the script lines on a thread of their own; returns the script addresses seen.
    std::size_t WriteNodesWithScriptAside(TLinkTree &Tree, TFiles &Files);
    // One node of a walk: closes the folders that Node is not in, then writes it. False, with nothing written,
    // when Node's folder is not one of those open, so the nodes do not come in pre-order.
    bool WriteNext(TSequence &Walk, const TLinkTreeNode &Node, bool Folder, TWin1252FileWriter *File, TWalkPart &Part);
    // Closes the folders still open.
    void WriteEnd(TSequence &Walk, TWin1252FileWriter *File, TWalkPart &Part);
    void Emit(TSequence &Walk, TWin1252FileWriter *File, const TWalkPart &Part, bool AsWin1252);
    // A streamed write's walk, on a thread of the stream.
    void WriteStreamed(TStream &Stream, TWalkPart &Part, TWin1252FileWriter *File);
    // The kind Record is written with, which the walk gives the record as Part says.
    static std::uint8_t KindOf(TZQURLLink &Record, TWalkPart &Part);
    void WriteFolder(const TLinkTreeNode &Node, int Level, std::string &Out, TWalkPart &Part);
    // AsWin1252: Out goes to the file as it is (see AppendEncodedTextWin1252).
    void WriteLink(TZQURLLink &Record, int Level, bool AsWin1252, std::string &Out, TWalkPart &Part);
    void CloseFolder(const TLinkTreeNode &Node, std::string &Out);
    void AddFolderLine(const TLinkTreeNode &Node, int Level, const std::string &URL, TScriptOut &Out);
    void AddLinkLine(const TZQURLLink &Record,
                     int Level,
                     unsigned Kind,
                     TAddressScheme Scheme,
                     std::string_view URL,
                     TScriptOut &Out);
    static void AddStartupLines(TLinkTree &Tree, TScriptOut &Out);

    std::unique_ptr<TStream> FStream;
};

// Whether the writer writes Node as a folder: it has children, or it shows the folder images.
bool WrittenAsFolder(const TLinkTreeNode &Node);

// The address a record's URL has in the tree script: line breaks folded to blanks, surrounding blanks and
// controls trimmed, "\" turned into "/", and everything up to the first "http://" removed.
std::string ScriptURL(std::string_view URL);
// The same, viewing URL itself where nothing in it is replaced, and otherwise Scratch.
std::string_view ScriptURLView(std::string_view URL, std::string &Scratch);

// Appends Value as a JavaScript string literal whose value is Value itself: quotes, backslashes, line
// breaks, controls and the line and paragraph separators are escaped, and so is every character
// Windows-1252 lacks, so the script file holds no character it cannot store.
void AppendScriptLiteral(std::string &Out, std::string_view Value);
// The same literal as the Windows-1252 bytes of the script file.
void AppendScriptLiteralWin1252(std::string &Out, std::string_view Value);

// A web address of kind 0 becomes kind 1; kinds 1 and 2 stay.
void AdjustKind(TZQURLLink &Record);
// The kind AdjustKind gives Record.
std::uint8_t AdjustedKind(const TZQURLLink &Record);
