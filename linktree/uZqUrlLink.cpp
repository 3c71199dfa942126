// The three web-address tests of the link record.
#include "linktree/uZqUrlLink.h"

#include "common/BulkBlocks.h"

namespace
{
bool Holds(const std::string &Text, const char *Marker)
{
    return Text.find(Marker) != std::string::npos;
}
} // namespace

bool IsWebAddress(const std::string &URL)
{
    return Holds(URL, "http") || Holds(URL, "www") || Holds(URL, "web");
}

bool IsEditorWebAddress(const std::string &URL)
{
    return IsWebAddress(URL) || Holds(URL, "ftp");
}

bool IsReaderWebAddress(const std::string &URL)
{
    return Holds(URL, "http");
}

TZQURLLinkPtr MakeBulkLinkRecord()
{
    return std::allocate_shared<TZQURLLink>(TBulkAllocator<TZQURLLink>());
}
