// The three web-address tests of the link record.
#include "linktree/uZqUrlLink.h"

#include "common/BulkBlocks.h"

namespace
{
bool Holds(std::string_view Text, const char *Marker)
{
    // An empty Text gives npos, so it holds no marker.
    return Text.find(Marker) != std::string_view::npos;
}
} // namespace

bool IsWebAddress(std::string_view URL)
{
    return Holds(URL, "http") || Holds(URL, "www") || Holds(URL, "web");
}

bool IsEditorWebAddress(std::string_view URL)
{
    return IsWebAddress(URL) || Holds(URL, "ftp");
}

bool IsReaderWebAddress(std::string_view URL)
{
    return Holds(URL, "http");
}

TZQURLLinkPtr MakeBulkLinkRecord()
{
    // The shared_ptr's control block keeps a copy of this temporary allocator and frees the memory
    // through it.
    return std::allocate_shared<TZQURLLink>(TBulkAllocator<TZQURLLink>());
}
