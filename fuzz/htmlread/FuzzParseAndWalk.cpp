// libFuzzer target: arbitrary bytes read into a link tree, on a small stack.
#include <cstddef>
#include <cstdint>

#include "fuzz/SmallStack.h"
#include "fuzz/htmlread/ReadFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    RunOnSmallStack([=] { FuzzParseAndWalk(Data, Size); });
    return 0;
}
