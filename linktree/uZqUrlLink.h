// The link record: a link's address, title, notes, how it opens and the local file it came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/CompactString.h"

// How a link opens. The record keeps the number itself, since link files, the registry and dumps store it.
enum TLinkKind : std::uint8_t
{
    lkLocalFile = 0,  // a local file
    lkNewWindow = 1,  // a web address opened in a new window
    lkSameWindow = 2, // a web address opened in the same window
};

// Text that nearly every record leaves empty: the room of one pointer until it holds something.
class TRareText
{
public:
    TRareText() = default;

    TRareText(const TRareText &Other)
        : FText(Other.FText ? std::make_unique<std::string>(*Other.FText) : nullptr)
    {
    }

    TRareText(TRareText &&) noexcept = default;

    TRareText &operator=(const TRareText &Other)
    {
        return *this = Other.str();
    }

    TRareText &operator=(TRareText &&) noexcept = default;

    TRareText &operator=(std::string Text)
    {
        if (Text.empty())
            FText.reset();
        else if (FText)
            *FText = std::move(Text);
        else
            FText = std::make_unique<std::string>(std::move(Text));
        return *this;
    }

    bool empty() const
    {
        return !FText;
    }

    const std::string &str() const
    {
        static const std::string None;
        return FText ? *FText : None;
    }

    friend bool operator==(const TRareText &A, std::string_view B)
    {
        return A.str() == B;
    }

    friend bool operator==(const TRareText &A, const TRareText &B)
    {
        return A.str() == B.str();
    }

private:
    std::unique_ptr<std::string> FText; // none while empty
};

// A plain record, shared by every node, frame and editor that refers to it; it lives as long as one does.
class TZQURLLink
{
public:
    TCompactString URL;
    TCompactString Title;
    TCompactString Notes;
    std::uint8_t Kind = lkLocalFile; // a TLinkKind
    TRareText FullPath;              // set only for a file imported into the tree
};

using TZQURLLinkPtr = std::shared_ptr<TZQURLLink>;

// An empty record for a reader making them by the thousand: it and its counts lie in blocks shared with the
// records made around it, without an allocation of their own. Otherwise as std::make_shared<TZQURLLink>().
TZQURLLinkPtr MakeBulkLinkRecord();

// "http", "www" or "web" anywhere, case-sensitive: the test of most of the editor.
bool IsWebAddress(std::string_view URL);

// The link editor's test: IsWebAddress or "ftp".
bool IsEditorWebAddress(std::string_view URL);

// The link-file reader's test: "http" alone.
bool IsReaderWebAddress(std::string_view URL);
