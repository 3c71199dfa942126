// The owning node tree that holds parsed HTML, and the small text routines around it: line-break folding,
// splitting a tag into its name and attributes, and decoding character references.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "htmlread/NodeArray.h"
#include "htmlread/NodeText.h"

// What a node stands for.
enum TNodeKind : std::int32_t
{
    nkNone = 0,        // a new or cleared node; an empty declaration
    nkTag = 1,         // a start tag; Name is the tag name as written
    nkText = 2,        // text between markup; Name "PCDATA", Text the text unchanged
    nkComment = 3,     // Name "!", Text the comment's trimmed inside
    nkDeclaration = 4, // Name "!" and the first word, Text the rest
    nkCData = 5,       // Name "CDATA", Text the section's content
};

// An ordered tree node that owns its children.
//
// Ownership: a node that has a parent belongs to it and is destroyed with it; a node without a parent belongs
// to whoever holds it. Destroying a node (delete, or a unique_ptr going out of scope) first takes it out of
// its parent's list. Teardown of a subtree is iterative, so any depth of nesting is safe.
//
// The nodes a parser makes, with their texts and lists, live in the parser's storage and die with its next
// parse or Clear, wherever SetParent moves them (deleting one destroys it in place; the storage gives the
// memory back as a whole). RemoveChild is the way out of a parse: it hands back a node that is entirely the
// caller's, a heap copy of a parsed subtree.
class THierarchyNode
{
public:
    THierarchyNode() = default;
    virtual ~THierarchyNode();
    THierarchyNode(const THierarchyNode &) = delete;
    THierarchyNode &operator=(const THierarchyNode &) = delete;

    // Destroys the node, and frees it unless it lies in a parser's store.
    static void operator delete(THierarchyNode *Node, std::destroying_delete_t);

    TNodeText Name;
    TNodeText Text;
    // One line per attribute as SplitTag made it, normally name=value.
    TNodeArray<TNodeText> Attributes;
    std::int32_t Data = 0;
    std::int32_t NodeKind = nkNone;

    virtual THierarchyNode *GetParent() const;
    // Moves the node to the end of NewParent's children. With none, the node is detached: the caller takes
    // ownership of a node it made, while a node a parser made still dies with its parse (see above).
    virtual void SetParent(THierarchyNode *NewParent);
    // The child at 0-based Index; std::out_of_range outside 0 .. ChildCount() - 1.
    virtual THierarchyNode *GetChild(int Index) const;
    // Node becomes the last child (and is owned by this node).
    virtual void AddChild(THierarchyNode *Node);
    virtual void InsertChild(int Index, THierarchyNode *Node);
    // A plain THierarchyNode with AText and AData as its Text and Data, added as the last child.
    virtual THierarchyNode *AddTextChild(const std::string &AText, std::int32_t AData);
    // Detaches Node and hands its subtree to the caller (nothing when Node was not a child of this node).
    // Nodes a parser made are copied onto the heap, texts and lists with them, and the originals destroyed:
    // what comes back then is not Node itself. Nodes made elsewhere are handed back as they are.
    virtual std::unique_ptr<THierarchyNode> RemoveChild(THierarchyNode *Node);

    // Adds a newly made node as the last child and returns it.
    template <class T>
    T *AddChild(std::unique_ptr<T> Node)
    {
        T *node = Node.release();
        AddChild(static_cast<THierarchyNode *>(node));
        return node;
    }

    int ChildCount() const
    {
        return static_cast<int>(FChildren.size());
    }

    std::span<THierarchyNode *const> Children() const
    {
        return {FChildren.data(), FChildren.size()};
    }

    // Position in the parent's list, or -1 without a parent.
    int GetIndex() const;
    // Moves the node within its parent's list; std::out_of_range outside it; nothing without a parent.
    void SetIndex(int NewIndex);
    // Destroys every child, from the last to the first.
    void ClearChildren();
    // ClearChildren, empty Attributes and Text, NodeKind and Data 0, no parent (no parent's list is touched);
    // Name stays. Meant for a node without a parent.
    void Clear();

    // The value after the first "=" of the first attribute line whose name (the part before its first "=")
    // equals AName, ignoring ASCII case; empty when there is none.
    std::string AttributeValue(std::string_view AName) const;

private:
    friend class THTMLParser;
    void Unlink();
    // Top, detached, with every node of its subtree that lies in a parser's store replaced by a heap copy.
    static THierarchyNode *TakeOutOfStore(THierarchyNode *Top);

    TNodeArray<THierarchyNode *> FChildren; // owned
    THierarchyNode *FParent = nullptr;
    bool FInStore = false; // made in a parser's store
};

// A node of parsed HTML.
class TTagNode : public THierarchyNode
{
public:
    // The element can have no content: an empty element, or a start tag ending in "/>".
    bool Empty = false;

    using THierarchyNode::AddChild;

    TTagNode *AddChild(std::unique_ptr<TTagNode> Node)
    {
        return THierarchyNode::AddChild(std::move(Node));
    }

    // The child at Index as a tag node; none when it is a plain THierarchyNode (AddTextChild makes those).
    TTagNode *GetChild(int Index) const;

    // Appends the Text of every text node under this one (this one included), in document order, nothing
    // between them; other kinds add nothing of their own.
    void AppendText(std::string &S) const;
    std::string GetText() const;
};

// The text of every text node under Node in document order; works on any node.
void AppendNodeText(const THierarchyNode &Node, std::string &S);

// Every CR LF pair becomes one blank; a lone CR or LF stays.
std::string FoldLineBreaks(std::string_view S);

// Splits the inside of a start tag into Name and attribute lines, which are appended to Attributes. Quotes
// group and are dropped, blanks after "=" are skipped, a bare line feed joins the words beside it.
void SplitTag(std::string_view TagText, std::vector<std::string> &Attributes, std::string &Name);

// The text of one reference, given the name between "&" and ";" (UTF-8): a numeric one, or a name of HTML's
// table (case counts); anything else is "&" and the name.
std::string DecodeEntity(std::string_view RefName);
// S with its character references decoded, in one pass, as browsers read them: a name of the table before
// ";", or one of its old names that need no ";" (in an attribute value only when no letter, digit or "="
// follows); a name not in the table stays exactly as written. InAttribute: S is an attribute value.
std::string DecodeEntities(std::string_view S, bool InAttribute = false);
// Appends DecodeEntities(S, InAttribute) to Out.
void AppendDecodedEntities(std::string &Out, std::string_view S, bool InAttribute = false);
