// The HTML element model: fragments built as a tree of elements and rendered to markup.
//
// Text is UTF-8 like every string of the program. Rendering produces UTF-8 that holds only characters
// Windows-1252 can store: everything else has already become a character reference, so the files that
// are written from it are plain Windows-1252.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EHTMLError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Read at render time; nothing in the editor changes them.
struct THTMLStrictnessSettings
{
    bool RequireAnchorTarget = true;
    bool RejectDeprecated = false;
};

extern THTMLStrictnessSettings HTMLStrictness;

// Text content: "<", ">", "&", CR and LF as references, U+00A0 to U+00FF and the three letters Œ œ Ÿ as their
// named entities, a character Windows-1252 lacks (or a byte that is not UTF-8) as a decimal reference.
std::string EncodeEntities(std::string_view Text);
void AppendEncodedText(std::string &Out, std::string_view Text);

// An attribute value between double quotes: "&", '"', "<", ">", CR and LF as references, a character that
// Windows-1252 lacks as a decimal reference; all else, high letters included, as it stands.
void AppendEncodedAttribute(std::string &Out, std::string_view Value);

// The same two, for a piece that goes to a Windows-1252 file as it is: the characters such a file stores as
// bytes are written as those bytes instead of the program's UTF-8.
void AppendEncodedTextWin1252(std::string &Out, std::string_view Text);
void AppendEncodedAttributeWin1252(std::string &Out, std::string_view Value);

class IHTMLProducing
{
public:
    virtual ~IHTMLProducing() = default;
    virtual std::string GetHTML() const = 0;
};

enum class THTMLDir : std::uint8_t
{
    None,
    Ltr,
    Rtl,
};

enum class THTMLAlign : std::uint8_t
{
    None,
    Left,
    Center,
    Right,
};

enum class THTMLListKind : std::uint8_t
{
    Unordered, // ul
    Ordered,   // ol
    Definition // dl
};

enum class THTMLItemKind : std::uint8_t
{
    Item,       // li
    Term,       // dt
    Description // dd
};

enum class THTMLBulletStyle : std::uint8_t
{
    None,
    Disc,
    Circle,
    Square,
};

enum class THTMLNumberStyle : std::uint8_t
{
    None,
    UpperAlpha, // A
    LowerAlpha, // a
    UpperRoman, // I
    LowerRoman, // i
    Decimal,    // 1
};

class THTMLBase : public IHTMLProducing
{
public:
    std::string Style;
    std::string ID;
    std::string HTMLClass;
    std::string Lang;
    THTMLDir Dir = THTMLDir::None;
    std::string Title;
    char32_t AccessKey = 0;      // 0: none
    std::uint16_t TabIndex = 0;  // 0: none
    std::string ExtraAttributes; // markup of its own, written after a blank as it stands

    // The markup of the element and everything below it. An element error leaves no partial text.
    std::string GetHTML() const override;
    // GetHTML appended to Out; on an element error Out is as it was.
    void AppendHTML(std::string &Out) const;

    // The element's own markup before its children (strictness checked first) and after them. The
    // walk over a subtree calls these; a writer that streams its output calls them on its own.
    virtual void AppendOpening(std::string &Out) const;
    virtual void AppendClosing(std::string &Out) const;

    // The children, for the walk; none for an element that holds none.
    virtual std::size_t ChildCount() const
    {
        return 0;
    }

    virtual const THTMLBase *Child(std::size_t) const
    {
        return nullptr;
    }

protected:
    void AppendCommonAttributes(std::string &Out) const;
};

class THTMLContainer : public THTMLBase
{
public:
    THTMLContainer() = default;
    ~THTMLContainer() override;
    THTMLContainer(const THTMLContainer &) = delete;
    THTMLContainer &operator=(const THTMLContainer &) = delete;

    // Appends Element as the last child and owns it; EHTMLError "Cannot add a non-HTML-producing object"
    // for no element, and nothing is added. Returns the element.
    THTMLBase *Add(std::unique_ptr<THTMLBase> Element);
    // Frees the whole subtree below the container.
    void Clear();

    std::size_t Count() const
    {
        return FChildren.size();
    }

    THTMLBase *Items(std::size_t Index) const
    {
        return FChildren.at(Index).get();
    }

    std::size_t ChildCount() const override
    {
        return FChildren.size();
    }

    const THTMLBase *Child(std::size_t Index) const override
    {
        return FChildren[Index].get();
    }

private:
    std::vector<std::unique_ptr<THTMLBase>> FChildren;
};

class THTMLParagraph : public THTMLContainer
{
public:
    explicit THTMLParagraph(std::string AText = {});

    std::string Text;
    THTMLAlign Align = THTMLAlign::None;

    void AppendOpening(std::string &Out) const override;
    void AppendClosing(std::string &Out) const override;
};

class THTMLHeading : public THTMLContainer
{
public:
    THTMLHeading(int ALevel, std::string AText);

    int Level; // written as it is: 7 gives "h7", 300 gives "h300"
    std::string Text;
    THTMLAlign Align = THTMLAlign::None;

    void AppendOpening(std::string &Out) const override;
    void AppendClosing(std::string &Out) const override;
};

class THTMLList : public THTMLContainer
{
public:
    explicit THTMLList(THTMLListKind AKind);

    THTMLListKind Kind;
    THTMLBulletStyle BulletStyle = THTMLBulletStyle::None; // ul only
    THTMLNumberStyle NumberStyle = THTMLNumberStyle::None; // ol only
    std::uint16_t Start = 0;                               // ol only, 0: none

    void AppendOpening(std::string &Out) const override;
    void AppendClosing(std::string &Out) const override;
};

class THTMLListItem : public THTMLContainer
{
public:
    THTMLListItem(THTMLItemKind AKind, std::string AText);

    THTMLItemKind Kind;
    std::string Text;
    THTMLNumberStyle NumberStyle = THTMLNumberStyle::None;
    std::uint16_t Value = 0; // 0: none

    void AppendOpening(std::string &Out) const override;
    void AppendClosing(std::string &Out) const override;
};

class THTMLAnchor : public THTMLContainer
{
public:
    THTMLAnchor(std::string AHRef, std::string AText);

    std::string HRef;
    std::string Name;
    std::string Target;
    std::string LinkType;
    std::string Text;

    void AppendOpening(std::string &Out) const override;
    void AppendClosing(std::string &Out) const override;
};
