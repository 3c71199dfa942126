// libFuzzer target: a link tree built from arbitrary bytes, written and read back, on a small stack.
#include <cstddef>
#include <cstdint>

#include "fuzz/SmallStack.h"
#include "fuzz/htmlwrite/WriteFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    RunOnSmallStack([=] { FuzzWriteAndRead(Data, Size); });
    return 0;
}
