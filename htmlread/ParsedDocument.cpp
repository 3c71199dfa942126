// The compact record of one parse.
#include "htmlread/ParsedDocument.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/StringFns.h"

namespace
{
// A declaration's item holds "!", its first word, a blank and the rest.
std::size_t DeclarationSplit(std::string_view Chars)
{
    return Chars.find(' ');
}
} // namespace

TParsedDocument::~TParsedDocument()
{
    Release();
}

std::string_view TParsedDocument::Name(std::size_t Index) const
{
    switch (Kind(Index))
    {
    case nkTag:
        return Chars(Index);
    case nkText:
        return "PCDATA";
    case nkComment:
        // A comment's token always begins with the two dashes that opened it.
        return "!";
    case nkDeclaration:
    {
        const std::string_view chars = Chars(Index);
        return chars.substr(0, DeclarationSplit(chars));
    }
    case nkCData:
        return "CDATA";
    default:
        return {};
    }
}

std::string_view TParsedDocument::Text(std::size_t Index) const
{
    switch (Kind(Index))
    {
    case nkText:
    case nkComment:
    case nkCData:
    case ikAttribute:
        return Chars(Index);
    case nkDeclaration:
    {
        const std::string_view chars = Chars(Index);
        const std::size_t blank = DeclarationSplit(chars);
        return blank == std::string_view::npos ? std::string_view() : chars.substr(blank + 1);
    }
    default:
        return {};
    }
}

std::string_view TParsedDocument::AttributeValue(std::size_t Index, std::string_view Name) const
{
    // The name of a line is the part before its first "=", so a name with "=" in it matches none.
    if (std::find(Name.begin(), Name.end(), '=') != Name.end())
        return {};
    for (std::size_t at = Index + 1; at < FCount && Kind(at) == ikAttribute; ++at)
    {
        const std::string_view line = Chars(at);
        if (line.size() > Name.size() && line[Name.size()] == '=' && EqualsNoCase(line.substr(0, Name.size()), Name))
            return line.substr(Name.size() + 1);
    }
    return {};
}

bool TParsedDocument::HasAttribute(std::size_t Index, std::string_view Name) const
{
    for (std::size_t at = Index + 1; at < FCount && Kind(at) == ikAttribute; ++at)
    {
        const std::string_view line = Chars(at);
        if (line.size() > Name.size() && line[Name.size()] == '=' && EqualsNoCase(line.substr(0, Name.size()), Name))
            return true;
    }
    return false;
}

void TParsedDocument::AppendText(std::size_t Index, std::string &S) const
{
    // Every text item of the subtree, in order: the record is already in document order.
    const std::size_t end = std::min(End(Index), FCount); // an element still open ends with the record
    for (std::size_t at = Index; at < end; ++at)
    {
        if (Kind(at) == nkText)
            S += Chars(at);
    }
}

void TParsedDocument::Reset(std::string Text)
{
    if (Text.size() > TParseItem::Limit)
        throw std::length_error("The HTML text is too long to parse");
    FCount = 0;
    FText = std::move(Text);
}

void TParsedDocument::Grow()
{
    const std::size_t capacity = FCapacity == 0 ? 64 : 2 * FCapacity;
    void *grown = std::realloc(FItems, capacity * sizeof(TParseItem));
    if (grown == nullptr)
        throw std::bad_alloc();
    FItems = static_cast<TParseItem *>(grown);
    FCapacity = capacity;
}

void TParsedDocument::Release()
{
    std::free(FItems);
    FItems = nullptr;
    FCount = FCapacity = 0;
    std::string().swap(FText);
}
