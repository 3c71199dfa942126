// Every saved fuzzing input and every saved crash, read again in each build on a small stack.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/SmallStack.h"
#include "fuzz/htmlread/ReadFuzzEntry.h"

namespace
{
// A directory that does not exist gives an empty list instead of the exception directory_iterator
// would throw.
std::vector<std::filesystem::path> Inputs(const std::filesystem::path &Dir)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(Dir))
    {
        for (const auto &entry : std::filesystem::directory_iterator(Dir))
        {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
    }
    // directory_iterator promises no order; sorting lets two runs replay the inputs in the same
    // sequence.
    std::sort(files.begin(), files.end());
    return files;
}

void Replay(const std::filesystem::path &Dir, std::size_t AtLeast)
{
    std::vector<std::filesystem::path> files = Inputs(Dir);
    // Without this a wrong path would pass with nothing read. A shortfall is reported, and the
    // files that were found still run.
    EXPECT_GE(files.size(), AtLeast) << Dir;
    for (const auto &file : files)
    {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // No result is compared: an input passes when the parse and walk return.
        RunOnSmallStack([&] { FuzzParseAndWalk(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()); });
    }
}
} // namespace

TEST(FuzzReplay, Corpus)
{
    Replay(STRAVIO_HTMLREAD_FUZZ_DIR "/corpus", 1);
}

TEST(FuzzReplay, Crashes)
{
    // Zero, since having no saved crashes is a normal state.
    Replay(STRAVIO_HTMLREAD_FUZZ_DIR "/crashes", 0);
}
