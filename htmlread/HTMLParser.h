// The tolerant HTML parser: one pass with a small state machine and a stack of open elements, building a
// tree of TTagNode under a root it owns. Markup is never an error; irregularities become warnings.
//
// A parse first records the document compactly (TParsedDocument: the text it was given and 16 bytes per
// node); the nodes under the root are made from that record when they are first asked for, through Root or
// an OnHTMLTag event. The link-file reader walks the record itself, so a large file costs no node objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "htmlread/NodeStore.h"
#include "htmlread/ParsedDocument.h"
#include "htmlread/hierarchy.h"

// The open elements during a parse, bottom first: lower-cased tag names paired with their nodes (or, in the
// parser's own use, with their items in the parse record). Popping never destroys a node; nodes belong to
// the tree. Contains is a lookup, not a scan, so that end tags stay cheap however deep the document nests.
class TStack
{
public:
    // A lower-case name and how many open entries have it. Looked up once, a slot serves every push of its
    // name without hashing it again; slots live as long as the stack.
    using TSlot = std::pair<const std::string, std::size_t>;

    TSlot &Slot(const std::string &LowerName);

    void Push(TSlot &Slot, TTagNode *Node, unsigned Flags = 0, std::size_t Item = 0)
    {
        ++Slot.second;
        FEntries.push_back({&Slot, Node, Flags, Item});
    }

    void Push(const std::string &Name, TTagNode *Node, unsigned Flags = 0);

    // The top entry's slot, or none.
    const TSlot *TopSlot() const
    {
        return FEntries.empty() ? nullptr : FEntries.back().Slot;
    }

    // The top entry's name, or empty when the stack is empty.
    const std::string &Top() const;
    // The top entry's node, or none.
    TTagNode *TopObject() const;

    // The element-set flags pushed with the top entry (0 when empty).
    unsigned TopFlags() const
    {
        return FEntries.empty() ? 0 : FEntries.back().Flags;
    }

    // The item pushed with the top entry (0 when empty).
    std::size_t TopItem() const
    {
        return FEntries.empty() ? 0 : FEntries.back().Item;
    }

    // Removes the top entry and returns its name (empty when the stack is empty).
    const std::string &Pop();
    // Whether an entry has Name, lower-cased.
    bool Contains(std::string_view Name) const;

    bool Empty() const
    {
        return FEntries.empty();
    }

    std::size_t Size() const
    {
        return FEntries.size();
    }

    // The element-set flags pushed with the entry at Index (0 the bottom).
    unsigned FlagsAt(std::size_t Index) const
    {
        return FEntries[Index].Flags;
    }

private:
    // Entries point at their name's slot in FCounts: names are stored once per parse and a pop needs no
    // lookup. Slots are never erased, so the pointers stay valid.
    struct TEntry
    {
        TSlot *Slot;
        TTagNode *Node;
        unsigned Flags;
        std::size_t Item;
    };

    std::vector<TEntry> FEntries;
    std::unordered_map<std::string, std::size_t> FCounts; // open entries per name
};

class THTMLParser
{
public:
    // The element sets a lower-case tag name belongs to.
    enum TElementFlag : unsigned
    {
        efBlock = 1,          // closes an open p
        efSiblingClosing = 2, // closes an open element of the same name
        efEmpty = 4,          // can have no content
        efRawText = 8,        // its content is text up to its own end tag
        // An element that holds a whole part of a page: an implied end from above does not reach past it.
        // A list item or description reaches past address, div and p (efScopeWeak), an anchor does not.
        efScope = 16,
        efScopeWeak = 32,
        efAnchor = 64,     // a: closes an anchor still open
        efDescribed = 128, // dt, dd: close a dt or dd still open
        efListItem = 256,  // li: closes a li still open
        efHeading = 512,   // h1 to h6: any of their end tags closes any of them
    };

    static unsigned ElementFlags(std::string_view LowerName);

    THTMLParser();
    virtual ~THTMLParser();
    THTMLParser(const THTMLParser &) = delete;
    THTMLParser &operator=(const THTMLParser &) = delete;

    // Parses the whole text into the tree under Root, replacing the previous tree. Ignored while a parse runs
    // (from an event handler). The parse keeps the text, so a caller that has no more use for it moves it in.
    // std::length_error for a text of a terabyte or more.
    void Parse(std::string Text);
    // Destroys the last tree.
    void Clear();

    // The top-level nodes of the last parse are its children; its own Name is empty and its kind nkNone.
    // During a parse, the tree built so far. The nodes are the parser's until its next parse or Clear: one
    // that must outlive them is taken out with RemoveChild, which hands back a copy of its own.
    const TTagNode &Root() const
    {
        BuildNodes();
        return *FRoot;
    }

    // An element has been completed: its end tag was met (or an enclosing one's), or it can have no content.
    std::function<void(THTMLParser &Sender, TTagNode *Node)> OnHTMLTag;
    // A warning, such as: Unexpected "<" encountered [Row:3,Col:5]
    std::function<void(THTMLParser &Sender, const std::string &Text)> OnSyntaxWarning;

protected:
    bool Busy() const
    {
        return FBusy;
    }

    // As Parse, but the parse runs on a helper thread while Follow runs on this one and reads the record as
    // it is filled (see TParsedDocument::Reach); it returns once both are done. No handler may be set: they
    // would run on the helper thread. An error is thrown here: the reader's, or else the parser's.
    void ParseFollowed(std::string Text, const std::function<void()> &Follow);

    // The record of the last parse.
    const TParsedDocument &Document() const
    {
        return FDocument;
    }

    // A reader that wants nothing more of the text before Pos (see TParsedDocument::DiscardTextBefore): the
    // parse's nodes are not to be asked for afterwards.
    void DiscardTextBefore(const char *Pos)
    {
        FDocument.DiscardTextBefore(Pos);
    }

    void DiscardItems(std::size_t Begin, std::size_t End)
    {
        FDocument.DiscardItems(Begin, End);
    }

private:
    class TRun;

    // Destroys the tree, then gives its storage back.
    void ClearTree();
    // Makes the nodes of every item recorded so far that has none yet. Elements still open get the items
    // that follow; those that have ended do not.
    void BuildNodes() const;
    // The node of Item, in the store, with its attribute lines.
    TTagNode *MakeNode(std::size_t Item) const;
    // Node becomes the last child of Parent, whose list grows in the store.
    void Attach(THierarchyNode *Parent, TTagNode *Node) const;

    bool FBusy = false;
    TParsedDocument FDocument;
    // The nodes are made on demand, from const accessors too.
    mutable TNodeStore FStore; // the nodes below the root; outlives the root, which is destroyed first
    std::unique_ptr<TTagNode> FRoot;
    mutable std::vector<TTagNode *> FNodes;     // the node of each item made so far; none for attribute lines
    mutable std::vector<std::size_t> FBuilding; // items whose subtrees may still get nodes, innermost last
};
