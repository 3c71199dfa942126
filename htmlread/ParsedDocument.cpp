// The compact record of one parse.
#include "htmlread/ParsedDocument.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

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
    for (std::size_t at = Index + 1; Reach(at) && Kind(at) == ikAttribute; ++at)
    {
        const std::string_view line = Chars(at);
        if (line.size() > Name.size() && line[Name.size()] == '=' && EqualsNoCase(line.substr(0, Name.size()), Name))
            return line.substr(Name.size() + 1);
    }
    return {};
}

bool TParsedDocument::HasAttribute(std::size_t Index, std::string_view Name) const
{
    for (std::size_t at = Index + 1; Reach(at) && Kind(at) == ikAttribute; ++at)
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
    const std::size_t end = End(Index); // an element still open ends with the record
    for (std::size_t at = Index; at < end && Reach(at); ++at)
    {
        if (Kind(at) == nkText)
            S += Chars(at);
    }
}

void TParsedDocument::Reset(std::string Text)
{
    if (Text.size() > TParseItem::Limit)
        throw std::length_error("The HTML text is too long to parse");
    FCount = FLastPublished = 0;
    FPublished.store(0, std::memory_order_relaxed);
    FDone.store(false, std::memory_order_relaxed);
    FStop.store(false, std::memory_order_relaxed);
    FText = std::move(Text);
    FDiscarded = FTextToGiveBack = 0;
}

void TParsedDocument::Grow()
{
    // Followed, the items must not move: BeginFollowed made room for as many as the text can make.
    if (FFollowed)
        throw std::logic_error("A followed parse outgrew its room");
    const std::size_t capacity = FCapacity == 0 ? 64 : 2 * FCapacity;
    void *grown = std::realloc(FItems, capacity * sizeof(TParseItem));
    if (grown == nullptr)
        throw std::bad_alloc();
    FItems = static_cast<TParseItem *>(grown);
    FCapacity = capacity;
}

void TParsedDocument::Release()
{
    StopKeepingRoom();
    std::free(FItems);
    FItems = nullptr;
    FCount = FCapacity = 0;
    std::string().swap(FText);
    FDiscarded = 0;
}

namespace
{
// Item pages go back in runs of at least this many bytes.
constexpr std::size_t LeastItemsGivenBack = 1 << 16;

// Gives back the whole pages of [Begin, End) when they are enough to be worth a call to the system, and
// returns where that stopped (Begin when it did not). A request only: pages the system keeps are merely not
// given back.
std::uintptr_t DiscardPages(std::uintptr_t Begin, std::uintptr_t End, std::size_t Least)
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (Begin + page - 1) & ~(page - 1);
    const std::uintptr_t end = End & ~(page - 1);
    if (end < begin + Least)
        return Begin;
    ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
    return end;
}
} // namespace

void TParsedDocument::DiscardTextBefore(const char *Pos)
{
    assert(Pos >= FText.data() && Pos <= FText.data() + FText.size());
    const auto end = static_cast<std::size_t>(Pos - FText.data());
    if (FRoomKeeper.joinable())
    {
        std::lock_guard lock(FGiveBackLock);
        FTextToGiveBack = std::max(FTextToGiveBack, end);
        return;
    }
    DiscardTextPages(end);
}

void TParsedDocument::DiscardTextPages(std::size_t End)
{
    const auto text = reinterpret_cast<std::uintptr_t>(FText.data());
    FDiscarded = DiscardPages(text + FDiscarded, text + End, 1 << 20) - text;
}

void TParsedDocument::DiscardItems(std::size_t Begin, std::size_t End)
{
    assert(Begin <= End && End <= FCapacity);
    // Deep nesting keeps an item every few, and the runs between them give back nothing: they are not handed on.
    if ((End - Begin) * sizeof(TParseItem) < LeastItemsGivenBack)
        return;
    if (FRoomKeeper.joinable())
    {
        std::lock_guard lock(FGiveBackLock);
        FToGiveBack.emplace_back(Begin, End);
        return;
    }
    DiscardItemPages(Begin, End);
}

void TParsedDocument::DiscardItemPages(std::size_t Begin, std::size_t End)
{
    DiscardPages(reinterpret_cast<std::uintptr_t>(FItems + Begin),
                 reinterpret_cast<std::uintptr_t>(FItems + End),
                 LeastItemsGivenBack);
}

void TParsedDocument::BeginFollowed()
{
    // Every item views at least one character of the text of its own (a tag its name, an attribute line its
    // line, a comment or an empty declaration its markup), so the text's size bounds their number. The room
    // is only reserved: it is mapped as the parse goes, and not much further.
    const std::size_t capacity = FText.size() + 64;
    if (capacity > FCapacity)
    {
        void *grown = std::realloc(FItems, capacity * sizeof(TParseItem));
        if (grown == nullptr)
            throw std::bad_alloc();
        FItems = static_cast<TParseItem *>(grown);
        FCapacity = capacity;
    }
    FFollowed = true;
    try
    {
        FRoomKeeper = std::jthread([this](std::stop_token Stop) { KeepRoom(std::move(Stop)); });
    }
    catch (const std::exception &)
    {
        // Without a thread of its own (none to be had, or no memory for one), the parser maps the room as it
        // fills it and the reader gives it back.
    }
}

void TParsedDocument::KeepRoom(std::stop_token Stop)
{
    // The parser fills a MiB of items in a few milliseconds, and the system maps one in a fraction of that.
    // The lead grows with what the parse has filled, so that a short parse maps little it never fills. Pages
    // the parser has already passed it has mapped itself.
    constexpr std::uintptr_t Step = 1 << 20;
    constexpr std::uintptr_t LeastLead = 256 << 10;
    constexpr std::uintptr_t MostLead = 4 << 20;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto items = reinterpret_cast<std::uintptr_t>(FItems);
    const std::uintptr_t last = (items + FCapacity * sizeof(TParseItem)) & ~(page - 1);
    std::uintptr_t ready = (items + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
    bool mapping = true;
#else
    bool mapping = false;
#endif
    while (!Stop.stop_requested())
    {
        GiveBackRoom();
        mapping = mapping && !FDone.load(std::memory_order_acquire);
        const std::uintptr_t filled = FPublished.load(std::memory_order_acquire) * sizeof(TParseItem);
        ready = std::max(ready, (items + filled) & ~(page - 1));
        const std::uintptr_t lead = std::clamp(filled, LeastLead, MostLead);
        if (!mapping || ready >= std::min(last, items + filled + lead))
        {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
#ifdef MADV_POPULATE_WRITE
        const std::uintptr_t to = std::min(last, ready + Step);
        if (::madvise(reinterpret_cast<void *>(ready), to - ready, MADV_POPULATE_WRITE) == 0)
            ready = to;
        else if (errno != EINTR && errno != EAGAIN)
            mapping = false; // a system that cannot: the parser maps the room as it fills it
#endif
    }
}

void TParsedDocument::GiveBackRoom()
{
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t textEnd = 0;
    {
        std::lock_guard lock(FGiveBackLock);
        ranges.swap(FToGiveBack);
        textEnd = FTextToGiveBack;
    }
    for (const auto &[begin, end] : ranges)
        DiscardItemPages(begin, end);
    if (textEnd > FDiscarded)
        DiscardTextPages(textEnd);
}

void TParsedDocument::StopKeepingRoom()
{
    if (!FRoomKeeper.joinable())
        return;
    FRoomKeeper.request_stop();
    FRoomKeeper.join();
    // What the reader left after the keeper's last look.
    GiveBackRoom();
}

void TParsedDocument::FinishFollowed()
{
    PublishAll();
    FDone.store(true, std::memory_order_release);
}

void TParsedDocument::EndFollowed()
{
    StopKeepingRoom();
    FFollowed = false;
}

namespace
{
// The parser publishes its items in short runs, so a reader that has caught up waits a moment: it yields
// first, then sleeps a little, rather than spinning on a core the parser may need.
void Pause(unsigned Round)
{
    if (Round < 64)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}
} // namespace

bool TParsedDocument::WaitFor(std::size_t Index) const
{
    for (unsigned round = 0;; ++round)
    {
        // Done is read first: the last items were published before it was set.
        const bool done = FDone.load(std::memory_order_acquire);
        if (Index < FPublished.load(std::memory_order_acquire))
            return true;
        if (done)
            return false;
        Pause(round);
    }
}

void TParsedDocument::WaitForEnd(std::size_t Index) const
{
    // Every element has its end once the parser is done.
    for (unsigned round = 0; FItems[Index].End() == TParseItem::Open && !FDone.load(std::memory_order_acquire); ++round)
        Pause(round);
}
