// The compact record of one parse: the parsed text and, in document order, one 16-byte item per node (and
// per attribute line), each knowing where its subtree ends. The parser fills it; the link-file walk reads it
// directly, and the node tree under the parser's root is made from it only when someone asks for it.
//
// Items. Each is two 64-bit words: the position of its characters in the text (40 bits) with the low 24 bits
// of their length, and its end (40 bits) with the length's high 16 bits, its kind (3 bits: a TNodeKind or
// ikAttribute) and the empty mark of an element that can have no content. Items stand in pre-order, so a
// node's subtree is the items from its own up to, not including, its end; an element still open during a
// parse has the end Open until it is closed, and every element has its end once the parse is over.
//
// Attribute items follow their start tag's item directly, one per attribute line (normally name=value, as
// SplitTag makes it); they count within the tag's subtree but are not nodes, and FirstChild skips them.
//
// The rewritten text. The record owns the text it was given and rewrites parts of it in place: each start
// tag's name and attribute lines are written over the tag itself, which they never outgrow, and a
// declaration's "!" over the character before its first word, so that every item's characters are one
// piece of the text. Text, comments and CDATA stay as they were written; the rest of a rewritten tag, after
// its pieces, is left over and belongs to no item.
//
// Following a parse. A large text is parsed on a helper thread while the reader walks what is done so far:
// at the end of a token the parser publishes the items made so far (in runs of about a thousand), and an
// element's end, once known, is stored atomically, so a reader on another thread sees either the end or
// Open. Such a reader asks Reach before it looks at an item and WaitClosed before it needs an element's end;
// both return at once when no parse is being followed. Apart from the ends, an item never changes once
// published, nor does the text it views. Meanwhile a third thread keeps the room for items: it maps it a
// little ahead of the parser, which would otherwise stop at a page fault for every 256 items it records, and
// gives back the pages the reader has left behind.
//
// Who borrows what. Every view the record hands out (Chars, Name, Text, AttributeValue, RewrittenText) lies
// in its text and holds until the next Reset or Release. The parser's nodes borrow their names, texts and
// attribute lines from it and die with it; a node taken out of the parsed tree copies them (RemoveChild).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "htmlread/hierarchy.h"

// A start tag's attribute lines follow its item directly, as items of this kind; they are not nodes.
inline constexpr std::int32_t ikAttribute = 6;

// Positions in the text and item numbers take 40 bits each, so that an item fits in two words.
class TParseItem
{
public:
    static constexpr std::size_t Limit = (std::size_t(1) << 40) - 1;
    // The end of an element that is still open.
    static constexpr std::size_t Open = Limit;

    TParseItem(std::int32_t Kind, std::size_t Begin, std::size_t Length, std::size_t End)
        : FA(Begin | (std::uint64_t(Length) & LowMask) << 40)
        , FB(End | (std::uint64_t(Length) >> 24) << 40 | std::uint64_t(Kind) << 56)
    {
    }

    std::int32_t Kind() const
    {
        return static_cast<std::int32_t>((LoadB(std::memory_order_relaxed) >> 56) & 7);
    }

    bool Empty() const
    {
        return (LoadB(std::memory_order_relaxed) >> 59) & 1;
    }

    void SetEmpty()
    {
        FB |= std::uint64_t(1) << 59;
    }

    // Where the item's characters lie in the text.
    std::size_t Begin() const
    {
        return FA & Mask40;
    }

    std::size_t Length() const
    {
        return (FA >> 40) | ((LoadB(std::memory_order_relaxed) >> 40) & 0xFFFF) << 24;
    }

    // The number of the first item after the subtree (attribute lines included).
    // Acquires what the parser wrote before it set the end: a reader that sees an end sees the subtree.
    std::size_t End() const
    {
        return LoadB(std::memory_order_acquire) & Mask40;
    }

    void SetEnd(std::size_t End)
    {
        std::atomic_ref<std::uint64_t>(FB).store((FB & ~Mask40) | End, std::memory_order_release);
    }

private:
    // Only the parser writes an item, but a reader following the parse reads the ends as they are set.
    std::uint64_t LoadB(std::memory_order Order) const
    {
        return std::atomic_ref<std::uint64_t>(const_cast<std::uint64_t &>(FB)).load(Order);
    }

    static constexpr std::uint64_t Mask40 = Limit;
    static constexpr std::uint64_t LowMask = (std::uint64_t(1) << 24) - 1;

    std::uint64_t FA; // begin, low 24 bits of the length
    std::uint64_t FB; // end, high 16 bits of the length, kind, empty mark
};

static_assert(sizeof(TParseItem) == 16);

class TParsedDocument
{
public:
    TParsedDocument() = default;
    ~TParsedDocument();
    TParsedDocument(const TParsedDocument &) = delete;
    TParsedDocument &operator=(const TParsedDocument &) = delete;

    // The items made so far: during a parse, on the parser's thread (and in its handlers); once it is over,
    // anywhere. A reader following the parse asks Reach instead.
    std::size_t Count() const
    {
        return FCount;
    }

    // Whether item Index is there, or will be: a reader following the parse waits until the parser has
    // published it or is done.
    bool Reach(std::size_t Index) const
    {
        if (!FFollowed)
            return Index < FCount;
        return Index < FPublished.load(std::memory_order_acquire) || WaitFor(Index);
    }

    // Waits, while the parse is followed, until the element of item Index has its end.
    void WaitClosed(std::size_t Index) const
    {
        if (FFollowed && FItems[Index].End() == TParseItem::Open)
            WaitForEnd(Index);
    }

    const TParseItem &operator[](std::size_t Index) const
    {
        return FItems[Index];
    }

    std::int32_t Kind(std::size_t Index) const
    {
        return FItems[Index].Kind();
    }

    std::size_t End(std::size_t Index) const
    {
        return FItems[Index].End();
    }

    // The item's characters: a tag's name, an attribute line, the text of a text, comment or CDATA node, a
    // declaration's name and text.
    std::string_view Chars(std::size_t Index) const
    {
        const TParseItem &item = FItems[Index];
        return std::string_view(FText).substr(item.Begin(), item.Length());
    }

    // The Name and Text that the item's node has.
    std::string_view Name(std::size_t Index) const;
    std::string_view Text(std::size_t Index) const;

    // The first child of a node (its attribute lines skipped), or End when it has none.
    std::size_t FirstChild(std::size_t Index) const
    {
        std::size_t child = Index + 1;
        const std::size_t end = End(Index);
        while (child < end && Reach(child) && Kind(child) == ikAttribute)
            ++child;
        return child;
    }

    // As THierarchyNode::AttributeValue of the item's node.
    std::string_view AttributeValue(std::size_t Index, std::string_view Name) const;
    // Whether the item's tag has the attribute at all, empty or not.
    bool HasAttribute(std::size_t Index, std::string_view Name) const;
    // As AppendNodeText of the item's node.
    void AppendText(std::size_t Index, std::string &S) const;

    // --- Filling (the parser) ------------------------------------------------------------------------------

    // Takes the text to parse; items that follow view it. Empties the record first.
    void Reset(std::string Text);

    // The text, writable: start tags are split in place into their name and attribute lines.
    char *Writable()
    {
        return FText.data();
    }

    // The whole text as the items view it: the text given to Reset, with its start tags and declarations
    // rewritten by the parse (see above), not the text as written.
    std::string_view RewrittenText() const
    {
        return FText;
    }

    // Appends an item and returns its number.
    std::size_t Add(std::int32_t Kind, std::size_t Begin, std::size_t Length, std::size_t End)
    {
        if (FCount == FCapacity)
            Grow();
        new (FItems + FCount) TParseItem(Kind, Begin, Length, End);
        return FCount++;
    }

    TParseItem &Item(std::size_t Index)
    {
        return FItems[Index];
    }

    // Gives the text and the items back.
    void Release();

    // The reader will look at none of the text before Pos (a place in RewrittenText) again, nor will anyone
    // else: its whole pages go back to the system, and read as zeros from then on. Called from one thread at a
    // time, while no one reads or writes before Pos. While a parse is followed, the pages go back on the
    // keeper's thread (see above), so that the system's part of the work holds up none of the reader's.
    void DiscardTextBefore(const char *Pos);
    // The same for the items from Begin up to End, which no one reads or writes any more (an element still open
    // is written when it ends): their whole pages go back, and read as zeros. Handed to the keeper alike.
    void DiscardItems(std::size_t Begin, std::size_t End);

    // --- Following (the parser on its thread, the reader on its own) ----------------------------------------

    // Readies the record to be read while it is filled: room for every item a text of Reset's size can make,
    // so that the items never move. std::bad_alloc when the room cannot be had.
    void BeginFollowed();

    // The parser: the items made so far are complete. They are told in runs: a reader polling the count
    // would otherwise have the parser's core fetch it back at every token.
    void Publish()
    {
        if (FCount - FLastPublished >= PublishedRun)
            PublishAll();
    }

    // The parser: done, every element closed; the reader stops waiting.
    void FinishFollowed();
    // The reader: the parse is over and joined; the record is read as after any parse.
    void EndFollowed();

    // The reader gives up: the parser stops at its next token.
    void AskToStop()
    {
        FStop.store(true, std::memory_order_relaxed);
    }

    bool StopAsked() const
    {
        return FStop.load(std::memory_order_relaxed);
    }

private:
    static constexpr std::size_t PublishedRun = 1024;

    void PublishAll()
    {
        FLastPublished = FCount;
        FPublished.store(FCount, std::memory_order_release);
    }

    void Grow();
    void DiscardTextPages(std::size_t End);
    void DiscardItemPages(std::size_t Begin, std::size_t End);
    // The helper that keeps the room while a parse is followed: it maps it ahead of the parser until the parse
    // is done, and gives back what the reader has left until it is told to stop.
    void KeepRoom(std::stop_token Stop);
    void GiveBackRoom();
    void StopKeepingRoom();
    bool WaitFor(std::size_t Index) const;
    void WaitForEnd(std::size_t Index) const;

    std::string FText;
    std::size_t FDiscarded = 0; // the text before this has been given back, up to a page boundary
    // Grown with realloc, which moves a large array by remapping its pages rather than copying them.
    TParseItem *FItems = nullptr;
    bool FFollowed = false; // set and cleared by the reader while the parser's thread is not running
    // What the parser writes as it goes, what it tells a reader, and what the reader reads above, each on a
    // cache line of its own (the record's alignment keeps what follows it off the last one).
    alignas(64) std::size_t FCount = 0;
    std::size_t FCapacity = 0;
    std::size_t FLastPublished = 0;
    alignas(64) std::atomic<std::size_t> FPublished{0};
    std::atomic<bool> FDone{false};
    std::atomic<bool> FStop{false};
    std::jthread FRoomKeeper;
    std::mutex FGiveBackLock;
    std::vector<std::pair<std::size_t, std::size_t>> FToGiveBack; // item ranges the reader has left
    std::size_t FTextToGiveBack = 0;                              // and the text before this
};
